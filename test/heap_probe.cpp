/*
** heap_probe.cpp - linked into a copy of brivanto.dll, makes it call
** malloc and free: the PE check must refuse the copy for its heap imports
** alone.
*/
#include <stdlib.h>

/* Returns 1 when a block of nSize bytes could be allocated (and frees it). */
extern "C" int ProbeHeap(size_t nSize) {
  void *p = malloc(nSize);
  free(p);
  return p != 0;
}
