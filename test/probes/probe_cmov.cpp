/*
** probe_cmov.cpp - linked into a copy of brivanto.dll, adds one cmov, an
** instruction the Pentium Pro introduced: the baseline check must refuse the
** copy for that instruction alone.
*/
#include <stdint.h>

/* Returns the larger of iA and iB, chosen with one cmov. */
extern "C" int32_t ProbeMax(int32_t iA, int32_t iB) {
  __asm__("cmpl %1, %0\n\tcmovl %1, %0" : "+r"(iA) : "r"(iB) : "cc");
  return iA;
}
