/*
** probe_msvcrt_dependency.cpp - linked into a copy of brivanto.dll with
** MSVCRT.DLL, makes it write a file through the C runtime's streams: the PE
** check must refuse the copy for that DLL alone, which Windows 95 does not
** have.
*/
#include <stdio.h>

/* Writes one line to the file zPath; returns 1 when the close succeeded. */
extern "C" int ProbeStream(const char *zPath) {
  FILE *pFile = fopen(zPath, "w");
  if (!pFile) return 0;
  fputs("probe\n", pFile);
  return fclose(pFile) == 0;
}
