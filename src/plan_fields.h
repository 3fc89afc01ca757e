/*
** plan_fields.h - whole numbers and fixed fields, inlined where they are
** put.
**
** Owns the texts of a line's whole numbers and fixed fields: the digit
** tables (aPowerOfTen, aDigitPair, aDigitTriple), the whole part of a
** double truncated from its bits (TruncBits), the numbers (the waypoint
** numbers and degrees, "%d", zero-filled digits), the altitude field
** ("%0+7d.00") and the copies of texts and string literals. The lines
** (plan_writer.cpp) and the position text (plan_position.h) put them.
**
** Its functions come in two families, each with one contract:
** - Put...(z, zEnd, ...) writes at z and never past zEnd, in every build:
**   a text the room cuts is cut there, as snprintf would cut it. It
**   returns the byte after what it wrote.
** - Store...(z, ...) and STORE_LITERAL write at z into room the caller has
**   proved takes the field at its widest (a static_assert on the line's
**   size, or a test of zEnd - z before it). A shorter field may leave
**   bytes stored past it, which the next field overwrites. It returns the
**   byte after the field.
** The functions' own comments say only what each writes.
**
** Everything here is inlined where it is put, but for PutText and
** PutDigits, the ways of cut texts and long numbers, and TruncToInt32, in
** plan_fields.cpp. The tables are inline variables: the module holds one
** copy of each, however many sources read them.
*/
#ifndef PLAN_FIELDS_H
#define PLAN_FIELDS_H

#include <string.h>

#include "brivanto_int.h"

/* plan_fields.cpp: the out-of-line puts, which the long ways call. */
char *PutText(char *z, const char *zEnd, const char *zSrc, int nMax);
char *PutDigits(char *z, const char *zEnd, uint32_t u, int nMin);

/* Returns the double whose bits are iBits truncated toward zero,
** saturated to the 32-bit range, with NaN taken as 0. Found from the
** bits, not by the processor's conversion: on the x87 that takes two
** control-word loads, each of which holds back the arithmetic after it.
** Its edges, the powers it compares (1, a shift of 0 at 2^30, 2^31) with
** the doubles either side of each and both signs, the zeros, denormals,
** infinities and NaNs, are rows of
** TruncToInt32.TruncatesTowardZeroAndSaturates. */
static inline int32_t TruncBits(uint64_t iBits) {
  uint32_t iHigh = (uint32_t)(iBits >> 32);
  /* The power of two of the magnitude, biased by 1023. */
  uint32_t iExp = (iHigh >> 20) & 0x7FF;
  uint32_t isNeg = iHigh >> 31;
  if (iExp < 1023) return 0; /* below 1: zeros, denormals and fractions */
  if (iExp >= 1023 + 31) {
    /* 2^31 or more, the infinities and NaN. */
    if (iExp == 0x7FF && ((iHigh & 0xFFFFF) | (uint32_t)iBits)) return 0;
    return isNeg ? INT32_MIN : INT32_MAX;
  }
  /* The top 31 bits of the significand, its leading 1 at bit 30: the
  ** magnitude is below 2^31, its whole part this shifted down by what the
  ** power lacks of 30. */
  uint32_t iTop = (UINT32_C(1) << 30) | (iHigh & 0xFFFFF) << 10 |
                  (uint32_t)iBits >> 22;
  uint32_t u = iTop >> (1023 + 30 - iExp);
  return isNeg ? (int32_t)(0u - u) : (int32_t)u;
}

/* Copies the nByte bytes at zSrc (no NUL among them) to z. Inlined at
** every string literal,
** where nByte is a constant: when the room takes it all, as it does but
** for a position cut at its POSITION_TEXT_MAX, the copy unrolls into a
** few stores; a put the room cuts takes PutText's way. */
static inline char *PutBytes(char *z, const char *zEnd, const char *zSrc,
                             int nByte) {
  if (zEnd - z < nByte) return PutText(z, zEnd, zSrc, nByte);
#pragma GCC unroll 16
  for (int i = 0; i < nByte; i++) z[i] = zSrc[i];
  return z + nByte;
}

/* Stores the string literal zLit, whole, at z: PutBytes with the room
** the literal's own length, so the copy unrolls into a few stores. */
#define STORE_LITERAL(z, zLit) \
  PutBytes((z), (z) + TEXT_LEN(zLit), (zLit), TEXT_LEN(zLit))

/* PutBytes of a string literal zLit, whole. */
#define PUT_LITERAL(z, zEnd, zLit) PutBytes((z), (zEnd), (zLit), TEXT_LEN(zLit))

/* Digits of the largest 32-bit unsigned value, 4294967295. */
#define UINT_DIGITS_MAX 10

/* The powers of ten a 32-bit unsigned value can reach: a value of n
** digits is at least aPowerOfTen[n - 1]. */
inline constexpr uint32_t aPowerOfTen[UINT_DIGITS_MAX] = {
    1u,      10u,      100u,      1000u,      10000u,
    100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

/* The two digits of every number from 0 to 99: "00" to "99". */
inline constexpr char aDigitPair[2 * 100 + 1] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

/* The three digits of every number from 0 to 999, zero-filled, as
** character codes in one word each: the first digit in the lowest byte,
** the third in bits 16 to 23, and above them how many digits the number
** has without its leading zeros (1 to 3); made by the compiler. */
typedef struct tDigitTriples {
  uint32_t a[1000]; /* the digits of n and their count, at a[n] */
} tDigitTriples;

/* Returns the table of digit triples. */
static constexpr tDigitTriples MakeDigitTriples(void) {
  tDigitTriples t{};
  for (uint32_t i = 0; i < 1000; i++) {
    t.a[i] = ('0' + i / 100) | ('0' + i / 10 % 10) << 8 | ('0' + i % 10) << 16 |
             (1 + (uint32_t)(i >= 10) + (uint32_t)(i >= 100)) << 24;
  }
  return t;
}

/* The digit triples of 0 to 999. */
inline constexpr tDigitTriples aDigitTriple = MakeDigitTriples();

/* Stores the three digits of u (below 1000), zero-filled, at z. */
static inline char *StoreTriple(char *z, uint32_t u) {
  BRIVANTO_INVARIANT(u < 1000);
  uint32_t iText = aDigitTriple.a[u];
  z[0] = (char)iText;
  z[1] = (char)(iText >> 8);
  z[2] = (char)(iText >> 16);
  return z + 3;
}

/* Stores u (below 1000) in decimal at z, in a room of three bytes: the
** triple's digits shifted down past the leading zeros (by 0, 8 or 16 bits,
** from the count the table holds), three bytes stored always. */
static inline char *StoreBelow1000(char *z, uint32_t u) {
  BRIVANTO_INVARIANT(u < 1000);
  uint32_t iText = aDigitTriple.a[u];
  uint32_t nDigit = iText >> 24;
  iText >>= 8 * (3 - nDigit);
  z[0] = (char)iText;
  z[1] = (char)(iText >> 8);
  z[2] = (char)(iText >> 16);
  return z + nDigit;
}

/* Returns how many decimal digits u has (1 for 0): the numbers, degrees
** and altitudes of a plan have at most six, found in two or three
** comparisons. Every power of ten it compares with, and the values either
** side, are rows of kNumberEdge (PlanWriter.NumbersAtEveryDigitCountAsPrintf
** and PlanWriter.WaypointNumbersAtEveryDigitCountAsPrintf). */
static inline int DigitCount(uint32_t u) {
  if (u < 100) return u < 10 ? 1 : 2;
  if (u < 10000) return u < 1000 ? 3 : 4;
  if (u < 1000000) return u < 100000 ? 5 : 6;
  int nDigit = 7;
  while (nDigit < UINT_DIGITS_MAX && u >= aPowerOfTen[nDigit]) nDigit++;
  return nDigit;
}

/* Stores the two digits of u (below 100) at z. */
static inline char *StorePair(char *z, uint32_t u) {
  BRIVANTO_INVARIANT(u < 100);
  z[0] = aDigitPair[2 * u];
  z[1] = aDigitPair[2 * u + 1];
  return z + 2;
}

/* Stores u in decimal at z, its digits alone (at most UINT_DIGITS_MAX). */
static inline char *StoreUint(char *z, uint32_t u) {
  int n = DigitCount(u);
  char *zDigit = z + n;
  /* Two at a time from the last back, then the first one or two. */
  while (u >= 100) {
    zDigit -= 2;
    StorePair(zDigit, u % 100);
    u /= 100;
  }
  if (u >= 10) {
    StorePair(zDigit - 2, u);
  } else {
    zDigit[-1] = (char)('0' + u);
  }
  return z + n;
}

/* Stores u in decimal at z, in a room of UINT_DIGITS_MAX bytes: the
** waypoint numbers and the short way's degrees. Below a million from one
** or two digit triples, from there on StoreUint's way. The first triple's
** stores may pass the number by up to two bytes, so a room cut to the
** number itself (PutDigits') takes StoreUint, which stores its digits
** alone. Inlined into every line and position that stores a number. Its
** edges (999 and 1000, 999999 and 1000000, and the other digit counts)
** are rows of PlanWriter.WaypointNumbersAtEveryDigitCountAsPrintf. */
static inline __attribute__((always_inline)) char *StoreNumber(char *z,
                                                          uint32_t u) {
  if (u < 1000) return StoreBelow1000(z, u);
  if (u >= 1000000) return StoreUint(z, u);
  uint32_t iHigh = u / 1000;
  z = StoreBelow1000(z, iHigh);
  return StoreTriple(z, u - 1000 * iHigh);
}

/* Returns the magnitude of iValue, INT32_MIN included. */
static inline uint32_t Magnitude(int32_t iValue) {
  return iValue < 0 ? 0u - (uint32_t)iValue : (uint32_t)iValue;
}

/* Puts iValue as "%d" at z. */
static inline char *PutInt(char *z, const char *zEnd, int32_t iValue) {
  if (iValue < 0) z = PUT_LITERAL(z, zEnd, "-");
  return PutDigits(z, zEnd, Magnitude(iValue), 1);
}

/* Length of an altitude field below a million feet, "+045000.00". */
#define ALTITUDE_FIELD_SHORT TEXT_LEN("+045000.00")

/* Puts the altitude field of the double whose bits are iAltBits at z, as
** "%0+7d.00" formats it: always a sign, zero-filled to seven characters
** with the sign, wider numbers not cut. The short way takes every
** magnitude below a million feet where the room takes
** ALTITUDE_FIELD_SHORT bytes; its edges, 999999 and 1000000 of either
** sign, are rows of PlanWriter.NumbersAtEveryDigitCountAsPrintf, and a room
** of ALTITUDE_FIELD_SHORT bytes and those either side, rows of
** PlanFields.AltitudeFieldAtEveryRoomAsSnprintfCuts. */
static inline char *PutAltitude(char *z, const char *zEnd, uint64_t iAltBits) {
  int32_t iAlt = TruncBits(iAltBits);
  uint32_t u = Magnitude(iAlt);
  if (u < 1000000 && zEnd - z >= ALTITUDE_FIELD_SHORT) {
    /* Six digits exactly, as every altitude below a million feet has; the
    ** sign computed from iAlt's, '+' and '-' two apart. */
    *z++ = (char)('+' + 2 * (int)(iAlt < 0));
    uint32_t iHigh = u / 1000;
    z = StoreTriple(z, iHigh);
    z = StoreTriple(z, u - 1000 * iHigh);
    z[0] = '.';
    z[1] = '0';
    z[2] = '0';
    return z + 3;
  }
  z = iAlt < 0 ? PUT_LITERAL(z, zEnd, "-") : PUT_LITERAL(z, zEnd, "+");
  z = PutDigits(z, zEnd, u, 6);
  return PUT_LITERAL(z, zEnd, ".00");
}

#endif /* PLAN_FIELDS_H */
