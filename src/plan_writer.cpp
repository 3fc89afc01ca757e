/*
** plan_writer.cpp - writes the host's current plan as an FS2000 plan file.
**
** ProcessFlightPlan writes one "[flightplan]" section: departure and
** destination, the VFR/IFR choice from the highest altitude, the waypoint
** lines (PrintWayPoints) and a closing comment line. Items of kinds that
** have no type letter are written as commented-out lines with letter "U".
** Every record and buffer lives on the writer's own stack: each line is
** put together there, numbers included, and handed to the stream with one
** call, since printf's reals and a stream write per character were nearly
** all the cost of an export.
*/
#include <math.h>
#include <stdarg.h>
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

/* Room for the longest waypoint line, line end included, as PrintWayPoints
** bounds its parts: the comment prefix (3), "waypoint." (9), an
** 11-character number, "=", the Id (6), the type letters (15), two position
** texts (127 each), a 14-character altitude field, four ", " separators and
** the closing ",\n". */
#define WAYPOINT_LINE_SIZE \
  (3 + 9 + 11 + 1 + 6 + 15 + 127 + 127 + 14 + 4 * 2 + 2)

/* Copies the text zSrc, at most nMax bytes and never its NUL, to z; returns
** the byte after the copy. */
static char *PutText(char *z, const char *zSrc, int nMax) {
  for (int i = 0; i < nMax && zSrc[i]; i++) *z++ = zSrc[i];
  return z;
}

/* Copies the text zSrc into the nSize-byte buffer sBuf, cut to fit, with
** its NUL. */
static void SetText(char *sBuf, int nSize, const char *zSrc) {
  PutText(sBuf, zSrc, nSize - 1)[0] = 0;
}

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
  *z++ = '.';
  *z++ = '0';
  *z++ = '0';
  return z;
}

void DeciToMin(double dCurValue, int isLat, char *sCurValue) {
  char sHemi[4];
  char sMinutes[REAL_TEXT_SIZE];
  sHemi[1] = 0;
  if (dCurValue < 0) {
    sHemi[0] = isLat ? 'S' : 'W';
    dCurValue = dCurValue * -1.0;
  } else {
    sHemi[0] = isLat ? 'N' : 'E';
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
  *z++ = '*';
  *z++ = ' ';
  BRIVANTO_INVARIANT(z - sCurValue <= 14);
  MinutesText(dNewValue, sMinutes);
  z = PutText(z, sMinutes, (int)(sCurValue + POSITION_TEXT_SIZE - 1 - z));
  if (z < sCurValue + POSITION_TEXT_SIZE - 1) *z++ = '\'';
  BRIVANTO_INVARIANT(z - sCurValue < POSITION_TEXT_SIZE);
  *z = 0;
}

/* Returns the type letter of an item kind, or NULL for a kind without one. */
static const char *NavTypeLetter(int32_t navtype) {
  switch (navtype) {
    case ID_NDB:     return "N";
    case ID_VOR:     return "V";
    case ID_AIRPORT: return "A";
    case ID_GPS:     return "I";
    case ID_TOC:     return "I";
    case ID_BOD:     return "I";
    case ID_JROUTE:  return "JA";
    case ID_VAWY:    return "VA";
    case SID_VOR:    return "V";
    case SID_NDB:    return "N";
    case SID_FIX:    return "I";
    case STAR_VOR:   return "V";
    case STAR_NDB:   return "N";
    case STAR_FIX:   return "I";
    default:         return NULL;
  }
}

/* Fetches plan item iIndex into *Rec, which is cleared first so that fields
** the host leaves alone hold zeros rather than stack contents. */
static void FetchItem(tPlanRec *Rec, int32_t iIndex) {
  memset(Rec, 0, sizeof(*Rec));
  PlanGetItem(Rec, iIndex);
}

void PrintWayPoints(FILE *OutFile) {
  tPlanRec Rec;
  char sLat[POSITION_TEXT_SIZE];
  char sLon[POSITION_TEXT_SIZE];
  char sNavType[16];
  char sComment[4];
  char sLine[WAYPOINT_LINE_SIZE];
  int32_t iTotal = PlanGetCount();
  int32_t iIgnore = 0;
  for (int32_t iCur = 0; iCur < iTotal; iCur++) {
    FetchItem(&Rec, iCur);
    sComment[0] = 0;
    const char *zLetter = NavTypeLetter(Rec.navtype);
    if (zLetter) {
      SetText(sNavType, (int)sizeof(sNavType), zLetter);
    } else {
      SetText(sNavType, (int)sizeof(sNavType), "U");
      iIgnore++;
      SetText(sComment, (int)sizeof(sComment), ";");
    }
    DeciToMin(Rec.lat, 1, sLat);
    DeciToMin(Rec.lon, 0, sLon);
    /* "%swaypoint.%d=%.*s, %s, %s, %s, %0+7d.00,\n" put together on the
    ** stack and written with one call. iCur >= 0 and
    ** 0 <= iIgnore <= iCur + 1, so the number cannot overflow. */
    BRIVANTO_INVARIANT(iIgnore >= 0 && iIgnore <= iCur + 1);
    char *z = sLine;
    z = PutText(z, sComment, (int)sizeof(sComment) - 1);
    z = PutText(z, "waypoint.", 9);
    z = PutInt(z, iCur - iIgnore);
    *z++ = '=';
    z = PutText(z, Rec.Id, PLAN_ID_WIDTH);
    z = PutText(z, ", ", 2);
    z = PutText(z, sNavType, (int)sizeof(sNavType) - 1);
    z = PutText(z, ", ", 2);
    z = PutText(z, sLat, POSITION_TEXT_SIZE - 1);
    z = PutText(z, ", ", 2);
    z = PutText(z, sLon, POSITION_TEXT_SIZE - 1);
    z = PutText(z, ", ", 2);
    z = PutAltitude(z, Rec.alt);
    *z++ = ',';
    *z++ = '\n';
    BRIVANTO_INVARIANT(z - sLine <= WAYPOINT_LINE_SIZE);
    fwrite(sLine, 1, (size_t)(z - sLine), OutFile);
  }
}

/* Room for the longest section line, line end included: "departure_id=",
** the Id (6), two position texts (127 each), a 14-character altitude field,
** three ", " separators and the line end, with room to spare. */
#define SECTION_LINE_SIZE 512

#if defined(__GNUC__) && !defined(_WIN32)
__attribute__((format(printf, 2, 3)))
#endif
/* Formats one line with zFormat into a buffer on the stack and writes it
** to OutFile with one call (cut to the buffer, which no line fills). */
static void PrintLine(FILE *OutFile, const char *zFormat, ...) {
  char sLine[SECTION_LINE_SIZE];
  va_list ap;
  va_start(ap, zFormat);
  int n = vsnprintf(sLine, sizeof(sLine), zFormat, ap);
  va_end(ap);
  if (n < 0) return;
  BRIVANTO_INVARIANT(n < (int)sizeof(sLine));
  if (n > (int)sizeof(sLine) - 1) n = (int)sizeof(sLine) - 1;
  fwrite(sLine, 1, (size_t)n, OutFile);
}

void ProcessFlightPlan(FILE *OutFile) {
  tPlanRec DeptRec;
  tPlanRec DestRec;
  tPlanRec Rec;
  char sFlightType[8];
  char sRouteType[8];
  char sLat[POSITION_TEXT_SIZE];
  char sLon[POSITION_TEXT_SIZE];

  int32_t j = PlanGetCount();
  FetchItem(&DeptRec, 0);
  /* The last item; a count of INT32_MIN must not overflow. */
  FetchItem(&DestRec, j > INT32_MIN ? j - 1 : INT32_MIN);

  double dCruiseAlt = 0.0;
  for (int32_t i = 0; i < j; i++) {
    FetchItem(&Rec, i);
    if (Rec.alt > dCruiseAlt) dCruiseAlt = Rec.alt;
  }

  if (dCruiseAlt < IFR_DECIDING_ALT) {
    snprintf(sFlightType, sizeof(sFlightType), "%s", "VFR");
    snprintf(sRouteType, sizeof(sRouteType), "%s", "2");
  } else {
    snprintf(sFlightType, sizeof(sFlightType), "%s", "IFR");
    snprintf(sRouteType, sizeof(sRouteType), "%s", "3");
  }

  PrintLine(OutFile, "%s", "[flightplan]\n");
  PrintLine(OutFile, "title=%.*s to %.*s\n", PLAN_ID_WIDTH, DeptRec.Id,
            PLAN_ID_WIDTH, DestRec.Id);
  PrintLine(OutFile, "description=%.*s, %.*s\n", PLAN_ID_WIDTH,
            DeptRec.Id, PLAN_ID_WIDTH, DestRec.Id);
  PrintLine(OutFile, "type=%s\n", sFlightType);
  PrintLine(OutFile, "routetype=%s\n", sRouteType);
  PrintLine(OutFile, "cruising_altitude=%d\n",
            (int)TruncToInt32(dCruiseAlt));

  DeciToMin(DeptRec.lat, 1, sLat);
  DeciToMin(DeptRec.lon, 0, sLon);
  PrintLine(OutFile, "departure_id=%.*s, %s, %s, %0+7d.00\n",
            PLAN_ID_WIDTH, DeptRec.Id, sLat, sLon,
            (int)TruncToInt32(DeptRec.alt));
  PrintLine(OutFile, "departure_name=%.*s\n", PLAN_NAME_WIDTH,
            DeptRec.Name);

  DeciToMin(DestRec.lat, 1, sLat);
  DeciToMin(DestRec.lon, 0, sLon);
  PrintLine(OutFile, "destination_id=%.*s, %s, %s, %0+7d.00\n",
            PLAN_ID_WIDTH, DestRec.Id, sLat, sLon,
            (int)TruncToInt32(DestRec.alt));
  PrintLine(OutFile, "destination_name=%.*s\n", PLAN_NAME_WIDTH,
            DestRec.Name);
  PrintLine(OutFile, "%s", "alternate_name=\n");

  PrintWayPoints(OutFile);

  PrintLine(OutFile, ";created using ** %s ** %s\n", MODULE_BANNER,
            MODULE_ATTRIBUTION);
}
