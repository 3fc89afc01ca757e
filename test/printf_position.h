/*
** printf_position.h - the position text as printf makes it, for checks.
**
** PrintfPosition takes the position text's steps (hemisphere letter,
** saturated whole degrees, the minutes in double precision) on its own and
** writes the text with the C library's "%s%d* %0.2f'". In the C locale with
** glibc that is exactly what the module must write, so the number check and
** the unit tests compare the module's own text with it. On Linux for any
** position; MinGW's printf differs for minutes far out of range, and the
** tests take it there only for minutes that are exact in a few digits
** (whole and half degrees), which it writes as glibc does. Nothing here
** comes from the module: the buffer bound is the one the file format
** promises, and the degrees are saturated by a truncation of this file's
** own.
*/
#ifndef PRINTF_POSITION_H
#define PRINTF_POSITION_H

#include <stdint.h>
#include <stdio.h>

/* Bytes of a position text buffer as the file format promises them: at
** most 127 characters and the NUL. Tests size their position buffers and
** guards by this, not by the module's own buffer size. */
#define POSITION_TEXT_BOUND 128

/* Returns dValue truncated toward zero into the 32-bit range: values at or
** past either end give that end, NaN gives 0. */
inline int32_t PrintfDegrees(double dValue) {
  if (dValue != dValue) return 0;
  if (!(dValue < 2147483648.0)) return INT32_MAX;
  if (!(dValue > -2147483649.0)) return INT32_MIN;
  /* Here -2^31 - 1 < dValue < 2^31: the truncation fits. */
  return (int32_t)dValue;
}

/* Writes the position text of dCurValue (a latitude if isLat is nonzero)
** into the POSITION_TEXT_BOUND-byte buffer sText with snprintf, cut to the
** buffer as snprintf cuts. */
inline void PrintfPosition(double dCurValue, int isLat, char *sText) {
  const char *zHemi = isLat ? "N" : "E";
  if (dCurValue < 0) {
    zHemi = isLat ? "S" : "W";
    dCurValue = dCurValue * -1.0;
  } else {
    dCurValue = dCurValue + 0.0;
  }
  int32_t iDeg = PrintfDegrees(dCurValue);
  double dNewValue = 100.0 * (dCurValue - iDeg);
  dNewValue = 60.0 * dNewValue / 100.0;
  snprintf(sText, POSITION_TEXT_BOUND, "%s%d* %0.2f'", zHemi, (int)iDeg,
           dNewValue);
}

#endif /* PRINTF_POSITION_H */
