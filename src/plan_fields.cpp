/*
** plan_fields.cpp - whole numbers and fixed fields: the out-of-line puts.
**
** The functions of plan_fields.h that are not inlined: TruncToInt32 (the
** whole part of a double, for the tests), PutText and PutDigits (the cut
** texts and the numbers of the long ways). plan_fields.h says what the
** room owns and the contracts of its two families.
*/
#include <string.h>

#include "plan_fields.h"

/* Returns dValue truncated toward zero, saturated to the 32-bit range, with
** NaN taken as 0 (TruncBits of its bits). */
int32_t TruncToInt32(double dValue) {
  uint64_t iBits;
  memcpy(&iBits, &dValue, sizeof(iBits));
  return TruncBits(iBits);
}

/* Returns how many bytes of a put of nWant bytes at z fit before zEnd:
** nWant, or fewer when the room ends first. The puts below write no more
** than this. */
static int Room(const char *z, const char *zEnd, int nWant) {
  BRIVANTO_INVARIANT(z <= zEnd);
  return zEnd - z < nWant ? (int)(zEnd - z) : nWant;
}

/* Puts the text zSrc, at most nMax bytes and never its NUL, at z. */
__attribute__((noinline)) char *PutText(char *z, const char *zEnd,
                                        const char *zSrc, int nMax) {
  int n = Room(z, zEnd, nMax);
  int i = 0;
  while (i < n && zSrc[i]) {
    z[i] = zSrc[i];
    i++;
  }
  return z + i;
}

/* Puts u in decimal at z, zero-filled to at least nMin digits (at most
** UINT_DIGITS_MAX). Out of line: only the long ways call it. */
__attribute__((noinline)) char *PutDigits(char *z, const char *zEnd,
                                          uint32_t u, int nMin) {
  int nDigit = DigitCount(u);
  int n = nDigit > nMin ? nDigit : nMin;
  int nRoom = Room(z, zEnd, n);
  if (nRoom < n) {
    /* Cut: from the last digit back, those past the room not written. */
    for (int i = n - 1; i >= 0; i--) {
      if (i < nRoom) z[i] = (char)('0' + u % 10);
      u /= 10;
    }
    return z + nRoom;
  }
  /* Every digit fits: the zeros, then the digits. */
  for (int i = nDigit; i < n; i++) *z++ = '0';
  return StoreUint(z, u);
}
