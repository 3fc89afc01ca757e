/*
** real_text.cpp - decimal text of doubles, independent of the process.
**
** The position text and the record dump write reals as "%0.2f" and "%f"
** do in the C locale, but without printf: the digits come from the
** double's bits by integer arithmetic alone, so neither the locale's
** decimal point nor the floating-point rounding mode or exception masks
** change a byte, and no floating-point instruction runs.
**
** RealBitsText writes any double, given by its bits, with a fixed number
** of decimals, rounded exactly (half to even, as glibc rounds in its
** default mode), through a bignum of 32-bit words on the stack.
** MinutesHundredths is the short way for the minutes of a position (0 <=
** minutes < 64): their hundredths, which the writer puts straight into its
** line (PutMinutes, and PutPositionChain through SixtyFoldHundredths near
** a tie, src/plan_position.cpp), handing any other minutes to RealBitsText.
*/
#include <string.h>

#include "brivanto_int.h"

/* Words of the bignum: the largest value written is DBL_MAX * 10^9,
** about 2^1054, which takes 33 words of 32 bits. */
#define BIG_WORDS 36

/* Most decimals RealBitsText writes; larger requests are cut to this. */
#define REAL_MAX_DECIMALS 9

/* Bits of a double's significand field, and its exponent bias. */
#define DBL_FRAC_BITS 52
#define DBL_EXP_BIAS 1023

/* What a double is, by its exponent field. */
#define REAL_FINITE 0   /* zero, denormal or normal */
#define REAL_INFINITE 1 /* an infinity */
#define REAL_NAN 2      /* a NaN, quiet or signalling */

/* An unsigned integer of up to BIG_WORDS 32-bit words, least significant
** word first. */
typedef struct tBig {
  uint32_t aWord[BIG_WORDS]; /* the words, aWord[0] the lowest */
  int32_t nWord;             /* words in use; 0 for the value zero */
} tBig;

/* The parts of a double: the value is (-1)^isNeg * iMant * 2^iExp. */
typedef struct tRealParts {
  uint64_t iMant; /* significand, hidden bit included (0 for zero) */
  int32_t iExp;   /* power of two of the significand's lowest bit */
  int32_t isNeg;  /* nonzero when the sign bit is set */
  int32_t iKind;  /* REAL_FINITE, REAL_INFINITE or REAL_NAN */
} tRealParts;

/* Returns the sign, significand, exponent and kind of the double whose
** bits are iBits. */
static tRealParts SplitReal(uint64_t iBits) {
  tRealParts Parts;
  uint32_t iField = (uint32_t)(iBits >> DBL_FRAC_BITS) & 0x7FFu;
  uint64_t iFrac = iBits & ((UINT64_C(1) << DBL_FRAC_BITS) - 1);
  Parts.isNeg = (int32_t)(iBits >> 63);
  Parts.iKind = REAL_FINITE;
  if (iField == 0x7FFu) {
    Parts.iKind = iFrac ? REAL_NAN : REAL_INFINITE;
    Parts.iMant = 0;
    Parts.iExp = 0;
  } else if (iField == 0) {
    Parts.iMant = iFrac;
    /* The significand's lowest bit is worth 2^(1 - bias - 52). */
    Parts.iExp = 1 - DBL_EXP_BIAS - DBL_FRAC_BITS;
  } else {
    Parts.iMant = iFrac | (UINT64_C(1) << DBL_FRAC_BITS);
    Parts.iExp = (int32_t)iField - DBL_EXP_BIAS - DBL_FRAC_BITS;
  }
  return Parts;
}

/* Sets *pBig to the 64-bit value iValue. */
static void BigSet(tBig *pBig, uint64_t iValue) {
  pBig->aWord[0] = (uint32_t)iValue;
  pBig->aWord[1] = (uint32_t)(iValue >> 32);
  pBig->nWord = iValue >> 32 ? 2 : (iValue ? 1 : 0);
}

/* Multiplies *pBig by iFactor in place; the caller keeps the product
** within BIG_WORDS words. */
static void BigMul(tBig *pBig, uint32_t iFactor) {
  uint64_t iCarry = 0;
  for (int32_t i = 0; i < pBig->nWord; i++) {
    uint64_t iProd = (uint64_t)pBig->aWord[i] * iFactor + iCarry;
    pBig->aWord[i] = (uint32_t)iProd;
    iCarry = iProd >> 32;
  }
  /* No carry is dropped at BIG_WORDS. */
  BRIVANTO_INVARIANT(iCarry == 0 || pBig->nWord < BIG_WORDS);
  if (iCarry && pBig->nWord < BIG_WORDS) {
    pBig->aWord[pBig->nWord++] = (uint32_t)iCarry;
  }
}

/* Shifts *pBig left by nShift bits in place; the caller keeps the result
** within BIG_WORDS words. */
static void BigShiftLeft(tBig *pBig, int32_t nShift) {
  if (pBig->nWord == 0 || nShift <= 0) return;
  int32_t nWords = nShift / 32;
  int32_t nBits = nShift % 32;
  /* The words cut off at BIG_WORDS are zero: the result's words are the
  ** value's, the nWords below them, and one more when the top word's high
  ** nBits bits are not all zero. */
  BRIVANTO_INVARIANT(
      pBig->nWord + nWords +
          (nBits && (pBig->aWord[pBig->nWord - 1] >> (32 - nBits)) ? 1 : 0) <=
      BIG_WORDS);
  int32_t nNew = pBig->nWord + nWords + 1;
  if (nNew > BIG_WORDS) nNew = BIG_WORDS;
  for (int32_t i = nNew - 1; i >= 0; i--) {
    int32_t iSrc = i - nWords;
    uint32_t iHigh = (iSrc >= 0 && iSrc < pBig->nWord) ? pBig->aWord[iSrc] : 0;
    uint32_t iLow =
        (iSrc - 1 >= 0 && iSrc - 1 < pBig->nWord) ? pBig->aWord[iSrc - 1] : 0;
    pBig->aWord[i] =
        nBits ? (iHigh << nBits) | (iLow >> (32 - nBits)) : iHigh;
  }
  pBig->nWord = nNew;
  while (pBig->nWord > 0 && pBig->aWord[pBig->nWord - 1] == 0) pBig->nWord--;
}

/* Returns bit iBit of *pBig (0 beyond its words). */
static uint32_t BigBit(const tBig *pBig, int32_t iBit) {
  int32_t iWord = iBit / 32;
  if (iBit < 0 || iWord >= pBig->nWord) return 0;
  return (pBig->aWord[iWord] >> (iBit % 32)) & 1u;
}

/* Returns nonzero when any bit of *pBig below bit iBit is set. */
static int32_t BigAnyBelow(const tBig *pBig, int32_t iBit) {
  for (int32_t i = 0; i < pBig->nWord && i * 32 < iBit; i++) {
    uint32_t iWord = pBig->aWord[i];
    if (iBit - i * 32 < 32) iWord &= (UINT32_C(1) << (iBit - i * 32)) - 1;
    if (iWord) return 1;
  }
  return 0;
}

/* Divides *pBig by 2^nShift in place, rounding to nearest with ties to
** even. */
static void BigShiftRightRound(tBig *pBig, int32_t nShift) {
  if (nShift <= 0) return;
  uint32_t isHalf = BigBit(pBig, nShift - 1);
  int32_t isSticky = BigAnyBelow(pBig, nShift - 1);
  int32_t nWords = nShift / 32;
  int32_t nBits = nShift % 32;
  int32_t nNew = pBig->nWord - nWords;
  if (nNew < 0) nNew = 0;
  for (int32_t i = 0; i < nNew; i++) {
    uint32_t iLow = pBig->aWord[i + nWords];
    uint32_t iHigh =
        i + nWords + 1 < pBig->nWord ? pBig->aWord[i + nWords + 1] : 0;
    pBig->aWord[i] = nBits ? (iLow >> nBits) | (iHigh << (32 - nBits)) : iLow;
  }
  pBig->nWord = nNew;
  while (pBig->nWord > 0 && pBig->aWord[pBig->nWord - 1] == 0) pBig->nWord--;
  if (isHalf && (isSticky || (pBig->nWord > 0 && (pBig->aWord[0] & 1u)))) {
    /* Add one; the carry can add a word only below BIG_WORDS here. */
    int32_t i = 0;
    while (i < pBig->nWord && ++pBig->aWord[i] == 0) i++;
    BRIVANTO_INVARIANT(i < pBig->nWord || pBig->nWord < BIG_WORDS);
    if (i == pBig->nWord && pBig->nWord < BIG_WORDS) {
      pBig->aWord[pBig->nWord++] = 1;
    }
  }
}

/* Divides iHigh * 2^32 + iLow by iDivisor, with iHigh < iDivisor so that
** the quotient fits 32 bits; returns the quotient and leaves the remainder
** in *pRem. On 32-bit x86 that is the one divl instruction, where C's
** 64-bit division would call libgcc's __udivdi3. */
static uint32_t DivWord(uint32_t iHigh, uint32_t iLow, uint32_t iDivisor,
                        uint32_t *pRem) {
  BRIVANTO_INVARIANT(iHigh < iDivisor);
#if defined(__i386__)
  uint32_t iQuot;
  __asm__("divl %4" : "=a"(iQuot), "=d"(*pRem)
          : "a"(iLow), "d"(iHigh), "rm"(iDivisor) : "cc");
  return iQuot;
#else
  uint64_t iCur = ((uint64_t)iHigh << 32) | iLow;
  *pRem = (uint32_t)(iCur % iDivisor);
  return (uint32_t)(iCur / iDivisor);
#endif
}

/* Divides *pBig by iDivisor in place and returns the remainder. */
static uint32_t BigDivMod(tBig *pBig, uint32_t iDivisor) {
  uint32_t iRem = 0;
  for (int32_t i = pBig->nWord - 1; i >= 0; i--) {
    pBig->aWord[i] = DivWord(iRem, pBig->aWord[i], iDivisor, &iRem);
  }
  while (pBig->nWord > 0 && pBig->aWord[pBig->nWord - 1] == 0) pBig->nWord--;
  return iRem;
}

/* Copies the nLen bytes at zFrom to sText (REAL_TEXT_SIZE bytes), cut to
** the buffer, and terminates it with a NUL. */
static void SetTerminated(char *sText, const char *zFrom, int32_t nLen) {
  if (nLen > REAL_TEXT_SIZE - 1) nLen = REAL_TEXT_SIZE - 1;
  for (int32_t i = 0; i < nLen; i++) sText[i] = zFrom[i];
  sText[nLen] = 0;
}

/* Writes the double whose bit pattern is iBits into the REAL_TEXT_SIZE-byte
** buffer sText exactly as "%.*f" with nDecimals (0 to 9) writes it in the
** C locale in the default rounding mode: the exact value rounded half to
** even, "-" for a set sign bit, "nan", "-nan", "inf" or "-inf" for values
** that are not finite. */
void RealBitsText(uint64_t iBits, int32_t nDecimals, char *sText) {
  if (nDecimals < 0) nDecimals = 0;
  if (nDecimals > REAL_MAX_DECIMALS) nDecimals = REAL_MAX_DECIMALS;
  tRealParts Parts = SplitReal(iBits);
  if (Parts.iKind == REAL_NAN) {
    SetTerminated(sText, Parts.isNeg ? "-nan" : "nan", Parts.isNeg ? 4 : 3);
    return;
  }
  if (Parts.iKind == REAL_INFINITE) {
    SetTerminated(sText, Parts.isNeg ? "-inf" : "inf", Parts.isNeg ? 4 : 3);
    return;
  }

  /* n = round(iMant * 2^iExp * 10^nDecimals), exact. */
  tBig Big;
  BigSet(&Big, Parts.iMant);
  for (int32_t i = 0; i < nDecimals; i++) BigMul(&Big, 10);
  if (Parts.iExp >= 0) {
    BigShiftLeft(&Big, Parts.iExp);
  } else {
    BigShiftRightRound(&Big, -Parts.iExp);
  }

  /* Decimal digits of n, nine at a time, written from the end of sDigit. */
  char sDigit[REAL_TEXT_SIZE];
  int32_t iPos = REAL_TEXT_SIZE;
  while (Big.nWord > 0 && iPos >= 9) {
    uint32_t iChunk = BigDivMod(&Big, 1000000000u);
    for (int32_t i = 0; i < 9; i++) {
      sDigit[--iPos] = (char)('0' + iChunk % 10);
      iChunk /= 10;
    }
  }
  /* Every digit found room: REAL_TEXT_SIZE holds DBL_MAX's 309. */
  BRIVANTO_INVARIANT(Big.nWord == 0);
  while (iPos < REAL_TEXT_SIZE - 1 && sDigit[iPos] == '0') iPos++;
  /* At least one integer digit before the decimals. */
  while (REAL_TEXT_SIZE - iPos < nDecimals + 1) sDigit[--iPos] = '0';

  char sOut[REAL_TEXT_SIZE + 2];
  int32_t nOut = 0;
  int32_t nInt = REAL_TEXT_SIZE - iPos - nDecimals;
  if (Parts.isNeg) sOut[nOut++] = '-';
  for (int32_t i = 0; i < nInt; i++) sOut[nOut++] = sDigit[iPos + i];
  if (nDecimals > 0) {
    sOut[nOut++] = '.';
    for (int32_t i = 0; i < nDecimals; i++) {
      sOut[nOut++] = sDigit[iPos + nInt + i];
    }
  }
  /* The text is never cut: a sign, 309 digits, a point and 9 decimals. */
  BRIVANTO_INVARIANT(nOut < REAL_TEXT_SIZE);
  SetTerminated(sText, sOut, nOut);
}

/* Returns the hundredths of dMinutes, rounded exactly (half to even) as
** "%0.2f" rounds them, when dMinutes is a finite value from +0 up to below
** 64 = 2^6, the short way (at most 6400); else -1, for RealBitsText. */
int32_t MinutesHundredths(double dMinutes) {
  uint64_t iBits;
  memcpy(&iBits, &dMinutes, sizeof(iBits));
  /* The bits of +0 to 64 are the lowest patterns, in order: a set sign
  ** bit, an infinity, a NaN and 64 or more all lie at or above 64's. */
  if (iBits >= UINT64_C(0x4050000000000000)) return -1;
  /* n = round(100 * iMant / 2^iShift), with iShift >= 47 for a value
  ** below 64; at 62 and more (and for denormals) n rounds to 0. */
  int32_t iShift = DBL_EXP_BIAS + DBL_FRAC_BITS - (int32_t)(iBits >> DBL_FRAC_BITS);
  BRIVANTO_INVARIANT(iShift >= 47);
  if (iShift >= 62) return 0;
  uint64_t iScaled =
      100 * ((iBits & ((UINT64_C(1) << DBL_FRAC_BITS) - 1)) |
             (UINT64_C(1) << DBL_FRAC_BITS));
  uint32_t n = (uint32_t)(iScaled >> iShift);
  /* The bits shifted out, from the top: above half rounds up, and half
  ** rounds to the even n. */
  uint64_t iRest = iScaled << (64 - iShift);
  uint64_t iHalf = UINT64_C(1) << 63;
  n += iRest > iHalf - (n & 1u);
  BRIVANTO_INVARIANT(n <= 6400);
  return (int32_t)n;
}
