/*
** plan_writer.cpp - the plan's lines: writes the host's current plan as an
** FS2000 plan file.
**
** ProcessFlightPlan writes one "[flightplan]" section: departure and
** destination, the VFR/IFR choice from the highest altitude, the waypoint
** lines (PrintWayPoints, a line each by PrintWayPoint) and a closing
** comment line. Items of kinds that have no type letter are written as
** commented-out lines with letter "U". This file owns the lines: the
** fetches of the items (FetchItem, FetchWayPoint, FetchAltitudeBits), the
** kinds' table (aListedKind, aNavKind, NavKind), the Id's length and the
** order of each line's fields. The fields' texts are the other rooms':
** whole numbers and fixed fields (plan_fields.h), the position text
** (plan_position.h), and the output buffer each line is put into
** (plan_out.h). Every record lives on the writer's own stack.
**
** Each line is put straight into the output buffer at PlanOutPrep's
** place, whose room takes the longest line of its kind (static_asserted
** below), and taken in by PlanOutAdd. The module calls no function of the
** printf family, so neither a runtime's printf nor its locale is in the
** DLL.
**
** Few of its branches depend on the data, as random plans mispredict them:
** the type letters and the commented-out lines come from a table
** (aNavKind) under an unsigned range check; the hemisphere letter, the
** lengths of the Id, the degrees below 1000, the whole minutes and the
** waypoint number's sign are computed, each field stored at its widest and
** the line's cursor moved by its length.
*/
#include <string.h>

#include "plan_fields.h"
#include "plan_out.h"
#include "plan_position.h"

/* Module banner of the closing comment line. */
#define MODULE_BANNER "brivanto v" BRIVANTO_VERSION_TEXT

/* Attribution text that ends the closing comment line. */
#define MODULE_ATTRIBUTION "FS2000 flight plan export"

static_assert(SECTION_KEY_MAX + PLAN_NAME_WIDTH + LINE_END_MAX <=
                  SECTION_LINE_SIZE,
              "a key and a name fit a section line");
static_assert(TEXT_LEN(";created using ** ") + TEXT_LEN(MODULE_BANNER) +
                      TEXT_LEN(" ** ") + TEXT_LEN(MODULE_ATTRIBUTION) +
                      LINE_END_MAX <=
                  SECTION_LINE_SIZE,
              "the closing line fits a section line");

/* Returns the bits of the double at byte nOffset of *Rec, read as bytes:
** the packed record's doubles lie at any alignment, and no x87 load
** touches them. */
static inline uint64_t RecBits(const tPlanRec *Rec, size_t nOffset) {
  uint64_t iBits;
  memcpy(&iBits, (const unsigned char *)Rec + nOffset, sizeof(iBits));
  return iBits;
}

/* Puts the place fields of *Rec at z: its latitude and longitude texts
** and its altitude field, ", " between them ("%s, %s, %0+7d.00"), at most
** PLACE_FIELDS_MAX bytes (plan_fields.h's Put... contract). */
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
** outcome masks the index, not a branch. Its edges, the kinds 0, 24, 25
** and 26, -1 (the largest unsigned) and the ends of the 32-bit range, are
** rows of PlanWriter.TypeLetterOfEveryKind. */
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
** the last two bytes and two of zeros, always has one. Its edges, every
** length from 0 to 6, the first zero in either word, and the bytes a zero
** byte's borrow reaches and those with the top bit set either side of it,
** are rows of PlanWriter.IdOfEveryLengthAndByteToItsFirstNul. */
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
  z = StoreNumber(z, Magnitude(iNumber));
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
