/*
** plan_csv.cpp - the stand-in host's CSV plan reader.
**
** The format is plan_csv.h's; samples/worked_example.csv is the bundled
** example. The header line comes first, then one line per plan item in
** route order, departure first and destination last. navtype is a number
** or one of the kind names of aNavName below (plan_source.h's); lat and
** lon are decimal degrees, north and east positive; alt is feet. id and
** name keep room for a NUL in their fields (at most 5 and 30 characters),
** though the module reads a field to its whole width and a real host may
** fill it. A malformed line stops the host before the module is loaded:
** a message naming the file and line, exit status 2 and no output file
** (ctest host_rejects_bad_plan).
*/
#include "plan_csv.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The header line every plan file starts with. */
static const char *const zHeader = "navtype,id,name,lat,lon,alt";

/* Number of fields on a plan line. */
#define N_FIELD 6

/* Longest line the reader accepts, terminator included. */
#define MAX_LINE 1024

/* Item-kind constant names and their codes. */
static const struct {
  const char *zName;  /* constant name */
  int iCode;          /* its code */
} aNavName[] = {
    {"ID_NDB", ID_NDB},       {"ID_VOR", ID_VOR},     {"ID_AIRPORT", ID_AIRPORT},
    {"ID_GPS", ID_GPS},       {"ID_TOC", ID_TOC},     {"ID_BOD", ID_BOD},
    {"ID_JROUTE", ID_JROUTE}, {"ID_VAWY", ID_VAWY},   {"SID_VOR", SID_VOR},
    {"SID_NDB", SID_NDB},     {"SID_FIX", SID_FIX},   {"STAR_VOR", STAR_VOR},
    {"STAR_NDB", STAR_NDB},   {"STAR_FIX", STAR_FIX},
};

int NavTypeFromName(const char *zName) {
  for (const auto &e : aNavName) {
    if (strcmp(e.zName, zName) == 0) return e.iCode;
  }
  return -1;
}

/* Strips blanks, CR and LF from both ends of z in place; returns z's new
** start. */
static char *Trim(char *z) {
  while (*z == ' ' || *z == '\t') z++;
  size_t n = strlen(z);
  while (n > 0 && (z[n - 1] == ' ' || z[n - 1] == '\t' || z[n - 1] == '\r' ||
                   z[n - 1] == '\n')) {
    z[--n] = 0;
  }
  return z;
}

/* Parses all of z as a double into *pValue; returns 1 on success. */
static int ParseDouble(const char *z, double *pValue) {
  if (!*z) return 0;
  char *zEnd = nullptr;
  errno = 0;
  double d = strtod(z, &zEnd);
  if (*zEnd || errno == ERANGE) return 0;
  *pValue = d;
  return 1;
}

/* Parses all of z as a 32-bit integer or a constant name into *pValue;
** returns 1 on success. */
static int ParseNavType(const char *z, int32_t *pValue) {
  int iCode = NavTypeFromName(z);
  if (iCode >= 0) {
    *pValue = iCode;
    return 1;
  }
  if (!*z) return 0;
  char *zEnd = nullptr;
  errno = 0;
  long long v = strtoll(z, &zEnd, 10);
  if (*zEnd || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
  *pValue = (int32_t)v;
  return 1;
}

/* Splits zLine at commas into at most nMax trimmed fields; returns how
** many fields the line has (which may be more than nMax). */
static int SplitFields(char *zLine, char **azField, int nMax) {
  int n = 0;
  char *z = zLine;
  for (;;) {
    char *zComma = strchr(z, ',');
    if (zComma) *zComma = 0;
    if (n < nMax) azField[n] = Trim(z);
    n++;
    if (!zComma) break;
    z = zComma + 1;
  }
  return n;
}

/* Parses one plan line into *pRec; returns 0 with a message in zWhy. */
static int ParseItem(char *zLine, tPlanRec *pRec, char *zWhy, size_t nWhy) {
  char *azField[N_FIELD];
  int nField = SplitFields(zLine, azField, N_FIELD);
  if (nField != N_FIELD) {
    snprintf(zWhy, nWhy, "expected %d fields, found %d", N_FIELD, nField);
    return 0;
  }
  memset(pRec, 0, sizeof(*pRec));
  if (!ParseNavType(azField[0], &pRec->navtype)) {
    snprintf(zWhy, nWhy, "navtype \"%.40s\" is neither a number nor a kind name",
             azField[0]);
    return 0;
  }
  if (strlen(azField[1]) >= sizeof(pRec->Id)) {
    snprintf(zWhy, nWhy, "id \"%.40s\" is longer than %d characters",
             azField[1], (int)sizeof(pRec->Id) - 1);
    return 0;
  }
  if (strlen(azField[2]) >= sizeof(pRec->Name)) {
    snprintf(zWhy, nWhy, "name \"%.60s\" is longer than %d characters",
             azField[2], (int)sizeof(pRec->Name) - 1);
    return 0;
  }
  memcpy(pRec->Id, azField[1], strlen(azField[1]));
  memcpy(pRec->Name, azField[2], strlen(azField[2]));
  static const char *const azNum[] = {"lat", "lon", "alt"};
  double adNum[3];
  for (int i = 0; i < 3; i++) {
    if (!ParseDouble(azField[3 + i], &adNum[i])) {
      snprintf(zWhy, nWhy, "%s \"%.40s\" is not a number", azNum[i],
               azField[3 + i]);
      return 0;
    }
  }
  pRec->lat = adNum[0];
  pRec->lon = adNum[1];
  pRec->alt = adNum[2];
  return 1;
}

int ReadPlanCsv(const char *zPath, std::vector<tPlanRec> *pPlan, char *zErr,
                size_t nErr) {
  pPlan->clear();
  FILE *in = fopen(zPath, "r");
  if (!in) {
    snprintf(zErr, nErr, "%s: cannot open: %s", zPath, strerror(errno));
    return 0;
  }
  char zLine[MAX_LINE];
  char zWhy[200];
  int iLine = 0;
  int seenHeader = 0;
  int rc = 1;
  while (fgets(zLine, sizeof(zLine), in)) {
    iLine++;
    size_t n = strlen(zLine);
    if (n == sizeof(zLine) - 1 && zLine[n - 1] != '\n' && !feof(in)) {
      snprintf(zErr, nErr, "%s:%d: line longer than %d characters", zPath,
               iLine, MAX_LINE - 2);
      rc = 0;
      break;
    }
    char *z = Trim(zLine);
    if (!*z || *z == '#') continue;
    if (!seenHeader) {
      if (strcmp(z, zHeader) != 0) {
        snprintf(zErr, nErr, "%s:%d: expected the header \"%s\"", zPath, iLine,
                 zHeader);
        rc = 0;
        break;
      }
      seenHeader = 1;
      continue;
    }
    tPlanRec Rec;
    if (!ParseItem(z, &Rec, zWhy, sizeof(zWhy))) {
      snprintf(zErr, nErr, "%s:%d: %s", zPath, iLine, zWhy);
      rc = 0;
      break;
    }
    pPlan->push_back(Rec);
  }
  if (rc && ferror(in)) {
    snprintf(zErr, nErr, "%s: read error", zPath);
    rc = 0;
  }
  if (rc && !seenHeader) {
    snprintf(zErr, nErr, "%s:%d: expected the header \"%s\"", zPath, iLine,
             zHeader);
    rc = 0;
  }
  fclose(in);
  if (!rc) pPlan->clear();
  return rc;
}
