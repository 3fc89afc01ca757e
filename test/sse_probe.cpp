/*
** sse_probe.cpp - a DLL built with -msse2 -mfpmath=sse, whose double
** arithmetic uses xmm registers: the i686 baseline check must reject it.
*/
#include <stdint.h>

/* Returns the minutes of dValue, by SSE2 arithmetic in this build. */
extern "C" __declspec(dllexport) double __stdcall ProbeMinutes(double dValue) {
  int32_t iDeg = (int32_t)dValue;
  return 60.0 * (100.0 * (dValue - iDeg)) / 100.0;
}
