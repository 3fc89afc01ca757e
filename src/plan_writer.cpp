/*
** plan_writer.cpp - writes the host's current plan as an FS2000 plan file.
**
** ProcessFlightPlan writes one "[flightplan]" section: departure and
** destination, the VFR/IFR choice from the highest altitude, the waypoint
** lines (PrintWayPoints) and a closing comment line. Items of kinds that
** have no type letter are written as commented-out lines with letter "U".
** Every record and buffer lives on the writer's own stack. Each line is put
** together there by the helpers below (texts, whole numbers, altitude
** fields and position text) and handed to the stream with one fwrite: the
** module calls no function of the printf family, so neither the runtime's
** printf nor its locale is linked into the DLL.
*/
#include <math.h>
#include <string.h>

#include "brivanto_int.h"

/* Module banner of the closing comment line. */
#define MODULE_BANNER "brivanto v" BRIVANTO_VERSION_TEXT

/* Attribution text that ends the closing comment line. */
#define MODULE_ATTRIBUTION "FS2000 flight plan export"

int32_t TruncToInt32(double dValue) {
  if (isnan(dValue)) return 0;
  if (dValue >= 2147483647.0) return INT32_MAX;
  if (dValue <= -2147483648.0) return INT32_MIN;
  return (int32_t)dValue;
}

/* The longest key of a section line, "cruising_altitude=". */
#define SECTION_KEY_MAX TEXT_LEN("cruising_altitude=")

/* Room for the longest section line, line end included: a key followed
** by the fields of the departure_id and destination_id lines. */
#define SECTION_LINE_SIZE                                                   \
  (SECTION_KEY_MAX + PLAN_ID_WIDTH + TEXT_LEN(", ") + PLACE_FIELDS_MAX +    \
   TEXT_LEN("\n"))

static_assert(SECTION_KEY_MAX + PLAN_NAME_WIDTH + 1 <=
                  SECTION_LINE_SIZE,
              "a key and a name fit a section line");
static_assert(TEXT_LEN(";created using ** ") + TEXT_LEN(MODULE_BANNER) +
                      TEXT_LEN(" ** ") + TEXT_LEN(MODULE_ATTRIBUTION) + 1 <=
                  SECTION_LINE_SIZE,
              "the closing line fits a section line");

/* Copies the text zSrc, at most nMax bytes and never its NUL, to z; returns
** the byte after the copy. */
static char *PutText(char *z, const char *zSrc, int nMax) {
  for (int i = 0; i < nMax && zSrc[i]; i++) *z++ = zSrc[i];
  return z;
}

/* PutText of a string literal zLit, whole. */
#define PUT_LITERAL(z, zLit) PutText((z), (zLit), TEXT_LEN(zLit))

/* Writes u in decimal at z, zero-filled to at least nMin digits (at most
** 10); returns the byte after it. */
static char *PutDigits(char *z, uint32_t u, int nMin) {
  char sDigit[10];
  int n = 0;
  do {
    sDigit[n++] = (char)('0' + u % 10);
    u /= 10;
  } while (u);
  for (int i = n; i < nMin; i++) *z++ = '0';
  while (n) *z++ = sDigit[--n];
  return z;
}

/* Returns the magnitude of iValue, INT32_MIN included. */
static uint32_t Magnitude(int32_t iValue) {
  return iValue < 0 ? 0u - (uint32_t)iValue : (uint32_t)iValue;
}

/* Writes iValue as "%d" at z; returns the byte after it. */
static char *PutInt(char *z, int32_t iValue) {
  if (iValue < 0) *z++ = '-';
  return PutDigits(z, Magnitude(iValue), 1);
}

/* Writes the altitude field of dAlt, as "%0+7d.00" formats it, at z:
** always a sign, zero-filled to seven characters with the sign, wider
** numbers not cut; returns the byte after it. */
static char *PutAltitude(char *z, double dAlt) {
  int32_t iAlt = TruncToInt32(dAlt);
  *z++ = iAlt < 0 ? '-' : '+';
  z = PutDigits(z, Magnitude(iAlt), 6);
  return PUT_LITERAL(z, ".00");
}

/* Writes the line from sLine up to the byte before z to OutFile with one
** call. */
static void WriteLine(FILE *OutFile, const char *sLine, const char *z) {
  fwrite(sLine, 1, (size_t)(z - sLine), OutFile);
}

void DeciToMin(double dCurValue, int isLat, char *sCurValue) {
  const char *sHemi;
  char sMinutes[REAL_TEXT_SIZE];
  if (dCurValue < 0) {
    sHemi = isLat ? "S" : "W";
    dCurValue = dCurValue * -1.0;
  } else {
    sHemi = isLat ? "N" : "E";
    /* Negative zero becomes zero, so its minutes are not written "-0.00". */
    dCurValue = dCurValue + 0.0;
  }
  int32_t iDeg = TruncToInt32(dCurValue);
  /* Every step's result is stored as a double, so that x87 arithmetic
  ** (53-bit precision, set by ExportPlan) rounds exactly as SSE's. */
  volatile double dNewValue = 100.0 * (dCurValue - iDeg);
  volatile double dSixtyFold = 60.0 * dNewValue;
  dNewValue = dSixtyFold / 100.0;
  /* "%s%d* %0.2f'", the minutes' "%0.2f" made by MinutesText, which
  ** neither the locale nor the rounding mode can change. The letter, the
  ** degrees and "* " take at most 14 bytes; the minutes of values far out
  ** of range are long, and the text is cut to the buffer as snprintf
  ** would cut it. */
  char *z = sCurValue;
  z = PutText(z, sHemi, 1);
  z = PutInt(z, iDeg);
  z = PUT_LITERAL(z, "* ");
  BRIVANTO_INVARIANT(z - sCurValue <= 14);
  MinutesText(dNewValue, sMinutes);
  z = PutText(z, sMinutes, (int)(sCurValue + POSITION_TEXT_MAX - z));
  if (z < sCurValue + POSITION_TEXT_MAX) *z++ = '\'';
  BRIVANTO_INVARIANT(z - sCurValue < POSITION_TEXT_SIZE);
  *z = 0;
}

/* Writes the place fields of *Rec at z: its latitude and longitude texts
** and its altitude field, ", " between them ("%s, %s, %0+7d.00"); returns
** the byte after them, at most PLACE_FIELDS_MAX bytes on. */
static char *PutPlace(char *z, const tPlanRec *Rec) {
  char sLat[POSITION_TEXT_SIZE];
  char sLon[POSITION_TEXT_SIZE];
  DeciToMin(Rec->lat, 1, sLat);
  DeciToMin(Rec->lon, 0, sLon);
  z = PutText(z, sLat, POSITION_TEXT_MAX);
  z = PUT_LITERAL(z, ", ");
  z = PutText(z, sLon, POSITION_TEXT_MAX);
  z = PUT_LITERAL(z, ", ");
  return PutAltitude(z, Rec->alt);
}

/* One row of the type-letter table: an item kind and its letters. */
typedef struct tNavLetter {
  int32_t navtype;                /* item kind, one of plan_source.h's codes */
  char zLetter[NAV_LETTER_MAX + 1]; /* its type letters, NUL-terminated */
} tNavLetter;

/* The item kinds that have a type letter; every other kind is written
** commented out with "U". */
static const tNavLetter aNavLetter[] = {
    {ID_NDB, "N"},     {ID_VOR, "V"},     {ID_AIRPORT, "A"}, {ID_GPS, "I"},
    {ID_TOC, "I"},     {ID_BOD, "I"},     {ID_JROUTE, "JA"}, {ID_VAWY, "VA"},
    {SID_VOR, "V"},    {SID_NDB, "N"},    {SID_FIX, "I"},    {STAR_VOR, "V"},
    {STAR_NDB, "N"},   {STAR_FIX, "I"},
};

/* Returns the type letters of an item kind, or NULL for a kind without. */
static const char *NavTypeLetter(int32_t navtype) {
  for (size_t i = 0; i < sizeof(aNavLetter) / sizeof(aNavLetter[0]); i++) {
    if (aNavLetter[i].navtype == navtype) return aNavLetter[i].zLetter;
  }
  return NULL;
}

/* Fetches plan item iIndex into *Rec, which is cleared first so that fields
** the host leaves alone hold zeros rather than stack contents. */
static void FetchItem(tPlanRec *Rec, int32_t iIndex) {
  memset(Rec, 0, sizeof(*Rec));
  PlanGetItem(Rec, iIndex);
}

void PrintWayPoints(FILE *OutFile) {
  tPlanRec Rec;
  char sLine[WAYPOINT_LINE_SIZE];
  int32_t iTotal = PlanGetCount();
  int32_t iIgnore = 0;
  for (int32_t iCur = 0; iCur < iTotal; iCur++) {
    FetchItem(&Rec, iCur);
    const char *sComment = "";
    const char *sNavType = NavTypeLetter(Rec.navtype);
    if (!sNavType) {
      sNavType = "U";
      iIgnore++;
      sComment = ";";
    }
    /* "%swaypoint.%d=%.*s, %s, %s, %s, %0+7d.00,\n". iCur >= 0 and
    ** 0 <= iIgnore <= iCur + 1, so the number cannot overflow. */
    BRIVANTO_INVARIANT(iIgnore >= 0 && iIgnore <= iCur + 1);
    char *z = sLine;
    z = PutText(z, sComment, TEXT_LEN(";"));
    z = PUT_LITERAL(z, "waypoint.");
    z = PutInt(z, iCur - iIgnore);
    z = PUT_LITERAL(z, "=");
    z = PutText(z, Rec.Id, PLAN_ID_WIDTH);
    z = PUT_LITERAL(z, ", ");
    z = PutText(z, sNavType, NAV_LETTER_MAX);
    z = PUT_LITERAL(z, ", ");
    z = PutPlace(z, &Rec);
    z = PUT_LITERAL(z, ",\n");
    BRIVANTO_INVARIANT(z - sLine <= WAYPOINT_LINE_SIZE);
    WriteLine(OutFile, sLine, z);
  }
}

/* Writes the section line zKey, zValue (at most nValue bytes of it) and
** the line end ("%s%.*s\n") to OutFile. */
static void PrintKeyLine(FILE *OutFile, const char *zKey, const char *zValue,
                         int nValue) {
  char sLine[SECTION_LINE_SIZE];
  char *z = PutText(sLine, zKey, SECTION_KEY_MAX);
  z = PutText(z, zValue, nValue);
  z = PUT_LITERAL(z, "\n");
  WriteLine(OutFile, sLine, z);
}

/* Writes the section line zKey, the departure's Id, zSep, the
** destination's Id and the line end to OutFile: the title and
** description lines. */
static void PrintIdsLine(FILE *OutFile, const char *zKey, const char *zSep,
                         const tPlanRec *DeptRec, const tPlanRec *DestRec) {
  char sLine[SECTION_LINE_SIZE];
  char *z = PutText(sLine, zKey, SECTION_KEY_MAX);
  z = PutText(z, DeptRec->Id, PLAN_ID_WIDTH);
  z = PutText(z, zSep, TEXT_LEN(" to "));
  z = PutText(z, DestRec->Id, PLAN_ID_WIDTH);
  z = PUT_LITERAL(z, "\n");
  WriteLine(OutFile, sLine, z);
}

/* Writes the section line zKey, the Id, position texts and altitude field
** of *Rec and the line end ("%s%.*s, %s, %s, %0+7d.00\n") to OutFile: the
** departure_id and destination_id lines. */
static void PrintPlaceLine(FILE *OutFile, const char *zKey,
                           const tPlanRec *Rec) {
  char sLine[SECTION_LINE_SIZE];
  char *z = PutText(sLine, zKey, SECTION_KEY_MAX);
  z = PutText(z, Rec->Id, PLAN_ID_WIDTH);
  z = PUT_LITERAL(z, ", ");
  z = PutPlace(z, Rec);
  z = PUT_LITERAL(z, "\n");
  BRIVANTO_INVARIANT(z - sLine <= SECTION_LINE_SIZE);
  WriteLine(OutFile, sLine, z);
}

void ProcessFlightPlan(FILE *OutFile) {
  tPlanRec DeptRec;
  tPlanRec DestRec;
  tPlanRec Rec;

  int32_t j = PlanGetCount();
  FetchItem(&DeptRec, 0);
  /* The last item; a count of INT32_MIN must not overflow. */
  FetchItem(&DestRec, j > INT32_MIN ? j - 1 : INT32_MIN);

  double dCruiseAlt = 0.0;
  for (int32_t i = 0; i < j; i++) {
    FetchItem(&Rec, i);
    if (Rec.alt > dCruiseAlt) dCruiseAlt = Rec.alt;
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

  /* Each line is put together on the stack and written with one call. */
  char sAlt[INT_TEXT_MAX];
  int nAlt = (int)(PutInt(sAlt, TruncToInt32(dCruiseAlt)) - sAlt);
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

  char sLine[SECTION_LINE_SIZE];
  char *z = PUT_LITERAL(sLine, ";created using ** ");
  z = PUT_LITERAL(z, MODULE_BANNER);
  z = PUT_LITERAL(z, " ** ");
  z = PUT_LITERAL(z, MODULE_ATTRIBUTION);
  z = PUT_LITERAL(z, "\n");
  BRIVANTO_INVARIANT(z - sLine <= SECTION_LINE_SIZE);
  WriteLine(OutFile, sLine, z);
}
