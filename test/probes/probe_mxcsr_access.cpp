/*
** probe_mxcsr_access.cpp - linked into a copy of brivanto.dll, adds one
** stmxcsr: the baseline check must refuse the copy for that access alone.
*/
#include <stdint.h>

/* Returns the SSE control and status register, read with stmxcsr. */
extern "C" uint32_t ProbeMxcsr(void) {
  uint32_t iMxcsr = 0;
  __asm__ __volatile__("stmxcsr %0" : "=m"(iMxcsr));
  return iMxcsr;
}
