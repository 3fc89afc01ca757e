/*
** gtest_main.cpp - the main of the suite's GoogleTest programs, in place
** of GoogleTest's own: on Windows GoogleTest's watcher thread is started
** and settled before the first test (gtest_thread_start.cpp says why),
** then the tests run as gtest_main runs them.
*/
#include <gtest/gtest.h>

#include "gtest_thread_start.h"

/* Runs the tests the command line selects (on Windows once GoogleTest's
** watcher thread has started, unless the tests are only listed); returns
** GoogleTest's status, or 1 when that thread did not start. */
int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests) && GtestStartWatcherThread() != 0) return 1;
  return RUN_ALL_TESTS();
}
