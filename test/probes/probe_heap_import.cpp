/*
** probe_heap_import.cpp - linked into a copy of brivanto.dll, makes it call
** KERNEL32's LocalAlloc and LocalFree: the PE check must refuse the copy for
** its heap imports alone.
*/
#include <windows.h>

/* Returns 1 when a block of nSize bytes could be allocated (and frees it). */
extern "C" int ProbeHeap(SIZE_T nSize) {
  HLOCAL p = LocalAlloc(LMEM_FIXED, nSize);
  LocalFree(p);
  return p != 0;
}
