/*
** plan_position.cpp - the position text: the chain of doubles, the
** minutes and their long way.
**
** The functions of the position text that are not inlined into a line:
** the chain of doubles (PutPositionChain) with its minutes' hundredths
** (SixtyFoldHundredths), the minutes' long way (PutMinutes), and
** PutPosition, the position text for callers other than a line (the
** tests' DeciToMin). plan_position.h says what the room owns and how the
** short way is proved.
*/
#include <string.h>

#include "plan_position.h"

/* Puts dMinutes at z as "%0.2f" writes it in the C locale. The minutes'
** long way, out of line: PutPositionChain, flattened, inlines every other
** function of this file it calls. */
__attribute__((noinline)) char *PutMinutes(char *z, const char *zEnd,
                                           double dMinutes) {
  int32_t n = MinutesHundredths(dMinutes);
  if (n < 0) {
    uint64_t iBits;
    memcpy(&iBits, &dMinutes, sizeof(iBits));
    char sText[REAL_TEXT_SIZE];
    RealBitsText(iBits, 2, sText);
    for (int32_t i = 0; sText[i] && z < zEnd; i++) *z++ = sText[i];
    return z;
  }
  /* Where the room takes the longest text, the text goes straight to z;
  ** else it is made here and cut at zEnd. */
  if (zEnd - z >= MINUTES_SHORT_MAX) return StoreShortMinutes(z, n);
  char sShort[MINUTES_SHORT_MAX];
  const char *zShortEnd = StoreShortMinutes(sShort, n);
  for (const char *zFrom = sShort; zFrom < zShortEnd && z < zEnd; zFrom++) {
    *z++ = *zFrom;
  }
  return z;
}

/* A double that holds one step of a position's minutes. The x87 keeps
** its results wider than a double in its registers (53-bit precision,
** which ExportPlan sets, but a wider exponent), so on 32-bit x86 each step
** is stored to memory, volatile, and rounded to a double exactly as SSE's
** arithmetic rounds it; SSE, on x86-64, rounds every result so already. */
#if defined(__i386__)
typedef volatile double tStepDouble;
#else
typedef double tStepDouble;
#endif

/* The bits of 6400.0: the sixty-fold minutes from +0 up to below 6400 are
** the lowest patterns, in order; a set sign bit, an infinity, a NaN and
** 6400 or more all lie at or above. */
#define SIXTY_FOLD_SHORT_END UINT64_C(0x40B9000000000000)

/* Half a unit, and the window either side of it in which a fraction is
** too near the half to decide the rounding, in units of 2^-64: 2^-40. */
#define SIXTY_FOLD_HALF (UINT64_C(1) << 63)
#define SIXTY_FOLD_NEAR (UINT64_C(1) << 24)

/* Returns what MinutesHundredths returns for the minutes dSixtyFold / 100.0
** (the division rounded to a double), for every double dSixtyFold: the
** hundredths of minutes from +0 up to below 64, else -1. Near every tie it
** divides; elsewhere it rounds dSixtyFold itself to a whole number, from
** its bits, with no division. Its edges are the rows of
** SixtyFoldHundredths.EveryTieWindowAndEdgeAsTheDivision: every tie from
** 0.5 to 6399.5 and the doubles either side of it and of both ends of its
** window, the doubles either side of 6400 (SIXTY_FOLD_SHORT_END) and of
** 2^-11 (the first shift of 64). Why that is the same:
**
** Let s = dSixtyFold and m = fl(s / 100), and let s be +0 or more and
** below 6400. Then m is below 64 (the double below 6400 is 6400 - 2^-40,
** and (6400 - 2^-40) / 100 lies 2^-40 / 100, more than half of 64's lower
** ulp 2^-47, under 64, so it rounds below 64); s at 6400 or more makes m
** 64 or more, and a negative or NaN s a negative or NaN m, which
** MinutesHundredths refuses with -1, as this does. For m below 64 its ulp
** is at most 2^-47, so |m - s / 100| <= 2^-48 and |100 m - s| <= 100 *
** 2^-48 < 2^-41. MinutesHundredths gives 100 m, exactly, rounded half to
** even. When s's fraction lies 2^-40 or more from one half, no half-whole
** number lies within 2^-40 of s, so 100 m is on the same side of every one
** as s and is none: 100 m rounds to the whole number nearest s, s
** truncated, plus one when its fraction is above the half. Only when the
** fraction lies within 2^-40 of the half (in the window SIXTY_FOLD_NEAR,
** ties among them) does the division decide, as it did.
** Below 2^-11 (a shift of 64 and more) s and 100 m are below a half: 0. */
int32_t SixtyFoldHundredths(double dSixtyFold) {
  uint64_t iBits;
  memcpy(&iBits, &dSixtyFold, sizeof(iBits));
  if (iBits >= SIXTY_FOLD_SHORT_END) return -1;
  /* s = iMant / 2^iShift, with iShift >= 40 below 6400 = 2^12.64. */
  int32_t iShift = 1075 - (int32_t)(iBits >> 52);
  if (iShift >= 64) return 0;
  uint64_t iMant = (iBits & ((UINT64_C(1) << 52) - 1)) | (UINT64_C(1) << 52);
  uint32_t n = (uint32_t)(iMant >> iShift);
  /* The fraction, from its top bit, in units of 2^-64. */
  uint64_t iRest = iMant << (64 - iShift);
  if (iRest - (SIXTY_FOLD_HALF - SIXTY_FOLD_NEAR) < 2 * SIXTY_FOLD_NEAR) {
    tStepDouble dMinutes = dSixtyFold / 100.0;
    return MinutesHundredths(dMinutes);
  }
  n += (uint32_t)(iRest >> 63);
  BRIVANTO_INVARIANT(n <= 6400);
  return (int32_t)n;
}

/* The factor that makes a position's value its magnitude, [isNeg]. */
static const double aSignFactor[2] = {1.0, -1.0};

/* Puts the position text of dCurValue (isLat as for PutPosition) at z,
** whose zEnd is at most POSITION_TEXT_MAX bytes on, by the chain of
** doubles the text is defined by: the way of every value PutPositionText
** does not take from its bits (near 0, past 2^21 degrees, not finite, near
** a tie, or a room too short). Flattened: SixtyFoldHundredths and the
** inline functions of plan_fields.h are inlined into it; the long way's
** PutMinutes, and PutText and PutDigits (plan_fields.cpp), are called. */
__attribute__((noinline, flatten)) char *PutPositionChain(
    char *z, const char *zEnd, double dCurValue, int isLat) {
  /* A value below 0 (not -0 and not a NaN, whatever their sign bits) takes
  ** the southern or western letter and is multiplied by -1.0, any other
  ** by 1.0, both exact; letter and factor computed, not branched on. (Its
  ** bits are not rewritten: on the x87 a double stored in two halves and
  ** loaded whole waits for the store.) The + 0.0 makes -0 zero, so its
  ** minutes are not written "-0.00", and changes no other value. */
  uint32_t isNeg = (uint32_t)(dCurValue < 0.0);
  char cHemi = aHemisphere[isLat != 0][isNeg];
  dCurValue = dCurValue * aSignFactor[isNeg] + 0.0;
  uint64_t iMagBits;
  memcpy(&iMagBits, &dCurValue, sizeof(iMagBits));
  int32_t iDeg = TruncBits(iMagBits);
  /* The minutes step, dNewValue = 60.0 * dNewValue / 100.0 after
  ** dNewValue = 100.0 * (dCurValue - iDeg): the hundred-fold fraction, then
  ** the sixty-fold minutes, each a double rounded as SSE rounds it; the
  ** division by 100 is left to SixtyFoldHundredths, which gives the
  ** hundredths of its result, or to the long way below. */
  tStepDouble dNewValue = 100.0 * (dCurValue - iDeg);
  dNewValue = 60.0 * dNewValue;
  /* The minutes' "%0.2f" comes from their hundredths (SixtyFoldHundredths)
  ** or PutMinutes, which neither the locale nor the rounding mode can
  ** change. A position's degrees are never negative: the sign went into
  ** the letter, and NaN truncates to 0. */
  BRIVANTO_INVARIANT(iDeg >= 0);
  int32_t iHundredths = SixtyFoldHundredths(dNewValue);
  if (iHundredths >= 0 && zEnd - z >= POSITION_SHORT_MAX) {
    /* Minutes below 64, the short way: the whole text fits the room. */
    return StoreShortPosition(z, cHemi, (uint32_t)iDeg, iHundredths);
  }
  /* The minutes of values far out of range are long, and cut at zEnd. */
  tStepDouble dMinutes = dNewValue / 100.0;
  z = PutBytes(z, zEnd, &cHemi, 1);
  z = PutInt(z, zEnd, iDeg);
  z = PUT_LITERAL(z, zEnd, "* ");
  z = PutMinutes(z, zEnd, dMinutes);
  return PUT_LITERAL(z, zEnd, "'");
}

/* Puts the position text of the double whose bits are iCurBits, as
** PutPositionText does, for callers other than a line. */
char *PutPosition(char *z, const char *zEnd, uint64_t iCurBits, int isLat) {
  return PutPositionText(z, zEnd, iCurBits, isLat);
}
