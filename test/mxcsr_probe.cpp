/*
** mxcsr_probe.cpp - a DLL of plain i686 code but for one stmxcsr: the
** i686 baseline check must reject it for that access alone.
*/
#include <stdint.h>

/* Returns the SSE control and status register, read with stmxcsr. */
extern "C" __declspec(dllexport) uint32_t __stdcall ProbeMxcsr(void) {
  uint32_t iMxcsr = 0;
  __asm__ __volatile__("stmxcsr %0" : "=m"(iMxcsr));
  return iMxcsr;
}
