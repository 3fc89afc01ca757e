/*
** plan_position.h - the position text, inlined where a line puts it.
**
** Owns the position text of a latitude or longitude, "%s%d* %0.2f'" as
** DeciToMin has it: the hemisphere letter, the whole degrees, "* ", the
** minutes to two decimals and "'", at most POSITION_TEXT_MAX bytes. A
** line's PutPlace (plan_writer.cpp) puts it with PutPositionText, inlined
** there; every other caller takes PutPosition (plan_position.cpp).
**
** The doubles are read as bits, never loaded by the x87. A magnitude from
** 2^-11 up to below 2^21 degrees (every place on the globe but those
** within 2^-11 degrees of 0) takes its degrees and minutes from 32-bit
** arithmetic on its bits (BitsHundredths), but near a tie; its comment
** proves the result the same as the chain of doubles', and names the test
** whose table holds that way's edges. Every other value takes the chain
** of doubles (PutPositionChain, plan_position.cpp), the text's definition:
** its minutes' hundredths come from the sixty-fold minutes without the
** division by 100 but near a tie (SixtyFoldHundredths, likewise proved),
** and the minutes of values far out of range from the bignum (PutMinutes).
** The short minutes of both ways are written by StoreShortMinutes alone.
**
** The contracts of Put... and Store... are plan_fields.h's.
*/
#ifndef PLAN_POSITION_H
#define PLAN_POSITION_H

#include <string.h>

#include "brivanto_int.h"
#include "plan_fields.h"

/* plan_position.cpp: the chain of doubles, the way of every position the
** bits do not give (PutPositionText). */
char *PutPositionChain(char *z, const char *zEnd, double dCurValue,
                       int isLat);

/* Stores the minutes of iHundredths hundredths (0 to 6400, as
** MinutesHundredths gives them) at z, in a room of MINUTES_SHORT_MAX
** bytes: whole minutes with no leading zero, ".", two decimals, as
** "%0.2f" has them. The one writer of the minutes' short text, for both
** ways of the position text and PutMinutes alike. Minutes below 10 have
** one whole digit, the second of their pair: its place and the length are
** computed, not branched on, and the byte after a single digit, stored
** too, is the point's. */
static inline char *StoreShortMinutes(char *z, int32_t iHundredths) {
  BRIVANTO_INVARIANT(iHundredths >= 0 && iHundredths <= 6400);
  uint32_t iWhole = (uint32_t)iHundredths / 100;
  uint32_t nWhole = 1 + (uint32_t)(iWhole >= 10);
  z[0] = aDigitPair[2 * iWhole + 2 - nWhole];
  z[1] = aDigitPair[2 * iWhole + 1];
  z += nWhole;
  *z++ = '.';
  return StorePair(z, (uint32_t)iHundredths % 100);
}

/* Longest position text whose minutes are below 64: the letter, the
** degrees, "* ", the minutes' short text and "'". */
#define POSITION_SHORT_MAX                                                  \
  (TEXT_LEN("N") + UINT_DIGITS_MAX + TEXT_LEN("* ") + MINUTES_SHORT_MAX +   \
   TEXT_LEN("'"))
static_assert(POSITION_SHORT_MAX <= POSITION_TEXT_MAX,
              "a position with short minutes is never cut");

/* The hemisphere letters, [isLat][isNeg]: east and west, north and south. */
inline constexpr char aHemisphere[2][2] = {{'E', 'W'}, {'N', 'S'}};

/* The magnitudes whose text the short way takes from their bits alone,
** by the biased power of two of those bits: from 2^-11 up to below 2^21,
** where the first 32 bits of the fraction are the significand's shifted
** right by 0 to 31. */
#define POSITION_BITS_EXP_LOW (1023 - 11)
#define POSITION_BITS_EXP_END (1023 + 21)

/* The window of the estimate's low word in which the fraction may lie too
** near a tie to say (BitsHundredths): from its first value up by its span,
** both ends in it. */
#define POSITION_BITS_NEAR_LOW (UINT32_C(0x80000000) - 6001)
#define POSITION_BITS_NEAR_SPAN UINT32_C(6002)

/* For the magnitude whose bits' words are iHigh (sign bit clear) and iLow,
** its power of two from POSITION_BITS_EXP_LOW up to below
** POSITION_BITS_EXP_END, sets *piDeg to its whole degrees and returns the
** hundredths of its minutes as the chain of doubles (PutPositionChain)
** gives them, or -1 where its fraction is too near a tie to say; 32-bit
** arithmetic but for one product. Its edges are the rows of
** PutPosition.BitsWayAtEveryEdgeAsTheChainOfDoubles: the doubles either
** side of both ends of its powers of two, and for shifts from 0 to 20 the
** w either side of both ends of the window and of the half (every w is a
** multiple of 16, so 2^31 - 6016 and 2^31 - 6000 are those either side
** of POSITION_BITS_NEAR_LOW, 2^31 and 2^31 + 16 those of its last value).
** Why its result is the chain's:
**
** The magnitude a is iMant / 2^(iShift + 32), iShift from 0 to 31, with
** iMant = iTop * 2^32 + iLow. Its whole degrees are iTop >> iShift, and T,
** the low word of iMant >> iShift, is the fraction f = a - iDeg in units
** of 2^-32, truncated: 6000 f = (6000 T + e) / 2^32 with 0 <= e < 6000.
** With 6000 T = n * 2^32 + w, 6000 f lies in [n + w / 2^32,
** n + (w + 6000) / 2^32). If w + 6000 < 2^31 - 1 it lies more than 2^-31
** below n + 1/2; if w > 2^31 + 1, more than 2^-31 above n + 1/2 and below
** n + 3/2. So round(6000 f) is n or n + 1, and 6000 f lies more than 2^-31
** from every half; the window takes every other w.
** The chain's sixty-fold minutes s, its dNewValue = 60 (100 f rounded)
** rounded, lie within
** 2^-40 of 6000 f (100 f < 128, so the first rounding errs by at most
** 2^-47, which 60 makes less than 2^-41, and s < 8192 errs by at most
** 2^-41 more). So s too lies more than 2^-40 from every half, outside
** SixtyFoldHundredths' window, where that gives round(s), and no half lies
** between s and 6000 f: round(s) = round(6000 f). */
static inline int32_t BitsHundredths(uint32_t iHigh, uint32_t iLow,
                                     uint32_t *piDeg) {
  uint32_t iExp = iHigh >> 20;
  BRIVANTO_INVARIANT(iExp >= POSITION_BITS_EXP_LOW &&
                     iExp < POSITION_BITS_EXP_END);
  uint32_t iShift = POSITION_BITS_EXP_END - 1 - iExp;
  uint32_t iTop = (iHigh & 0xFFFFF) | 0x100000;
  *piDeg = iTop >> iShift;
  /* iTop << (32 - iShift) in two steps, each shift below 32. */
  uint32_t iFrac = (iLow >> iShift) | (iTop << 1) << (31 - iShift);
  uint64_t iSix = (uint64_t)iFrac * 6000;
  uint32_t iSixLow = (uint32_t)iSix;
  if (iSixLow - POSITION_BITS_NEAR_LOW <= POSITION_BITS_NEAR_SPAN) return -1;
  return (int32_t)((uint32_t)(iSix >> 32) + (iSixLow >> 31));
}

/* Stores the short position text, the letter cHemi, the degrees iDeg,
** "* ", the minutes of iHundredths hundredths (0 to 6400) and "'", at z,
** in a room of POSITION_SHORT_MAX bytes. */
static inline char *StoreShortPosition(char *z, char cHemi, uint32_t iDeg,
                                      int32_t iHundredths) {
  *z++ = cHemi;
  z = StoreNumber(z, iDeg);
  z = STORE_LITERAL(z, "* ");
  z = StoreShortMinutes(z, iHundredths);
  *z++ = '\'';
  return z;
}

/* Puts the position text of the double whose bits are iCurBits (a
** latitude if isLat is nonzero, else a longitude) at z, "%s%d* %0.2f'" as
** DeciToMin has it: at most POSITION_TEXT_MAX bytes, cut there as snprintf
** would cut it. Magnitudes from 2^-11 up to below
** 2^21 (every position on the globe but those within 2^-11 degrees of 0)
** take their text from their bits (BitsHundredths) in 32-bit arithmetic,
** with no x87 and no call, but near a tie; the rest take
** PutPositionChain. Inlined into a line's PutPlace, so that its two
** positions take no call but the chain's; PutPosition is the same for
** other callers. */
static inline __attribute__((always_inline)) char *PutPositionText(
    char *z, const char *zEnd, uint64_t iCurBits, int isLat) {
  if (zEnd - z > POSITION_TEXT_MAX) zEnd = z + POSITION_TEXT_MAX;
  uint32_t iHigh = (uint32_t)(iCurBits >> 32);
  uint32_t iMagHigh = iHigh & 0x7FFFFFFF;
  if ((iMagHigh >> 20) - POSITION_BITS_EXP_LOW <
          POSITION_BITS_EXP_END - POSITION_BITS_EXP_LOW &&
      zEnd - z >= POSITION_SHORT_MAX) {
    uint32_t iBitsDeg;
    int32_t iBitsHundredths =
        BitsHundredths(iMagHigh, (uint32_t)iCurBits, &iBitsDeg);
    if (iBitsHundredths >= 0) {
      /* Nonzero and finite: the sign bit says the hemisphere. */
      return StoreShortPosition(z, aHemisphere[isLat != 0][iHigh >> 31],
                              iBitsDeg, iBitsHundredths);
    }
  }
  double dCurValue;
  memcpy(&dCurValue, &iCurBits, sizeof(dCurValue));
  return PutPositionChain(z, zEnd, dCurValue, isLat);
}

#endif /* PLAN_POSITION_H */
