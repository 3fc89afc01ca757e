/*
** gtest_thread_start.h - GoogleTest's watcher thread started, and waited
** for, before a test program's first test (gtest_thread_start.cpp).
*/
#ifndef GTEST_THREAD_START_H
#define GTEST_THREAD_START_H

/* On Windows, has GoogleTest start its watcher thread for the calling
** thread and waits until that thread is through its start-up; elsewhere
** does nothing. Returns 0, or 1 with a message on stderr when the thread
** did not start in time. */
int GtestStartWatcherThread(void);

#endif /* GTEST_THREAD_START_H */
