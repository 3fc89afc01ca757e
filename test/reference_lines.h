/*
** reference_lines.h - the harness's one rendering of each field and line
** the plan file holds: the minutes, the position text, the altitude field,
** the departure_id and destination_id lines and the waypoint line.
**
** Every test, fuzz check and benchmark that computes what a line must hold
** takes it from here, so that a change of one field's text is made here
** once; the case tables keep their literal texts, the round trip
** (test_roundtrip.cpp) reads the file with a parser of its own, and the
** expected file (test/data/worked_example.pln.in) pins the bytes. Nothing
** here comes from the module: the texts are made with snprintf and with
** the exact "%.2f" of test_oracles.h (ExactHundredths), by the formats
** below, each written once:
**
**   REF_POSITION_FORMAT ...   printf's formats of the fields and lines,
**                             for the benchmarks' formatting floor
**                             (bench/bench_floors.h) and PrintfPosition
**   RefMinutesText            the minutes: "%.2f", the whole part
**                             zero-filled to REF_MINUTES_WHOLE_MIN digits
**   RefPositionOf, RefPositionText, PrintfPosition   the position text
**   RefAltitudeField          the altitude field
**   RefEndLine, RefWaypointLine, RefWaypointLineOf   the lines
**
** RefPositionText takes the position text's steps in double precision;
** on 32-bit x86 call it in the module's x87 state (53-bit precision, as
** module_x87.h's tModuleX87 sets it). Minutes of 2^53 and more, NaN and
** the infinities are glibc's "%.2f" (MinGW's printf differs for the huge
** ones, which the Windows tests take from literal tables instead).
** test_writer.cpp's Reference tests hold the printf formats and the texts
** to each other.
*/
#ifndef REFERENCE_LINES_H
#define REFERENCE_LINES_H

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "test_oracles.h"

/* Bytes of a position text buffer as the file format promises them: at
** most 127 characters and the NUL. Tests size their position buffers and
** guards by this, not by the module's own buffer size. */
#define POSITION_TEXT_BOUND 128

/* Fewest digits the minutes' whole part is written with, zero-filled. */
#define REF_MINUTES_WHOLE_MIN 1

/* printf's field width of finite minutes (the whole part, ".", two
** decimals), for the "*" of REF_POSITION_FORMAT; 0 for the others, whose
** "nan" and "inf" a width would pad with blanks. */
#define REF_MINUTES_WIDTH (REF_MINUTES_WHOLE_MIN + 3)

/* The position text: the hemisphere letter, the whole degrees, the
** minutes' width and the minutes. */
#define REF_POSITION_FORMAT "%s%d* %0*.2f'"

/* The altitude field of the saturated altitude. */
#define REF_ALTITUDE_FORMAT "%0+7d.00"

/* The place fields: latitude and longitude texts, then the altitude, as a
** number (REF_PLACE_FORMAT) or as its field's text (REF_PLACE_TEXT). */
#define REF_PLACE_FORMAT "%s, %s, " REF_ALTITUDE_FORMAT
#define REF_PLACE_TEXT "%s, %s, %s"

/* Before the place fields: of a departure_id or destination_id line, the
** key's first word and the Id (at most its field's width); of a waypoint
** line, the comment prefix, the number, the Id and the type letters. */
#define REF_END_START "%s_id=%.*s, "
#define REF_WAYPOINT_START "%swaypoint.%d=%.*s, %s, "

/* After the place fields of a waypoint line (the line end not counted). */
#define REF_WAYPOINT_END ","

/* Width of a record's Id field: an Id is its bytes up to the first NUL,
** or all of them. */
#define REF_ID_WIDTH ((int)sizeof(((tPlanRec *)0)->Id))

/* Returns dValue truncated toward zero into the 32-bit range: values at or
** past either end give that end, NaN gives 0. */
inline int32_t PrintfDegrees(double dValue) {
  if (dValue != dValue) return 0;
  if (!(dValue < 2147483648.0)) return INT32_MAX;
  if (!(dValue > -2147483649.0)) return INT32_MIN;
  /* Here -2^31 - 1 < dValue < 2^31: the truncation fits. */
  return (int32_t)dValue;
}

/* Returns the minutes' text made of zFixed, a "%.2f" text of them: the
** whole part of minutes from 0 up zero-filled to REF_MINUTES_WHOLE_MIN
** digits; a text that does not start with a digit ("nan", "-inf", the
** negative minutes no position has, which only the module's own minutes
** functions are handed) as it is. */
inline std::string RefMinutesOfFixed(const std::string &zFixed) {
  if (zFixed.empty() || zFixed[0] < '0' || zFixed[0] > '9') return zFixed;
  size_t nWhole = zFixed.find('.');
  if (nWhole == std::string::npos) nWhole = zFixed.size();
  std::string z = zFixed;
  if (nWhole < REF_MINUTES_WHOLE_MIN) z.insert(0, REF_MINUTES_WHOLE_MIN - nWhole, '0');
  return z;
}

/* Returns the minutes' text of dMinutes: the exact "%.2f" of test_oracles.h
** (ExactHundredthsText) below 2^53, else snprintf's, made the minutes'
** text by RefMinutesOfFixed. */
inline std::string RefMinutesText(double dMinutes) {
  std::string zFixed = ExactHundredthsText(dMinutes);
  if (zFixed.empty()) {
    char sFixed[400];
    snprintf(sFixed, sizeof(sFixed), "%.2f", dMinutes);
    zFixed = sFixed;
  }
  return RefMinutesOfFixed(zFixed);
}

/* Returns the position text of the letter cHemi, the whole degrees iDeg
** and the minutes dMinutes, cut to POSITION_TEXT_BOUND - 1 bytes as
** snprintf cuts it. */
inline std::string RefPositionOf(char cHemi, int32_t iDeg, double dMinutes) {
  std::string z = std::string(1, cHemi) + std::to_string(iDeg) + "* " +
                  RefMinutesText(dMinutes) + "'";
  return z.substr(0, POSITION_TEXT_BOUND - 1);
}

/* Returns the position text of dValue (a latitude if isLat is nonzero):
** the letter of "below 0", the magnitude (-1.0 times a value below 0, 0.0
** added to any other, so -0 is 0), its saturated whole degrees, and the
** minutes by the steps 100 * (magnitude - degrees), times 60, divided by
** 100, each rounded to a double. */
inline std::string RefPositionText(double dValue, int isLat) {
  char cHemi = dValue < 0 ? (isLat ? 'S' : 'W') : (isLat ? 'N' : 'E');
  volatile double dMag = dValue < 0 ? dValue * -1.0 : dValue + 0.0;
  int32_t iDeg = PrintfDegrees(dMag);
  volatile double dHundredFold = 100.0 * (dMag - iDeg);
  volatile double dSixtyFold = 60.0 * dHundredFold;
  volatile double dMinutes = dSixtyFold / 100.0;
  return RefPositionOf(cHemi, iDeg, dMinutes);
}

/* Writes the position text of dCurValue (a latitude if isLat is nonzero)
** into the POSITION_TEXT_BOUND-byte buffer sText by the same steps, with
** snprintf and REF_POSITION_FORMAT, cut to the buffer as snprintf cuts:
** printf's way of RefPositionText, for the checks against glibc. */
inline void PrintfPosition(double dCurValue, int isLat, char *sText) {
  const char *zHemi = isLat ? "N" : "E";
  if (dCurValue < 0) {
    zHemi = isLat ? "S" : "W";
    dCurValue = dCurValue * -1.0;
  } else {
    dCurValue = dCurValue + 0.0;
  }
  int32_t iDeg = PrintfDegrees(dCurValue);
  double dNewValue = 100.0 * (dCurValue - iDeg);
  dNewValue = 60.0 * dNewValue / 100.0;
  int nWidth = dNewValue - dNewValue == 0.0 ? REF_MINUTES_WIDTH : 0;
  snprintf(sText, POSITION_TEXT_BOUND, REF_POSITION_FORMAT, zHemi, (int)iDeg,
           nWidth, dNewValue);
}

/* Returns the altitude field of the saturated altitude iAlt. */
inline std::string RefAltitudeField(int32_t iAlt) {
  char sField[32];
  snprintf(sField, sizeof(sField), REF_ALTITUDE_FORMAT, (int)iAlt);
  return sField;
}

/* Returns the place fields of the texts zLat, zLon and zAlt. */
inline std::string RefPlace(const std::string &zLat, const std::string &zLon,
                            const std::string &zAlt) {
  char sPlace[512];
  snprintf(sPlace, sizeof(sPlace), REF_PLACE_TEXT, zLat.c_str(), zLon.c_str(),
           zAlt.c_str());
  return sPlace;
}

/* Returns the place fields of dLat, dLon and dAlt. */
inline std::string RefPlaceOf(double dLat, double dLon, double dAlt) {
  return RefPlace(RefPositionText(dLat, 1), RefPositionText(dLon, 0),
                  RefAltitudeField(PrintfDegrees(dAlt)));
}

/* Returns the "zKey_id=" line (zKey "departure" or "destination") of the
** Id zId (at most REF_ID_WIDTH bytes of it, to a NUL) and the place fields
** zPlace, without its line end. */
inline std::string RefEndLine(const char *zKey, const std::string &zId,
                              const std::string &zPlace) {
  char sLine[1024];
  snprintf(sLine, sizeof(sLine), REF_END_START "%s", zKey, REF_ID_WIDTH,
           zId.c_str(), zPlace.c_str());
  return sLine;
}

/* Returns the waypoint line after the comment prefix zComment ("" or
** ";"), numbered iNumber, of the Id zId (as for RefEndLine), the type
** letters zLetter and the place fields zPlace, without its line end. */
inline std::string RefWaypointLine(const char *zComment, int32_t iNumber,
                                   const std::string &zId, const char *zLetter,
                                   const std::string &zPlace) {
  char sLine[1024];
  snprintf(sLine, sizeof(sLine), REF_WAYPOINT_START "%s" REF_WAYPOINT_END,
           zComment, (int)iNumber, REF_ID_WIDTH, zId.c_str(), zLetter,
           zPlace.c_str());
  return sLine;
}

/* Returns the Id of Rec: its bytes up to the first NUL, or all of them. */
inline std::string RefIdOf(const tPlanRec &Rec) {
  size_t n = 0;
  while (n < sizeof(Rec.Id) && Rec.Id[n]) n++;
  return std::string(Rec.Id, n);
}

/* Returns the waypoint line of Rec numbered iNumber: commented out with
** the letter U for a kind without letters (ExpectedTypeLetter). */
inline std::string RefWaypointLineOf(const tPlanRec &Rec, int32_t iNumber) {
  const char *zLetter = ExpectedTypeLetter(Rec.navtype);
  return RefWaypointLine(zLetter ? "" : ";", iNumber, RefIdOf(Rec),
                         zLetter ? zLetter : "U",
                         RefPlaceOf(Rec.lat, Rec.lon, Rec.alt));
}

/* Returns the "zKey_id=" line of Rec. */
inline std::string RefEndLineOf(const char *zKey, const tPlanRec &Rec) {
  return RefEndLine(zKey, RefIdOf(Rec), RefPlaceOf(Rec.lat, Rec.lon, Rec.alt));
}

#endif /* REFERENCE_LINES_H */
