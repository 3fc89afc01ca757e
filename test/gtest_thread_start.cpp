/*
** gtest_thread_start.cpp - GoogleTest's watcher thread started, and
** waited for, before a test program's first test, so that no way of
** ending the process can catch that thread half started under Wine.
** Linked into every GoogleTest program of the windows suite: the suite's
** own main (gtest_main.cpp) and the summary check's probe
** (probes/probe_unfinished_run.cpp) call GtestStartWatcherThread first.
**
** Why: GoogleTest's Windows thread-locals start a watcher thread for a
** thread the first time it reports a result (SUCCEED, GTEST_SKIP, a
** failure) or opens a SCOPED_TRACE. Under Wine (8.0, i386) a thread is
** half started while it waits for the server's answer to its first
** request: its saved %gs is still 0 until Wine sets up its first frame.
** If the process ends then, the signal with which Wine ends that thread
** runs its handler with %gs 0, libc faults in it, the handler of that
** fault faults again, and the kernel kills the whole process with
** SIGSEGV: the shell says "Segmentation fault" (status 139) in place of
** the run's own exit, with the output whole up to the exit. Core files
** showed the second thread in that request, under two nested signal
** frames, faulting in pthread_getspecific with %gs 0 (docs/testing.md
** has the rates). A program whose first result comes just before its
** end, as the probe's do and a test that skips alone does, met it; with
** the thread started and settled before the first test, every later
** end of the process finds it waiting, the ordinary way out.
*/
#include "gtest_thread_start.h"

#ifdef _WIN32
#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>

namespace {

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

}  // namespace

/* The callback's entry in the program's TLS directory (MinGW's tlssup
** collects the .CRT$XL* sections between its .CRT$XLA and .CRT$XLZ). */
extern "C" __attribute__((section(".CRT$XLM"), used))
const PIMAGE_TLS_CALLBACK pGtestThreadAttach = OnThreadAttach;

/* Has GoogleTest start its watcher thread for the calling thread (a
** scoped trace reads its thread-locals, as a test's first result would)
** and waits until that thread is through its start-up. Returns 0, or 1
** with a message when the thread did not start in kStartSeconds. */
int GtestStartWatcherThread(void) {
  const DWORD kStartSeconds = 60;
  hThreadStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!hThreadStarted) {
    fprintf(stderr, "gtest_thread_start: CreateEvent failed (error %lu)\n",
            GetLastError());
    return 1;
  }
  { testing::ScopedTrace trace(__FILE__, __LINE__, "start the watcher thread"); }
  if (WaitForSingleObject(hThreadStarted, kStartSeconds * 1000) != WAIT_OBJECT_0) {
    fprintf(stderr,
            "gtest_thread_start: GoogleTest's watcher thread did not start "
            "within %lu s\n",
            kStartSeconds);
    return 1;
  }
  return 0;
}
#else
/* Does nothing: only GoogleTest's Windows build starts a watcher thread.
** Returns 0. */
int GtestStartWatcherThread(void) { return 0; }
#endif
