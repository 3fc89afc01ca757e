/*
** probe_unfinished_run.cpp - a GoogleTest program whose runs do not
** finish, run by test/summary_check.cmake to show that the summary check
** (test/scripts/run_gtest_entry.cmake) refuses them. It tests
** nothing of the module: each test suite, chosen by the entry's filter,
** is one way a run can go wrong.
**
**   ProbeExitsMidway  its second test ends the process with status 0, so
**                     the third never runs and no summary is printed
**   ProbeDropsATest   its second test is listed by --gtest_list_tests but
**                     left out of the run (main adds it to the filter's
**                     negative patterns), which ends with status 0 and a
**                     summary of one test
**   ProbeDies         its test aborts (SIGABRT; exit status 3 on Windows)
**   ProbeWholeRun     one test passes, one skips and one is disabled
**                     (listed, never run): the run the check must accept,
**                     with its skip marker
**
** Before any test runs, main has GoogleTest's one thread started and
** waits until it is through its start-up (GtestStartWatcherThread,
** test/gtest_thread_start.cpp, which says why): here the first result
** comes a millisecond before the process ends, where Wine would kill a
** thread half started, and the whole process with it.
*/
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "gtest_thread_start.h"

namespace {

/* The test the run leaves out though the listing names it. */
const char kDroppedTest[] = "ProbeDropsATest.IsListedButNeverRun";

TEST(ProbeExitsMidway, PassesFirst) { SUCCEED(); }

TEST(ProbeExitsMidway, EndsTheProcessWithStatusZero) {
  // exit() flushes stdout, so the "[ RUN      ]" line is in the log.
  exit(0);
}

TEST(ProbeExitsMidway, NeverRuns) { SUCCEED(); }

TEST(ProbeDropsATest, Runs) { SUCCEED(); }

TEST(ProbeDropsATest, IsListedButNeverRun) { SUCCEED(); }

TEST(ProbeDies, Aborts) { abort(); }

TEST(ProbeWholeRun, Passes) { SUCCEED(); }

TEST(ProbeWholeRun, Skips) { GTEST_SKIP() << "the whole run's one skip"; }

TEST(ProbeWholeRun, DISABLED_IsListedButNotCounted) { abort(); }

}  // namespace

/* Runs the tests the filter selects, less kDroppedTest unless the tests
** are only listed (on Windows once GoogleTest's watcher thread has
** started); returns GoogleTest's status, or 1 when that thread did not
** start. */
int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) {
    if (GtestStartWatcherThread() != 0) return 1;
    std::string zFilter = GTEST_FLAG_GET(filter);
    zFilter += zFilter.find('-') == std::string::npos ? ":-" : ":";
    zFilter += kDroppedTest;
    GTEST_FLAG_SET(filter, zFilter);
  }
  return RUN_ALL_TESTS();
}
