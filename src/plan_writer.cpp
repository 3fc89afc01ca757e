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
*/
#include <math.h>
#include <string.h>

#include "brivanto_int.h"

/* Module banner of the closing comment line. */
#define MODULE_BANNER "brivanto v" BRIVANTO_VERSION_TEXT

/* Attribution text that ends the closing comment line. */
#define MODULE_ATTRIBUTION "FS2000 flight plan export"

/* Returns dValue truncated toward zero, saturated to the 32-bit range, with
** NaN taken as 0. */
int32_t TruncToInt32(double dValue) {
  if (isnan(dValue)) return 0;
  if (dValue >= 2147483647.0) return INT32_MAX;
  if (dValue <= -2147483648.0) return INT32_MIN;
  return (int32_t)dValue;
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
** PutPosition and PutMinutes alike; returns the byte after it. */
static inline char *PutShortMinutes(char *z, int32_t iHundredths) {
  BRIVANTO_INVARIANT(iHundredths >= 0 && iHundredths <= 6400);
  uint32_t iWhole = (uint32_t)iHundredths / 100;
  if (iWhole >= 10) {
    z = PutPair(z, iWhole);
  } else {
    *z++ = (char)('0' + iWhole);
  }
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

/* Writes u in decimal at z, zero-filled to at least nMin digits (at most
** UINT_DIGITS_MAX), never past zEnd, where the number is cut; returns the
** byte after it. */
static char *PutDigits(char *z, const char *zEnd, uint32_t u, int nMin) {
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

/* Writes the altitude field of dAlt, as "%0+7d.00" formats it, at z:
** always a sign, zero-filled to seven characters with the sign, wider
** numbers not cut; never past zEnd. Returns the byte after it. */
static char *PutAltitude(char *z, const char *zEnd, double dAlt) {
  int32_t iAlt = TruncToInt32(dAlt);
  uint32_t u = Magnitude(iAlt);
  if (u < 1000000 && zEnd - z >= ALTITUDE_FIELD_SHORT) {
    /* Six digits exactly, as every altitude below a million feet has. */
    *z++ = iAlt < 0 ? '-' : '+';
    z = PutPair(z, u / 10000);
    z = PutPair(z, u / 100 % 100);
    z = PutPair(z, u % 100);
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
** zEnd (the text is cut there); returns the byte after it. */
char *PutMinutes(char *z, const char *zEnd, double dMinutes) {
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

/* Writes the position text of dCurValue (a latitude if isLat is nonzero,
** else a longitude) at z, "%s%d* %0.2f'" as DeciToMin has it: at most
** POSITION_TEXT_MAX bytes, cut there as snprintf would cut it, and never
** past zEnd. Returns the byte after it. */
char *PutPosition(char *z, const char *zEnd, double dCurValue, int isLat) {
  char cHemi;
  if (zEnd - z > POSITION_TEXT_MAX) zEnd = z + POSITION_TEXT_MAX;
  if (dCurValue < 0) {
    cHemi = isLat ? 'S' : 'W';
    dCurValue = dCurValue * -1.0;
  } else {
    cHemi = isLat ? 'N' : 'E';
    /* Negative zero becomes zero, so its minutes are not written "-0.00". */
    dCurValue = dCurValue + 0.0;
  }
  int32_t iDeg = TruncToInt32(dCurValue);
  /* Every step's result is a double, rounded as SSE rounds it. */
  tStepDouble dNewValue = 100.0 * (dCurValue - iDeg);
  tStepDouble dSixtyFold = 60.0 * dNewValue;
  dNewValue = dSixtyFold / 100.0;
  /* The minutes' "%0.2f" comes from their hundredths (MinutesHundredths)
  ** or PutMinutes, which neither the locale nor the rounding mode can
  ** change. A position's degrees are never negative: the sign went into
  ** the letter, and NaN truncates to 0. */
  BRIVANTO_INVARIANT(iDeg >= 0);
  int32_t iHundredths = MinutesHundredths(dNewValue);
  if (iHundredths >= 0 && zEnd - z >= POSITION_SHORT_MAX) {
    /* Minutes below 64, the short way: the whole text fits the room. */
    *z++ = cHemi;
    z = PutUint(z, (uint32_t)iDeg);
    z = STORE_LITERAL(z, "* ");
    z = PutShortMinutes(z, iHundredths);
    *z++ = '\'';
    return z;
  }
  /* The minutes of values far out of range are long, and cut at zEnd. */
  z = PutBytes(z, zEnd, &cHemi, 1);
  z = PutInt(z, zEnd, iDeg);
  z = PUT_LITERAL(z, zEnd, "* ");
  z = PutMinutes(z, zEnd, dNewValue);
  return PUT_LITERAL(z, zEnd, "'");
}

/* Writes the place fields of *Rec at z: its latitude and longitude texts
** and its altitude field, ", " between them ("%s, %s, %0+7d.00"), never
** past zEnd; returns the byte after them, at most PLACE_FIELDS_MAX bytes
** on. */
static char *PutPlace(char *z, const char *zEnd, const tPlanRec *Rec) {
  z = PutPosition(z, zEnd, Rec->lat, 1);
  z = PUT_LITERAL(z, zEnd, ", ");
  z = PutPosition(z, zEnd, Rec->lon, 0);
  z = PUT_LITERAL(z, zEnd, ", ");
  return PutAltitude(z, zEnd, Rec->alt);
}

/* Returns the type letters of an item kind, or NULL for a kind without
** one, which is written commented out with "U". */
static const char *NavTypeLetter(int32_t navtype) {
  switch (navtype) {
    case ID_NDB: case SID_NDB: case STAR_NDB:
      return "N";
    case ID_VOR: case SID_VOR: case STAR_VOR:
      return "V";
    case ID_AIRPORT:
      return "A";
    case ID_GPS: case ID_TOC: case ID_BOD: case SID_FIX: case STAR_FIX:
      return "I";
    case ID_JROUTE:
      return "JA";
    case ID_VAWY:
      return "VA";
    default:
      return NULL;
  }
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

/* Fetches plan item iIndex and returns its altitude, 0 when the host
** leaves the field alone: the pass for the highest altitude reads no other
** field, so it clears no other. */
static double FetchAltitude(int32_t iIndex) {
  tPlanRec Rec;
  Rec.alt = 0.0;
  PlanGetItem(&Rec, iIndex);
  return Rec.alt;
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

/* Writes the waypoint line of *Rec numbered iNumber, after the comment
** prefix zComment ("" or ";"), with the type letters zNavType. */
void PrintWayPoint(tPlanOut *OutFile, const tPlanRec *Rec, int32_t iNumber,
                   const char *zComment, const char *zNavType) {
  /* "%swaypoint.%d=%.*s, %s, %s, %s, %0+7d.00," and the line end. */
  char *z = PlanOutPrep(OutFile, WAYPOINT_LINE_SIZE);
  const char *zEnd = z + WAYPOINT_LINE_SIZE;
  /* The head takes at most WAYPOINT_HEAD_MAX bytes of the room, which
  ** leaves the place fields theirs and the tail its own (static_asserted
  ** above), so its fields are stored whole, each at most its widest. */
  const char *zHead = z;
  if (zComment[0]) *z++ = zComment[0];
  z = STORE_LITERAL(z, "waypoint.");
  if (iNumber < 0) *z++ = '-';
  z = PutUint(z, Magnitude(iNumber));
  *z++ = '=';
  int i = 0;
  while (i < PLAN_ID_WIDTH && Rec->Id[i]) {
    z[i] = Rec->Id[i];
    i++;
  }
  z = STORE_LITERAL(z + i, ", ");
  for (i = 0; i < NAV_LETTER_MAX && zNavType[i]; i++) z[i] = zNavType[i];
  z = STORE_LITERAL(z + i, ", ");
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
    const char *sComment = "";
    const char *sNavType = NavTypeLetter(Rec.navtype);
    if (!sNavType) {
      sNavType = "U";
      iIgnore++;
      sComment = ";";
    }
    /* iCur >= 0 and 0 <= iIgnore <= iCur + 1, so the number cannot
    ** overflow. */
    BRIVANTO_INVARIANT(iIgnore >= 0 && iIgnore <= iCur + 1);
    PrintWayPoint(OutFile, &Rec, iCur - iIgnore, sComment, sNavType);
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

  double dCruiseAlt = 0.0;
  for (int32_t i = 0; i < j; i++) {
    double dAlt = FetchAltitude(i);
    if (dAlt > dCruiseAlt) dCruiseAlt = dAlt;
  }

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
  int nAlt = (int)(PutInt(sAlt, sAlt + INT_TEXT_MAX, TruncToInt32(dCruiseAlt)) -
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
