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
** On Windows, main starts GoogleTest's one thread before any test runs
** and waits until that thread is through its start-up (WaitThreadStarted),
** so that no way of ending the process can catch it half started. Why:
** GoogleTest's Windows thread-locals start a watcher thread for a thread
** the first time it reports a result (SUCCEED, GTEST_SKIP, a failure) or
** opens a SCOPED_TRACE; here that is a millisecond before the process
** ends. Under Wine (8.0, i386) a thread is half started while it waits
** for the server's answer to its first request: its saved %gs is still 0
** until Wine sets up its first frame. If the process ends then, the
** signal with which Wine ends that thread runs its handler with %gs 0,
** libc faults in it, the handler of that fault faults again, and the
** kernel kills the whole process with SIGSEGV: the shell says
** "Segmentation fault" (status 139) in place of the run's own exit, with
** the output whole up to the exit. Core files showed the second thread
** in that request, under two nested signal frames, faulting in
** pthread_getspecific with %gs 0 (docs/testing.md has the rates).
*/
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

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

#ifdef _WIN32
/* Set when a thread other than the first is through its start-up: the
** loader calls OnThreadAttach in the new thread once Wine has set the
** thread up, before the thread's own function runs. */
HANDLE hThreadStarted;

/* The program's TLS callback: sets hThreadStarted when a new thread
** attaches (DLL_THREAD_ATTACH); returns nothing. */
void NTAPI OnThreadAttach(PVOID pImage, DWORD dwReason, PVOID pReserved) {
  (void)pImage;
  (void)pReserved;
  if (dwReason == DLL_THREAD_ATTACH && hThreadStarted) SetEvent(hThreadStarted);
}

/* Has GoogleTest start its watcher thread for the main thread (a scoped
** trace reads its thread-locals, as a test's first result would) and
** waits until that thread is through its start-up. Returns 0, or 1 with
** a message when the thread did not start in kStartSeconds. */
int WaitThreadStarted() {
  const DWORD kStartSeconds = 60;
  hThreadStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!hThreadStarted) {
    fprintf(stderr, "probe: CreateEvent failed (error %lu)\n", GetLastError());
    return 1;
  }
  { testing::ScopedTrace trace(__FILE__, __LINE__, "start the watcher thread"); }
  if (WaitForSingleObject(hThreadStarted, kStartSeconds * 1000) != WAIT_OBJECT_0) {
    fprintf(stderr, "probe: GoogleTest's watcher thread did not start within %lu s\n",
            kStartSeconds);
    return 1;
  }
  return 0;
}
#endif

}  // namespace

#ifdef _WIN32
/* The callback's entry in the program's TLS directory (MinGW's tlssup
** collects the .CRT$XL* sections between its .CRT$XLA and .CRT$XLZ). */
extern "C" __attribute__((section(".CRT$XLM"), used))
const PIMAGE_TLS_CALLBACK pProbeThreadAttach = OnThreadAttach;
#endif

/* Runs the tests the filter selects, less kDroppedTest unless the tests
** are only listed (on Windows once GoogleTest's watcher thread has
** started); returns GoogleTest's status, or 1 when that thread did not
** start. */
int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) {
#ifdef _WIN32
    if (WaitThreadStarted() != 0) return 1;
#endif
    std::string zFilter = GTEST_FLAG_GET(filter);
    zFilter += zFilter.find('-') == std::string::npos ? ":-" : ":";
    zFilter += kDroppedTest;
    GTEST_FLAG_SET(filter, zFilter);
  }
  return RUN_ALL_TESTS();
}
