/*
** probe_sse2_arithmetic.cpp - linked into a copy of brivanto.dll and built with
** -msse2 -mfpmath=sse, so that its double arithmetic uses xmm registers: the
** baseline check must refuse the copy for that alone.
*/
#include <stdint.h>

/* Returns the minutes of dValue, by SSE2 arithmetic in this build. */
extern "C" double ProbeMinutes(double dValue) {
  int32_t iDeg = (int32_t)dValue;
  return 60.0 * (100.0 * (dValue - iDeg)) / 100.0;
}
