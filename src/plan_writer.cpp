/*
** plan_writer.cpp - writes the host's current plan as an FS2000 plan file.
**
** ProcessFlightPlan writes one "[flightplan]" section: departure and
** destination, the VFR/IFR choice from the highest altitude, the waypoint
** lines (PrintWayPoints) and a closing comment line. Items of kinds that
** have no type letter are written as commented-out lines with letter "U".
** Every record lives on the writer's own stack. Each line is put straight
** into the output buffer (tPlanOut, on ExportPlan's stack): PlanOutPrep
** hands out the place after the bytes held, where room for the longest
** line of its kind is always left, and the helpers below (texts, whole
** numbers, altitude fields, position text and its minutes, whose short
** text PutShortMinutes alone writes) each write at most up to the end of
** that room, in every build. PlanOutAdd takes the line in; once the
** buffer holds PLAN_BUFFER_SIZE bytes or more, PlanOutSpill hands exactly
** PLAN_BUFFER_SIZE of them to the file and moves the rest of the line,
** which spilled past them, to the front, so every write but the last is
** PLAN_BUFFER_SIZE bytes. The module calls no function of the printf
** family, so neither a runtime's printf nor its locale is in the DLL.
**
** Few of its branches depend on the data, as random plans mispredict them:
** the type letters and the commented-out lines come from a table
** (aNavKind) under an unsigned range check; the hemisphere letter, the
** lengths of the Id, the degrees below 1000, the whole minutes and the
** waypoint number's sign are computed, each field stored at its widest and
** the line's cursor moved by its length.
**
** The doubles of a record are read as bits, never loaded by the x87: the
** whole parts are truncated from the bits (TruncBits), and the position of
** every place on the globe (2^-11 to 2^21 degrees) takes its degrees and
** minutes from 32-bit arithmetic on its bits but near a tie
** (BitsHundredths, whose comment proves its result the chain's). The
** chain of doubles (PutPositionChain) writes the rest: its minutes'
** hundredths come from the sixty-fold minutes without the division by 100
** but near a tie (SixtyFoldHundredths, likewise proved), and the minutes
** of values far out of range from the bignum (PutMinutes).
*/
#include <string.h>

#include "brivanto_int.h"

/* Module banner of the closing comment line. */
#define MODULE_BANNER "brivanto v" BRIVANTO_VERSION_TEXT

/* Attribution text that ends the closing comment line. */
#define MODULE_ATTRIBUTION "FS2000 flight plan export"

/* Returns the double whose bits are iBits truncated toward zero,
** saturated to the 32-bit range, with NaN taken as 0. Found from the
** bits, not by the processor's conversion: on the x87 that takes two
** control-word loads, each of which holds back the arithmetic after it. */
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

/* Returns dValue truncated toward zero, saturated to the 32-bit range, with
** NaN taken as 0 (TruncBits of its bits). */
int32_t TruncToInt32(double dValue) {
  uint64_t iBits;
  memcpy(&iBits, &dValue, sizeof(iBits));
  return TruncBits(iBits);
}

static_assert(SECTION_KEY_MAX + PLAN_NAME_WIDTH + LINE_END_MAX <=
                  SECTION_LINE_SIZE,
              "a key and a name fit a section line");
static_assert(TEXT_LEN(";created using ** ") + TEXT_LEN(MODULE_BANNER) +
                      TEXT_LEN(" ** ") + TEXT_LEN(MODULE_ATTRIBUTION) +
                      LINE_END_MAX <=
                  SECTION_LINE_SIZE,
              "the closing line fits a section line");
static_assert(WAYPOINT_LINE_SIZE <= PLAN_LINE_SIZE &&
                  SECTION_LINE_SIZE <= PLAN_LINE_SIZE,
              "the room past PLAN_BUFFER_SIZE takes the longest line");
static_assert(sizeof(((tPlanOut *)0)->aBuf) ==
                  PLAN_BUFFER_SIZE + PLAN_LINE_SIZE,
              "the output buffer has a longest line of room past "
              "PLAN_BUFFER_SIZE");
static_assert(PLAN_LINE_SIZE <= PLAN_BUFFER_SIZE,
              "what spills past PLAN_BUFFER_SIZE is shorter than a write, "
              "so its move to the front does not overlap itself");

/* Returns how many bytes of a put of nWant bytes at z fit before zEnd:
** nWant, or fewer when the room ends first. Every put below writes no
** more than this, so none goes past zEnd. */
static int Room(const char *z, const char *zEnd, int nWant) {
  BRIVANTO_INVARIANT(z <= zEnd);
  return zEnd - z < nWant ? (int)(zEnd - z) : nWant;
}

/* Copies the text zSrc, at most nMax bytes and never its NUL, to z, never
** past zEnd; returns the byte after the copy. */
static __attribute__((noinline)) char *PutText(char *z, const char *zEnd,
                                               const char *zSrc, int nMax) {
  int n = Room(z, zEnd, nMax);
  int i = 0;
  while (i < n && zSrc[i]) {
    z[i] = zSrc[i];
    i++;
  }
  return z + i;
}

/* Copies the nByte bytes at zSrc (no NUL among them) to z, never past
** zEnd; returns the byte after the copy. Inlined at every string literal,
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

/* Stores the string literal zLit, whole, at z, where the caller has
** proved the room takes it; the copy unrolls into a few stores. */
#define STORE_LITERAL(z, zLit) \
  PutBytes((z), (z) + TEXT_LEN(zLit), (zLit), TEXT_LEN(zLit))

/* PutBytes of a string literal zLit, whole. */
#define PUT_LITERAL(z, zEnd, zLit) PutBytes((z), (zEnd), (zLit), TEXT_LEN(zLit))

/* Digits of the largest 32-bit unsigned value, 4294967295. */
#define UINT_DIGITS_MAX 10

/* The powers of ten a 32-bit unsigned value can reach: a value of n
** digits is at least aPowerOfTen[n - 1]. */
static const uint32_t aPowerOfTen[UINT_DIGITS_MAX] = {
    1u,      10u,      100u,      1000u,      10000u,
    100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

/* The two digits of every number from 0 to 99: "00" to "99". */
static const char aDigitPair[2 * 100 + 1] =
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
static constexpr tDigitTriples aDigitTriple = MakeDigitTriples();

/* Writes the three digits of u (below 1000), zero-filled, at z, whose
** room takes them; returns the byte after them. */
static inline char *PutTriple(char *z, uint32_t u) {
  BRIVANTO_INVARIANT(u < 1000);
  uint32_t iText = aDigitTriple.a[u];
  z[0] = (char)iText;
  z[1] = (char)(iText >> 8);
  z[2] = (char)(iText >> 16);
  return z + 3;
}

/* Writes u (below 1000) in decimal at z, whose room takes three digits,
** and returns the byte after it: the triple's digits shifted down past the
** leading zeros (by 0, 8 or 16 bits, from the count the table holds), three
** bytes stored always; the bytes past a shorter number are the next
** field's. */
static inline char *PutBelow1000(char *z, uint32_t u) {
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
** comparisons. */
static inline int DigitCount(uint32_t u) {
  if (u < 100) return u < 10 ? 1 : 2;
  if (u < 10000) return u < 1000 ? 3 : 4;
  if (u < 1000000) return u < 100000 ? 5 : 6;
  int nDigit = 7;
  while (nDigit < UINT_DIGITS_MAX && u >= aPowerOfTen[nDigit]) nDigit++;
  return nDigit;
}

/* Writes the two digits of u (below 100) at z, whose room takes them;
** returns the byte after them. */
static inline char *PutPair(char *z, uint32_t u) {
  BRIVANTO_INVARIANT(u < 100);
  z[0] = aDigitPair[2 * u];
  z[1] = aDigitPair[2 * u + 1];
  return z + 2;
}

/* Writes the minutes of iHundredths hundredths (0 to 6400, as
** MinutesHundredths gives them) at z, whose room takes MINUTES_SHORT_MAX
** bytes: whole minutes with no leading zero, ".", two decimals, as
** "%0.2f" has them. The one writer of the minutes' short text, for
** PutPosition and PutMinutes alike; returns the byte after it. Minutes
** below 10 have one whole digit, the second of their pair: its place and
** the length are computed, not branched on, and the byte after a single
** digit, stored too, is the point's. */
static inline char *PutShortMinutes(char *z, int32_t iHundredths) {
  BRIVANTO_INVARIANT(iHundredths >= 0 && iHundredths <= 6400);
  uint32_t iWhole = (uint32_t)iHundredths / 100;
  uint32_t nWhole = 1 + (uint32_t)(iWhole >= 10);
  z[0] = aDigitPair[2 * iWhole + 2 - nWhole];
  z[1] = aDigitPair[2 * iWhole + 1];
  z += nWhole;
  *z++ = '.';
  return PutPair(z, (uint32_t)iHundredths % 100);
}

/* Writes u in decimal at z, whose room the caller has proved takes its
** digits (at most UINT_DIGITS_MAX); returns the byte after it. */
static inline char *PutUint(char *z, uint32_t u) {
  int n = DigitCount(u);
  char *zDigit = z + n;
  /* Two at a time from the last back, then the first one or two. */
  while (u >= 100) {
    zDigit -= 2;
    PutPair(zDigit, u % 100);
    u /= 100;
  }
  if (u >= 10) {
    PutPair(zDigit - 2, u);
  } else {
    zDigit[-1] = (char)('0' + u);
  }
  return z + n;
}

/* Writes u in decimal at z, whose room the caller has proved takes
** UINT_DIGITS_MAX bytes, and returns the byte after it: the waypoint
** numbers and the short way's degrees. Below a million from one or two
** digit triples, from there on PutUint's way. The first
** triple's stores may pass the number by up to two bytes, which the next
** field's overwrite, so a room cut to the number itself (PutDigits') takes
** PutUint, which stores its digits alone. */
static inline char *PutNumber(char *z, uint32_t u) {
  if (u < 1000) return PutBelow1000(z, u);
  if (u >= 1000000) return PutUint(z, u);
  uint32_t iHigh = u / 1000;
  z = PutBelow1000(z, iHigh);
  return PutTriple(z, u - 1000 * iHigh);
}

/* Writes u in decimal at z, zero-filled to at least nMin digits (at most
** UINT_DIGITS_MAX), never past zEnd, where the number is cut; returns the
** byte after it. Out of line: only the long ways call it. */
static __attribute__((noinline)) char *PutDigits(char *z, const char *zEnd,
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
  return PutUint(z, u);
}

/* Returns the magnitude of iValue, INT32_MIN included. */
static uint32_t Magnitude(int32_t iValue) {
  return iValue < 0 ? 0u - (uint32_t)iValue : (uint32_t)iValue;
}

/* Writes iValue as "%d" at z, never past zEnd; returns the byte after
** it. */
static char *PutInt(char *z, const char *zEnd, int32_t iValue) {
  if (iValue < 0) z = PUT_LITERAL(z, zEnd, "-");
  return PutDigits(z, zEnd, Magnitude(iValue), 1);
}

/* Length of an altitude field below a million feet, "+045000.00". */
#define ALTITUDE_FIELD_SHORT TEXT_LEN("+045000.00")

/* Writes the altitude field of the double whose bits are iAltBits, as
** "%0+7d.00" formats it, at z:
** always a sign, zero-filled to seven characters with the sign, wider
** numbers not cut; never past zEnd. Returns the byte after it. */
static char *PutAltitude(char *z, const char *zEnd, uint64_t iAltBits) {
  int32_t iAlt = TruncBits(iAltBits);
  uint32_t u = Magnitude(iAlt);
  if (u < 1000000 && zEnd - z >= ALTITUDE_FIELD_SHORT) {
    /* Six digits exactly, as every altitude below a million feet has; the
    ** sign computed from iAlt's, '+' and '-' two apart. */
    *z++ = (char)('+' + 2 * (int)(iAlt < 0));
    uint32_t iHigh = u / 1000;
    z = PutTriple(z, iHigh);
    z = PutTriple(z, u - 1000 * iHigh);
    z[0] = '.';
    z[1] = '0';
    z[2] = '0';
    return z + 3;
  }
  z = iAlt < 0 ? PUT_LITERAL(z, zEnd, "-") : PUT_LITERAL(z, zEnd, "+");
  z = PutDigits(z, zEnd, u, 6);
  return PUT_LITERAL(z, zEnd, ".00");
}

/* Makes *OutFile an empty buffer for the open file hFile. */
void PlanOutInit(tPlanOut *OutFile, tPlanFile hFile) {
  OutFile->hFile = hFile;
  OutFile->isFailed = 0;
  OutFile->nUsed = 0;
}

/* Hands what *OutFile holds to its file; returns 1 when every write of
** the buffer's life took all its bytes, else 0. The file stays open. */
int32_t PlanOutFlush(tPlanOut *OutFile) {
  BRIVANTO_INVARIANT(OutFile->nUsed >= 0 &&
                     OutFile->nUsed < PLAN_BUFFER_SIZE);
  if (OutFile->nUsed > 0 && !OutFile->isFailed &&
      !PlanFileWrite(OutFile->hFile, OutFile->aBuf, OutFile->nUsed)) {
    OutFile->isFailed = 1;
  }
  OutFile->nUsed = 0;
  return !OutFile->isFailed;
}

/* Hands the first PLAN_BUFFER_SIZE bytes of OutFile's buffer, which holds
** that many or more, to the file (unless a write failed before) and moves
** the bytes after them, the end of the line that spilled past them, to
** the front. */
static __attribute__((noinline)) void PlanOutSpill(tPlanOut *OutFile) {
  int32_t nSpill = OutFile->nUsed - PLAN_BUFFER_SIZE;
  BRIVANTO_INVARIANT(nSpill >= 0 && nSpill < PLAN_LINE_SIZE);
  if (!OutFile->isFailed &&
      !PlanFileWrite(OutFile->hFile, OutFile->aBuf, PLAN_BUFFER_SIZE)) {
    OutFile->isFailed = 1;
  }
  /* The module's own loop: the DLL imports no memmove, and its build
  ** turns no loop into one (-fno-tree-loop-distribute-patterns). */
  char *pFrom = OutFile->aBuf + PLAN_BUFFER_SIZE;
  for (int32_t i = 0; i < nSpill; i++) OutFile->aBuf[i] = pFrom[i];
  OutFile->nUsed = nSpill;
}

/* Returns the place of the next line in OutFile's buffer, at the end of
** the bytes it holds; nRoom, the room the line asks, is at most
** PLAN_LINE_SIZE, and the buffer holds fewer than PLAN_BUFFER_SIZE bytes
** between lines, so the room ends inside aBuf. */
static char *PlanOutPrep(tPlanOut *OutFile, int nRoom) {
  BRIVANTO_INVARIANT(nRoom <= PLAN_LINE_SIZE && OutFile->nUsed >= 0 &&
                     OutFile->nUsed < PLAN_BUFFER_SIZE);
  return OutFile->aBuf + OutFile->nUsed;
}

/* Adds the line that ends at z, put at PlanOutPrep's place, to OutFile's
** buffer, and spills the buffer to the file once it holds
** PLAN_BUFFER_SIZE bytes or more. */
static void PlanOutAdd(tPlanOut *OutFile, const char *z) {
  BRIVANTO_INVARIANT(z >= OutFile->aBuf + OutFile->nUsed &&
                     z <= OutFile->aBuf + OutFile->nUsed + PLAN_LINE_SIZE);
  OutFile->nUsed = (int32_t)(z - OutFile->aBuf);
  if (OutFile->nUsed >= PLAN_BUFFER_SIZE) PlanOutSpill(OutFile);
}

/* Writes dMinutes at z as "%0.2f" writes it in the C locale, never past
** zEnd (the text is cut there); returns the byte after it. The long way
** of a position, kept out of PutPosition, which is flattened. */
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
  if (zEnd - z >= MINUTES_SHORT_MAX) return PutShortMinutes(z, n);
  char sShort[MINUTES_SHORT_MAX];
  const char *zShortEnd = PutShortMinutes(sShort, n);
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

/* Longest position text whose minutes are below 64: the letter, the
** degrees, "* ", the minutes' short text and "'". */
#define POSITION_SHORT_MAX                                                  \
  (TEXT_LEN("N") + UINT_DIGITS_MAX + TEXT_LEN("* ") + MINUTES_SHORT_MAX +   \
   TEXT_LEN("'"))
static_assert(POSITION_SHORT_MAX <= POSITION_TEXT_MAX,
              "a position with short minutes is never cut");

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
** its bits, with no division. Why that is the same:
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

/* The hemisphere letters, [isLat][isNeg]: east and west, north and south. */
static const char aHemisphere[2][2] = {{'E', 'W'}, {'N', 'S'}};

/* The factor that makes a position's value its magnitude, [isNeg]. */
static const double aSignFactor[2] = {1.0, -1.0};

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
** hundredths of its minutes as the chain of doubles in PutPosition gives
** them, or -1 where its fraction is too near a tie to say; 32-bit
** arithmetic but for one product. Why that is the chain's result:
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
** The chain's sixty-fold minutes s = 60 (100 f rounded) rounded lie within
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

/* Writes the short position text, the letter cHemi, the degrees iDeg, "* ",
** the minutes of iHundredths hundredths (0 to 6400) and "'", at z, whose
** room takes POSITION_SHORT_MAX bytes; returns the byte after it. */
static inline char *PutShortPosition(char *z, char cHemi, uint32_t iDeg,
                                     int32_t iHundredths) {
  *z++ = cHemi;
  z = PutNumber(z, iDeg);
  z = STORE_LITERAL(z, "* ");
  z = PutShortMinutes(z, iHundredths);
  *z++ = '\'';
  return z;
}

/* Writes the position text of dCurValue (isLat as for PutPosition) at z,
** never past zEnd, which is at most POSITION_TEXT_MAX bytes on, by the
** chain of doubles the text is defined by: the way of every value
** PutPosition does not take from its bits (near 0, past 2^21 degrees, not
** finite, near a tie, or a room too short). Returns the byte after it.
** Flattened: the helpers it calls in this file (SixtyFoldHundredths among
** them) are inlined into it, but for the long way's PutMinutes and
** PutDigits. */
static __attribute__((noinline, flatten)) char *PutPositionChain(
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
  int32_t iDeg = TruncToInt32(dCurValue);
  /* Every step's result is a double, rounded as SSE rounds it. */
  tStepDouble dHundredFold = 100.0 * (dCurValue - iDeg);
  tStepDouble dSixtyFold = 60.0 * dHundredFold;
  /* The minutes' "%0.2f" comes from their hundredths (SixtyFoldHundredths,
  ** those of dSixtyFold / 100.0) or PutMinutes, which neither the locale
  ** nor the rounding mode can change. A position's degrees are never
  ** negative: the sign went into the letter, and NaN truncates to 0. */
  BRIVANTO_INVARIANT(iDeg >= 0);
  int32_t iHundredths = SixtyFoldHundredths(dSixtyFold);
  if (iHundredths >= 0 && zEnd - z >= POSITION_SHORT_MAX) {
    /* Minutes below 64, the short way: the whole text fits the room. */
    return PutShortPosition(z, cHemi, (uint32_t)iDeg, iHundredths);
  }
  /* The minutes of values far out of range are long, and cut at zEnd. */
  tStepDouble dMinutes = dSixtyFold / 100.0;
  z = PutBytes(z, zEnd, &cHemi, 1);
  z = PutInt(z, zEnd, iDeg);
  z = PUT_LITERAL(z, zEnd, "* ");
  z = PutMinutes(z, zEnd, dMinutes);
  return PUT_LITERAL(z, zEnd, "'");
}

/* Writes the position text of the double whose bits are iCurBits (a
** latitude if isLat is nonzero, else a longitude) at z, "%s%d* %0.2f'" as
** DeciToMin has it: at most
** POSITION_TEXT_MAX bytes, cut there as snprintf would cut it, and never
** past zEnd. Returns the byte after it. Magnitudes from 2^-11 up to below
** 2^21 (every position on the globe but those within 2^-11 degrees of 0)
** take their text from their bits (BitsHundredths) in 32-bit arithmetic,
** with no x87 and no call, but near a tie; the rest take
** PutPositionChain. Inlined into the waypoint line's PutPlace, so that
** its two positions take no call but the chain's; PutPosition is the
** same for other callers. */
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
      return PutShortPosition(z, aHemisphere[isLat != 0][iHigh >> 31],
                              iBitsDeg, iBitsHundredths);
    }
  }
  double dCurValue;
  memcpy(&dCurValue, &iCurBits, sizeof(dCurValue));
  return PutPositionChain(z, zEnd, dCurValue, isLat);
}

/* Writes the position text of the double whose bits are iCurBits, as
** PutPositionText does; returns the byte after it. */
char *PutPosition(char *z, const char *zEnd, uint64_t iCurBits, int isLat) {
  return PutPositionText(z, zEnd, iCurBits, isLat);
}

/* Returns the bits of the double at byte nOffset of *Rec, read as bytes:
** the packed record's doubles lie at any alignment, and no x87 load
** touches them. */
static inline uint64_t RecBits(const tPlanRec *Rec, size_t nOffset) {
  uint64_t iBits;
  memcpy(&iBits, (const unsigned char *)Rec + nOffset, sizeof(iBits));
  return iBits;
}

/* Writes the place fields of *Rec at z: its latitude and longitude texts
** and its altitude field, ", " between them ("%s, %s, %0+7d.00"), never
** past zEnd; returns the byte after them, at most PLACE_FIELDS_MAX bytes
** on. */
static char *PutPlace(char *z, const char *zEnd, const tPlanRec *Rec) {
  z = PutPositionText(z, zEnd, RecBits(Rec, offsetof(tPlanRec, lat)), 1);
  z = PUT_LITERAL(z, zEnd, ", ");
  z = PutPositionText(z, zEnd, RecBits(Rec, offsetof(tPlanRec, lon)), 0);
  z = PUT_LITERAL(z, zEnd, ", ");
  return PutAltitude(z, zEnd, RecBits(Rec, offsetof(tPlanRec, alt)));
}

/* Item kinds of the type-letter table, 0 to NAV_KIND_COUNT - 1: every
** listed kind is below it (ListedKindsAreDistinct). */
#define NAV_KIND_COUNT 25

/* The type letters of one item kind, and whether its line is commented
** out. */
typedef struct tNavKind {
  char aLetter[NAV_LETTER_MAX + 1]; /* one or two letters, NUL-padded */
  uint8_t isComment;                /* 1 for a kind without letters ("U") */
} tNavKind;

/* A kind the host names, and its type letters. */
typedef struct tListedKind {
  int32_t iCode;                    /* the host's code of the kind */
  char aLetter[NAV_LETTER_MAX + 1]; /* its one or two letters, NUL-padded */
} tListedKind;

/* The kinds the host names, by their names, with their type letters. */
static constexpr tListedKind aListedKind[] = {
    {ID_NDB, "N"},     {ID_VOR, "V"},   {ID_AIRPORT, "A"}, {ID_GPS, "I"},
    {ID_TOC, "I"},     {ID_BOD, "I"},   {ID_JROUTE, "JA"}, {ID_VAWY, "VA"},
    {SID_VOR, "V"},    {SID_NDB, "N"},  {SID_FIX, "I"},    {STAR_VOR, "V"},
    {STAR_NDB, "N"},   {STAR_FIX, "I"},
};

/* Number of the kinds the host names. */
#define LISTED_KIND_COUNT ((int)(sizeof(aListedKind) / sizeof(aListedKind[0])))

/* Returns 1 when every named kind's code lies in the table and no two
** share one, else 0. */
static constexpr int ListedKindsAreDistinct(void) {
  for (int i = 0; i < LISTED_KIND_COUNT; i++) {
    int32_t iCode = aListedKind[i].iCode;
    if (iCode < 0 || iCode >= NAV_KIND_COUNT) return 0;
    for (int j = 0; j < i; j++) {
      if (aListedKind[j].iCode == iCode) return 0;
    }
  }
  return 1;
}
static_assert(ListedKindsAreDistinct(),
              "every named kind has a code of its own inside the table");

/* The type letters of every kind 0 to NAV_KIND_COUNT - 1, at the index
** of its code. */
typedef struct tNavKinds {
  tNavKind a[NAV_KIND_COUNT]; /* the entry of kind k, at a[k] */
} tNavKinds;

/* Returns the table of type letters: every entry "U", commented out, then
** each kind of aListedKind set at its code, so no letter can sit at
** another kind's place (PlanWriter.TypeLetterOfEveryKind holds the codes
** as the host gives them). */
static constexpr tNavKinds MakeNavKinds(void) {
  tNavKinds t{};
  for (int32_t k = 0; k < NAV_KIND_COUNT; k++) {
    t.a[k].aLetter[0] = 'U';
    t.a[k].isComment = 1;
  }
  for (int i = 0; i < LISTED_KIND_COUNT; i++) {
    tNavKind *pKind = &t.a[aListedKind[i].iCode];
    pKind->aLetter[0] = aListedKind[i].aLetter[0];
    pKind->aLetter[1] = aListedKind[i].aLetter[1];
    pKind->isComment = 0;
  }
  return t;
}

/* The type letters of the kinds 0 to NAV_KIND_COUNT - 1, made by the
** compiler; every kind not listed, and (through NavKind) every value
** outside the table, is "U", commented out. */
static constexpr tNavKinds aNavKind = MakeNavKinds();

/* Returns the table entry of an item kind: that of kind 0 ("U", commented
** out) for any navtype outside the table, by an unsigned range check whose
** outcome masks the index, not a branch. */
static inline const tNavKind *NavKind(int32_t navtype) {
  uint32_t iKind = (uint32_t)navtype;
  iKind &= 0u - (uint32_t)(iKind < NAV_KIND_COUNT);
  return &aNavKind.a[iKind];
}

/* Fetches plan item iIndex into *Rec, which is cleared first so that fields
** the host leaves alone hold zeros rather than stack contents. */
static void FetchItem(tPlanRec *Rec, int32_t iIndex) {
  unsigned char *pByte = (unsigned char *)Rec;
  for (size_t i = 0; i < sizeof(*Rec); i++) pByte[i] = 0;
  PlanGetItem(Rec, iIndex);
}

/* Fetches plan item iIndex into *Rec for its waypoint line, which reads
** the kind, position, altitude and Id alone: those fields are cleared
** first, so that any the host leaves alone hold zeros rather than stack
** contents. */
static void FetchWayPoint(tPlanRec *Rec, int32_t iIndex) {
  Rec->navtype = 0;
  Rec->lat = 0.0;
  Rec->lon = 0.0;
  Rec->alt = 0.0;
  for (int i = 0; i < PLAN_ID_WIDTH; i++) Rec->Id[i] = 0;
  PlanGetItem(Rec, iIndex);
}

/* Fetches plan item iIndex and returns the bits of its altitude, those of
** 0.0 when the host leaves the field alone: the pass for the highest
** altitude reads no other field, so it clears no other. */
static uint64_t FetchAltitudeBits(int32_t iIndex) {
  tPlanRec Rec;
  Rec.alt = 0.0;
  PlanGetItem(&Rec, iIndex);
  return RecBits(&Rec, offsetof(tPlanRec, alt));
}

/* Longest head of a waypoint line, all before its place fields: the
** comment prefix, "waypoint.", the number (a sign and UINT_DIGITS_MAX
** digits), "=", the Id to its field's width, ", ", the type letters and
** ", ". */
#define WAYPOINT_HEAD_MAX                                                   \
  (TEXT_LEN(";") + TEXT_LEN("waypoint.") + TEXT_LEN("-") + UINT_DIGITS_MAX + \
   TEXT_LEN("=") + PLAN_ID_WIDTH + TEXT_LEN(", ") + NAV_LETTER_MAX +         \
   TEXT_LEN(", "))

/* The tail of a waypoint line, after its place fields: "," and the line
** end. */
#define WAYPOINT_TAIL_SIZE TEXT_LEN("," PLAN_LINE_END)

static_assert(WAYPOINT_HEAD_MAX + PLACE_FIELDS_MAX + WAYPOINT_TAIL_SIZE <=
                  WAYPOINT_LINE_SIZE,
              "a waypoint line's room takes its widest head, place fields "
              "and tail");

/* Returns the length of the Id whose PLAN_ID_WIDTH (6) bytes are at pId:
** the place of its first zero byte, or 6. Found in two words, not byte
** by byte: in each, (w - 0x01..01) & ~w & 0x80..80 marks the first zero
** byte exactly (a byte above it may be marked too), and the second word,
** the last two bytes and two of zeros, always has one. */
static inline int IdLength(const unsigned char *pId) {
  static_assert(PLAN_ID_WIDTH == 6, "an Id is a word and a half");
  uint32_t iLow = (uint32_t)pId[0] | (uint32_t)pId[1] << 8 |
                  (uint32_t)pId[2] << 16 | (uint32_t)pId[3] << 24;
  uint32_t iHigh = (uint32_t)pId[4] | (uint32_t)pId[5] << 8;
  uint32_t iLowZero = (iLow - 0x01010101u) & ~iLow & 0x80808080u;
  uint32_t iHighZero = (iHigh - 0x01010101u) & ~iHigh & 0x80808080u;
  /* The first word's marks if it has any, else the second's: picked by a
  ** mask, not a branch. */
  uint32_t isInLow = (uint32_t)(iLowZero != 0);
  uint32_t iPick = 0u - isInLow;
  uint32_t iZero = (iLowZero & iPick) | (iHighZero & ~iPick);
  return (int)((uint32_t)__builtin_ctz(iZero) / 8 + 4 * (1 - isInLow));
}

/* Writes the waypoint line of *Rec numbered iNumber, after the comment
** prefix zComment ("" or ";"), with the type letters zNavType (one or
** two). */
void PrintWayPoint(tPlanOut *OutFile, const tPlanRec *Rec, int32_t iNumber,
                   const char *zComment, const char *zNavType) {
  /* "%swaypoint.%d=%.*s, %s, %s, %s, %0+7d.00," and the line end. */
  char *z = PlanOutPrep(OutFile, WAYPOINT_LINE_SIZE);
  const char *zEnd = z + WAYPOINT_LINE_SIZE;
  /* The head takes at most WAYPOINT_HEAD_MAX bytes of the room, which
  ** leaves the place fields theirs and the tail its own (static_asserted
  ** above), so its fields are stored whole, each at most its widest. The
  ** prefix, the minus sign, the Id and the letters are stored at their
  ** widest and z moves on by their computed lengths, not by branches:
  ** what a shorter field leaves stored past it, the next field's bytes
  ** overwrite. */
  const char *zHead = z;
  z[0] = zComment[0];
  z += zComment[0] != 0;
  z = STORE_LITERAL(z, "waypoint.");
  z[0] = '-';
  z += iNumber < 0;
  z = PutNumber(z, Magnitude(iNumber));
  *z++ = '=';
  /* The Id to its first NUL or its field's width, whichever comes first. */
  const unsigned char *pId = (const unsigned char *)Rec + offsetof(tPlanRec, Id);
#pragma GCC unroll 8
  for (int i = 0; i < PLAN_ID_WIDTH; i++) z[i] = (char)pId[i];
  z = STORE_LITERAL(z + IdLength(pId), ", ");
  z[0] = zNavType[0];
  z[1] = zNavType[1];
  z += 1 + (zNavType[1] != 0);
  z = STORE_LITERAL(z, ", ");
  BRIVANTO_INVARIANT(z - zHead <= WAYPOINT_HEAD_MAX);
  /* The place fields stop short of the tail's room, so the tail fits. */
  z = PutPlace(z, zEnd - WAYPOINT_TAIL_SIZE, Rec);
  z = STORE_LITERAL(z, "," PLAN_LINE_END);
  PlanOutAdd(OutFile, z);
}

/* Writes one waypoint line per item of the host's current plan. */
void PrintWayPoints(tPlanOut *OutFile) {
  tPlanRec Rec;
  int32_t iTotal = PlanGetCount();
  int32_t iIgnore = 0;
  for (int32_t iCur = 0; iCur < iTotal; iCur++) {
    FetchWayPoint(&Rec, iCur);
    const tNavKind *pKind = NavKind(Rec.navtype);
    iIgnore += pKind->isComment;
    /* ";" for a commented line, else its NUL, "". */
    const char *zComment = ";" + (1 - pKind->isComment);
    /* iCur >= 0 and 0 <= iIgnore <= iCur + 1, so the number cannot
    ** overflow. */
    BRIVANTO_INVARIANT(iIgnore >= 0 && iIgnore <= iCur + 1);
    PrintWayPoint(OutFile, &Rec, iCur - iIgnore, zComment, pKind->aLetter);
  }
}

/* Writes the section line zKey, zValue (at most nValue bytes of it) and
** the line end ("%s%.*s\n") into OutFile. */
static void PrintKeyLine(tPlanOut *OutFile, const char *zKey,
                         const char *zValue, int nValue) {
  char *z = PlanOutPrep(OutFile, SECTION_LINE_SIZE);
  const char *zEnd = z + SECTION_LINE_SIZE;
  z = PutText(z, zEnd, zKey, SECTION_KEY_MAX);
  z = PutText(z, zEnd, zValue, nValue);
  z = PUT_LITERAL(z, zEnd, PLAN_LINE_END);
  PlanOutAdd(OutFile, z);
}

/* Writes the section line zKey, the departure's Id, zSep, the
** destination's Id and the line end into OutFile: the title and
** description lines. */
static void PrintIdsLine(tPlanOut *OutFile, const char *zKey,
                         const char *zSep, const tPlanRec *DeptRec,
                         const tPlanRec *DestRec) {
  char *z = PlanOutPrep(OutFile, SECTION_LINE_SIZE);
  const char *zEnd = z + SECTION_LINE_SIZE;
  z = PutText(z, zEnd, zKey, SECTION_KEY_MAX);
  z = PutText(z, zEnd, DeptRec->Id, PLAN_ID_WIDTH);
  z = PutText(z, zEnd, zSep, TEXT_LEN(" to "));
  z = PutText(z, zEnd, DestRec->Id, PLAN_ID_WIDTH);
  z = PUT_LITERAL(z, zEnd, PLAN_LINE_END);
  PlanOutAdd(OutFile, z);
}

/* Writes the section line zKey, the Id, position texts and altitude field
** of *Rec and the line end ("%s%.*s, %s, %s, %0+7d.00\n") into OutFile:
** the departure_id and destination_id lines. */
static void PrintPlaceLine(tPlanOut *OutFile, const char *zKey,
                           const tPlanRec *Rec) {
  char *z = PlanOutPrep(OutFile, SECTION_LINE_SIZE);
  const char *zEnd = z + SECTION_LINE_SIZE;
  z = PutText(z, zEnd, zKey, SECTION_KEY_MAX);
  z = PutText(z, zEnd, Rec->Id, PLAN_ID_WIDTH);
  z = PUT_LITERAL(z, zEnd, ", ");
  z = PutPlace(z, zEnd, Rec);
  z = PUT_LITERAL(z, zEnd, PLAN_LINE_END);
  PlanOutAdd(OutFile, z);
}

/* Writes the whole plan file for the host's current plan into OutFile. */
void ProcessFlightPlan(tPlanOut *OutFile) {
  tPlanRec DeptRec;
  tPlanRec DestRec;

  int32_t j = PlanGetCount();
  FetchItem(&DeptRec, 0);
  /* The last item. ExportPlan refused a count below 1, but a host's count
  ** may drop since: at 1 or less the destination is item 0, as in a
  ** one-item plan, so no index below 0 is asked. */
  FetchItem(&DestRec, j > 1 ? j - 1 : 0);

  /* The highest altitude above 0, by the bits: the highest so far is +0 or
  ** more (not a NaN), so an altitude is above it exactly when its bits are
  ** at most those of +infinity (no sign, no NaN) and above its bits. */
  uint64_t iCruiseBits = 0;
  for (int32_t i = 0; i < j; i++) {
    uint64_t iAltBits = FetchAltitudeBits(i);
    if (iAltBits <= UINT64_C(0x7FF0000000000000) && iAltBits > iCruiseBits) {
      iCruiseBits = iAltBits;
    }
  }
  double dCruiseAlt;
  memcpy(&dCruiseAlt, &iCruiseBits, sizeof(dCruiseAlt));

  const char *sFlightType;
  const char *sRouteType;
  if (dCruiseAlt < IFR_DECIDING_ALT) {
    sFlightType = "VFR";
    sRouteType = "2";
  } else {
    sFlightType = "IFR";
    sRouteType = "3";
  }

  char sAlt[INT_TEXT_MAX];
  int nAlt = (int)(PutInt(sAlt, sAlt + INT_TEXT_MAX, TruncBits(iCruiseBits)) -
                   sAlt);
  PrintKeyLine(OutFile, "[flightplan]", "", 0);
  PrintIdsLine(OutFile, "title=", " to ", &DeptRec, &DestRec);
  PrintIdsLine(OutFile, "description=", ", ", &DeptRec, &DestRec);
  PrintKeyLine(OutFile, "type=", sFlightType, TEXT_LEN("VFR"));
  PrintKeyLine(OutFile, "routetype=", sRouteType, TEXT_LEN("2"));
  PrintKeyLine(OutFile, "cruising_altitude=", sAlt, nAlt);
  PrintPlaceLine(OutFile, "departure_id=", &DeptRec);
  PrintKeyLine(OutFile, "departure_name=", DeptRec.Name, PLAN_NAME_WIDTH);
  PrintPlaceLine(OutFile, "destination_id=", &DestRec);
  PrintKeyLine(OutFile, "destination_name=", DestRec.Name, PLAN_NAME_WIDTH);
  PrintKeyLine(OutFile, "alternate_name=", "", 0);

  PrintWayPoints(OutFile);

  char *z = PlanOutPrep(OutFile, SECTION_LINE_SIZE);
  const char *zEnd = z + SECTION_LINE_SIZE;
  z = PUT_LITERAL(z, zEnd, ";created using ** ");
  z = PUT_LITERAL(z, zEnd, MODULE_BANNER);
  z = PUT_LITERAL(z, zEnd, " ** ");
  z = PUT_LITERAL(z, zEnd, MODULE_ATTRIBUTION);
  z = PUT_LITERAL(z, zEnd, PLAN_LINE_END);
  PlanOutAdd(OutFile, z);
}
