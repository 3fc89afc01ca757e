/*
** plan_writer.cpp - writes the host's current plan as an FS2000 plan file.
**
** ProcessFlightPlan writes one "[flightplan]" section: departure and
** destination, the VFR/IFR choice from the highest altitude, the waypoint
** lines (PrintWayPoints) and a closing comment line. Items of kinds that
** have no type letter are written as commented-out lines with letter "U".
** Every record and buffer lives on the writer's own stack.
*/
#include <math.h>
#include <string.h>

#include "brivanto_int.h"

/* Module banner of the closing comment line. */
#define MODULE_BANNER "brivanto v0.32b6"

/* Attribution text that ends the closing comment line. */
#define MODULE_ATTRIBUTION "FS2000 flight plan export"

int32_t TruncToInt32(double dValue) {
  if (isnan(dValue)) return 0;
  if (dValue >= 2147483647.0) return INT32_MAX;
  if (dValue <= -2147483648.0) return INT32_MIN;
  return (int32_t)dValue;
}

void DeciToMin(double dCurValue, int isLat, char *sCurValue) {
  char sHemi[4];
  char sMinutes[REAL_TEXT_SIZE];
  if (dCurValue < 0) {
    snprintf(sHemi, sizeof(sHemi), "%s", isLat ? "S" : "W");
    dCurValue = dCurValue * -1.0;
  } else {
    snprintf(sHemi, sizeof(sHemi), "%s", isLat ? "N" : "E");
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
  ** neither the locale nor the rounding mode can change. */
  MinutesText(dNewValue, sMinutes);
  /* Minutes of values far out of range are long; the text is cut to the
  ** buffer, as intended. */
#if defined(__GNUC__) && !defined(__clang__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
  snprintf(sCurValue, POSITION_TEXT_SIZE, "%s%d* %s'", sHemi, (int)iDeg,
           sMinutes);
#if defined(__GNUC__) && !defined(__clang__)
#  pragma GCC diagnostic pop
#endif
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
  int32_t iTotal = PlanGetCount();
  int32_t iIgnore = 0;
  for (int32_t iCur = 0; iCur < iTotal; iCur++) {
    FetchItem(&Rec, iCur);
    sComment[0] = 0;
    const char *zLetter = NavTypeLetter(Rec.navtype);
    if (zLetter) {
      snprintf(sNavType, sizeof(sNavType), "%s", zLetter);
    } else {
      snprintf(sNavType, sizeof(sNavType), "%s", "U");
      iIgnore++;
      snprintf(sComment, sizeof(sComment), "%s", ";");
    }
    DeciToMin(Rec.lat, 1, sLat);
    DeciToMin(Rec.lon, 0, sLon);
    /* iCur >= 0 and 0 <= iIgnore <= iCur + 1, so the difference cannot
    ** overflow. */
    fprintf(OutFile, "%swaypoint.%d=%.*s, %s, %s, %s, %0+7d.00,\n", sComment,
            (int)(iCur - iIgnore), PLAN_ID_WIDTH, Rec.Id, sNavType, sLat,
            sLon, (int)TruncToInt32(Rec.alt));
  }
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

  fprintf(OutFile, "[flightplan]\n");
  fprintf(OutFile, "title=%.*s to %.*s\n", PLAN_ID_WIDTH, DeptRec.Id,
          PLAN_ID_WIDTH, DestRec.Id);
  fprintf(OutFile, "description=%.*s, %.*s\n", PLAN_ID_WIDTH, DeptRec.Id,
          PLAN_ID_WIDTH, DestRec.Id);
  fprintf(OutFile, "type=%s\n", sFlightType);
  fprintf(OutFile, "routetype=%s\n", sRouteType);
  fprintf(OutFile, "cruising_altitude=%d\n", (int)TruncToInt32(dCruiseAlt));

  DeciToMin(DeptRec.lat, 1, sLat);
  DeciToMin(DeptRec.lon, 0, sLon);
  fprintf(OutFile, "departure_id=%.*s, %s, %s, %0+7d.00\n", PLAN_ID_WIDTH,
          DeptRec.Id, sLat, sLon, (int)TruncToInt32(DeptRec.alt));
  fprintf(OutFile, "departure_name=%.*s\n", PLAN_NAME_WIDTH, DeptRec.Name);

  DeciToMin(DestRec.lat, 1, sLat);
  DeciToMin(DestRec.lon, 0, sLon);
  fprintf(OutFile, "destination_id=%.*s, %s, %s, %0+7d.00\n", PLAN_ID_WIDTH,
          DestRec.Id, sLat, sLon, (int)TruncToInt32(DestRec.alt));
  fprintf(OutFile, "destination_name=%.*s\n", PLAN_NAME_WIDTH, DestRec.Name);
  fprintf(OutFile, "alternate_name=\n");

  PrintWayPoints(OutFile);

  fprintf(OutFile, ";created using ** %s ** %s\n", MODULE_BANNER,
          MODULE_ATTRIBUTION);
}
