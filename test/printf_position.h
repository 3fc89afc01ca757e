/*
** printf_position.h - the position text as printf makes it, for checks.
**
** PrintfPosition follows DeciToMin's steps but writes the text with the C
** library's "%s%d* %0.2f'". In the C locale with glibc that is exactly
** what the module must write, so the number check and the unit tests
** compare the module's own text with it. Linux only: MinGW's printf
** differs for values far out of range.
*/
#ifndef PRINTF_POSITION_H
#define PRINTF_POSITION_H

#include <stdio.h>

#include "brivanto_int.h"

/* Writes the position text of dCurValue (a latitude if isLat is nonzero)
** into the POSITION_TEXT_SIZE-byte buffer sText with snprintf. */
inline void PrintfPosition(double dCurValue, int isLat, char *sText) {
  const char *zHemi = isLat ? "N" : "E";
  if (dCurValue < 0) {
    zHemi = isLat ? "S" : "W";
    dCurValue = dCurValue * -1.0;
  } else {
    dCurValue = dCurValue + 0.0;
  }
  int32_t iDeg = TruncToInt32(dCurValue);
  double dNewValue = 100.0 * (dCurValue - iDeg);
  dNewValue = 60.0 * dNewValue / 100.0;
  snprintf(sText, POSITION_TEXT_SIZE, "%s%d* %0.2f'", zHemi, (int)iDeg,
           dNewValue);
}

#endif /* PRINTF_POSITION_H */
