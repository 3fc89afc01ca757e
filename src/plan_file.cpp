/*
** plan_file.cpp - the plan file, through the operating system's own calls.
**
** ExportPlan opens the file with PlanFileOpen, the output buffer hands it
** full buffers with PlanFileWrite, and ExportPlan closes it with
** PlanFileClose. On Windows these are KERNEL32's CreateFileA, WriteFile
** and CloseHandle, which every Win32 system has in every process, so the
** DLL needs no C runtime: the file opens, fails and truncates as the
** runtime's fopen(..., "w") makes it do (the same CreateFileA call), and
** the module writes its CR LF line ends itself. Elsewhere they are POSIX's
** open, write and close. Nothing here keeps state or takes heap memory.
*/
#include "brivanto_int.h"

#if defined(_WIN32)
#include <windows.h>

/* Opens the file Filename for writing, created or truncated as the C
** runtime's fopen(Filename, "w") opens it; returns it, or PLAN_FILE_NONE. */
tPlanFile PlanFileOpen(const char *Filename) {
  HANDLE hFile = CreateFileA(Filename, GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  return hFile == INVALID_HANDLE_VALUE ? PLAN_FILE_NONE : (tPlanFile)hFile;
}

/* Writes the nByte bytes at pBytes to hFile; returns 1 when the file took
** every one, 0 when a write failed or took fewer. */
int32_t PlanFileWrite(tPlanFile hFile, const char *pBytes, int32_t nByte) {
  /* A disk file takes all the bytes or fails: fewer is a failure too. */
  DWORD nDone = 0;
  if (!WriteFile((HANDLE)hFile, pBytes, (DWORD)nByte, &nDone, NULL)) return 0;
  return nDone == (DWORD)nByte;
}

/* Closes hFile; returns 1 when the close succeeded, else 0. */
int32_t PlanFileClose(tPlanFile hFile) {
  return CloseHandle((HANDLE)hFile) != 0;
}

#else
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

/* Opens the file Filename for writing, created or truncated as the C
** runtime's fopen(Filename, "w") opens it; returns it, or PLAN_FILE_NONE. */
tPlanFile PlanFileOpen(const char *Filename) {
  int iFd;
  do {
    iFd = open(Filename, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (iFd < 0 && errno == EINTR);
  return iFd < 0 ? PLAN_FILE_NONE : (tPlanFile)iFd;
}

/* Writes the nByte bytes at pBytes to hFile; returns 1 when the file took
** every one, 0 when a write failed or took fewer. */
int32_t PlanFileWrite(tPlanFile hFile, const char *pBytes, int32_t nByte) {
  /* A write may take fewer bytes than asked, or be interrupted before it
  ** took any: go on with the rest. One that takes none, or fails, ends it. */
  while (nByte > 0) {
    ssize_t nDone = write((int)hFile, pBytes, (size_t)nByte);
    if (nDone < 0 && errno == EINTR) continue;
    if (nDone <= 0) return 0;
    BRIVANTO_INVARIANT(nDone <= nByte);
    pBytes += nDone;
    nByte -= (int32_t)nDone;
  }
  return 1;
}

/* Closes hFile; returns 1 when the close succeeded, else 0. */
int32_t PlanFileClose(tPlanFile hFile) {
  /* The descriptor is released whatever close returns, EINTR included:
  ** it is never closed twice. */
  return close((int)hFile) == 0;
}

#endif
