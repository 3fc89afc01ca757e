/*
** test_values.h - the values the tests hand the module and the reader of
** what it wrote back: the special doubles, plan records (MakeRec) and the
** out-of-range plan, and the bytes of a whole file.
**
** Included by test_util.h (so by every GoogleTest file), the state host
** (state_host.cpp), the Pentium plans (pentium/pentium_plans.cpp), the
** benchmarks' helpers (bench/bench_floors.h) and the fuzz checks (fuzz/):
** each takes these from here and writes none of its own. It needs the host's plan record (plan_source.h) and the C library
** alone, so a program that does not link the module's objects includes it
** too.
*/
#ifndef TEST_VALUES_H
#define TEST_VALUES_H

#include <float.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "plan_source.h"

/* Returns the double whose bit pattern is iBits. */
inline double FromBits(uint64_t iBits) {
  double d;
  memcpy(&d, &iBits, sizeof(d));
  return d;
}

/* Returns the bit pattern of dValue. */
inline uint64_t ToBits(double dValue) {
  uint64_t iBits;
  memcpy(&iBits, &dValue, sizeof(iBits));
  return iBits;
}

/* The special doubles, by their bits: NaN of either sign, quiet and
** signalling (a signalling NaN stays one only when it is copied by its
** bytes, as ExtremeRec does), the infinities, and the smallest and largest
** denormals. DBL_MAX and DBL_MIN are float.h's. */
const double kQuietNaN = FromBits(UINT64_C(0x7FF8000000000000));
const double kNegQuietNaN = FromBits(UINT64_C(0xFFF8000000000000));
const double kSignalNaN = FromBits(UINT64_C(0x7FF0000000000001));
const double kNegSignalNaN = FromBits(UINT64_C(0xFFF4000000000000));
const double kInf = FromBits(UINT64_C(0x7FF0000000000000));
const double kMinDenormal = FromBits(UINT64_C(0x0000000000000001));
const double kMaxDenormal = FromBits(UINT64_C(0x000FFFFFFFFFFFFF));

/* Item kinds the host does not list (plan_source.h), for plans with items
** written commented out; test_oracles.h checks that none is listed. */
#define KIND_UNLISTED 2        /* between ID_NDB and ID_VOR (the sample's XX1) */
#define KIND_UNLISTED_GAP 7    /* in the gap from 5 to 8 */
#define KIND_PAST_LISTED 23    /* past STAR_FIX, the highest listed */
#define KIND_NEGATIVE (-4)     /* below 0 */

/* The random plans draw their kinds from 0 up to below this: every listed
** kind and two past the highest. */
#define KIND_DRAWN_END (STAR_FIX + 3)

/* Returns a zero-filled record with the six fields the writer uses. */
inline tPlanRec MakeRec(int32_t navtype, const char *zId, const char *zName,
                        double lat, double lon, double alt) {
  tPlanRec Rec;
  memset(&Rec, 0, sizeof(Rec));
  Rec.navtype = navtype;
  snprintf(Rec.Id, sizeof(Rec.Id), "%s", zId);
  snprintf(Rec.Name, sizeof(Rec.Name), "%s", zName);
  Rec.lat = lat;
  Rec.lon = lon;
  Rec.alt = alt;
  return Rec;
}

/* Returns a record of the given kind, Id and Name with every real set to
** one of the three values dA, dB, dC in turn (lat, lon, alt first), and
** the reserved words at INT32_MIN, INT32_MAX and -1. */
inline tPlanRec ExtremeRec(int32_t navtype, const char *zId, const char *zName,
                           double dA, double dB, double dC) {
  tPlanRec Rec = MakeRec(navtype, zId, zName, 0, 0, 0);
  double *apReal[] = {&Rec.lat,     &Rec.lon,         &Rec.alt,
                      &Rec.freq,    &Rec.magdev,      &Rec.approach,
                      &Rec.range,   &Rec.windVel,     &Rec.windheading,
                      &Rec.heading, &Rec.dist,        &Rec.Tdist,
                      &Rec.ete,     &Rec.Tete,        &Rec.fuel,
                      &Rec.Tfuel,   &Rec.headingXXX,  &Rec.correctedheading,
                      &Rec.correctedvelocity};
  const double adValue[3] = {dA, dB, dC};
  for (size_t i = 0; i < sizeof(apReal) / sizeof(apReal[0]); i++) {
    /* memcpy keeps a signalling NaN's bits as they are. */
    memcpy(apReal[i], &adValue[i % 3], sizeof(double));
  }
  Rec.reserved[0] = INT32_MIN;
  Rec.reserved[1] = INT32_MAX;
  Rec.reserved[2] = -1;
  return Rec;
}

/* The out-of-range plan: every kind of value a host's record may hold that
** has no meaning as a position or altitude (NaNs, infinities, huge values,
** denormals, DBL_MIN, the edges of the 32-bit and 64-bit ranges), in every
** real of its items, and kinds without a type letter. */
inline std::vector<tPlanRec> ExtremePlan(void) {
  return {
      ExtremeRec(ID_AIRPORT, "QNAN", "QUIET NAN", kQuietNaN, kQuietNaN,
                 kQuietNaN),
      ExtremeRec(ID_VOR, "QNANN", "NEGATIVE QUIET NAN", kNegQuietNaN,
                 kNegQuietNaN, kNegQuietNaN),
      ExtremeRec(ID_NDB, "SNAN", "SIGNALLING NAN", kSignalNaN, kSignalNaN,
                 kSignalNaN),
      ExtremeRec(ID_GPS, "SNANN", "NEGATIVE SIGNALLING NAN", kNegSignalNaN,
                 kNegSignalNaN, kNegSignalNaN),
      ExtremeRec(ID_TOC, "PINF", "PLUS INFINITY", kInf, kInf, kInf),
      ExtremeRec(ID_BOD, "NINF", "MINUS INFINITY", -kInf, -kInf, -kInf),
      ExtremeRec(ID_JROUTE, "BIG", "1E300", 1e300, 1e300, 1e300),
      ExtremeRec(ID_VAWY, "NBIG", "-1E300", -1e300, -1e300, -1e300),
      ExtremeRec(SID_VOR, "DMAX", "DBL_MAX", DBL_MAX, -DBL_MAX, DBL_MAX),
      ExtremeRec(SID_NDB, "DMAXN", "-DBL_MAX", -DBL_MAX, DBL_MAX, -DBL_MAX),
      ExtremeRec(SID_FIX, "DEN", "DENORMALS", kMinDenormal, -kMaxDenormal,
                 kMinDenormal),
      ExtremeRec(STAR_VOR, "DENN", "NEGATIVE DENORMALS", -kMinDenormal,
                 kMaxDenormal, -kMaxDenormal),
      ExtremeRec(STAR_VOR, "DMIN", "DBL_MIN", DBL_MIN, -DBL_MIN, DBL_MIN),
      ExtremeRec(STAR_NDB, "I32P", "PAST INT32_MAX", 2147483648.0,
                 4294967296.5, 2147483648.0),
      ExtremeRec(STAR_FIX, "I32N", "PAST INT32_MIN", -2147483649.0,
                 -4294967296.5, -2147483649.0),
      ExtremeRec(ID_NDB, "I32E", "INT32 EDGES", 2147483647.0, -2147483648.0,
                 -2147483648.0),
      ExtremeRec(ID_VOR, "I64", "PAST THE 64-BIT RANGE", 1e19,
                 -9.2233720368547758e18, 1.8446744073709552e19),
      ExtremeRec(KIND_UNLISTED, "UNAN", "OTHER KIND, NAN", kQuietNaN,
                 kSignalNaN, kNegQuietNaN),
      ExtremeRec(KIND_UNLISTED_GAP, "UINF", "OTHER KIND, INFINITIES", kInf,
                 -kInf, DBL_MAX),
      ExtremeRec(ID_AIRPORT, "LAST", "DESTINATION", -kInf, kNegSignalNaN,
                 -DBL_MAX),
  };
}

/* Reads the bytes of the file at zPath exactly as stored into *pzBytes;
** returns 1 when the file opened and read to its end without an error,
** else 0 (with what could be read). */
inline int ReadFileBytes(const std::string &zPath, std::string *pzBytes) {
  pzBytes->clear();
  FILE *in = fopen(zPath.c_str(), "rb");
  if (!in) return 0;
  char buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), in)) > 0) pzBytes->append(buf, n);
  int isOk = !ferror(in);
  fclose(in);
  return isOk;
}

/* Returns the bytes of the file at zPath exactly as stored ("" if it
** cannot be read). */
inline std::string ReadBytes(const std::string &zPath) {
  std::string s;
  ReadFileBytes(zPath, &s);
  return s;
}

#endif /* TEST_VALUES_H */
