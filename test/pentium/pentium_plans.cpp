/*
** pentium_plans.cpp - makes the plans the emulated-Pentium tests export,
** and Wine's file of each, for the loader's files to be compared with.
**
** Usage (under Wine, as the windows preset's ctest runs it):
**   pentium_plans MODULE SAMPLE_CSV OUTDIR
** For each plan NAME it writes OUTDIR/NAME.plan, the plan as raw 205-byte
** tPlanRec records (what pe_loader serves through PlanGetItem), and
** OUTDIR/NAME.wine.pln, the file MODULE (brivanto.dll, loaded with
** LoadLibrary, with the stand-in flsupp.dll serving the plan) writes for
** it. The plans:
**   worked_example  samples/worked_example.csv, read as the stand-in host
**                   reads it
**   hostile_1, hostile_2  random plans of 3,000 and 5,000 items (fixed
**                   seeds): MakePlan's ordinary items, then fields replaced
**                   at random by positions beyond +-90 and +-180 up to 1e300
**                   and DBL_MAX, NaN of either sign, infinities, negative
**                   zero, denormals, positions whose minutes lie exactly
**                   halfway between two hundredths, altitudes beyond the
**                   32-bit range, Id and Name with no NUL, and kinds
**                   without a type letter
**   signalling_nans  items whose latitude, longitude and altitude are
**                   signalling NaNs of both signs and every payload of
**                   nan_records.h, made from their bits and written as
**                   bytes (never through the x87, which would quiet them),
**                   between ordinary items
**   one_buffer, two_buffers  plans whose files end exactly on the
**                   module's output buffer (PLAN_BUFFER_SIZE bytes) and on
**                   twice it, where the last buffer is full and nothing is
**                   left for the last flush (plan_sizes.h); Wine's file must
**                   come out at that size
**   empty           no item (ExportPlan refuses it; no .wine.pln is made)
** Exit status: 0 all written, 1 an export or a write failed or a plan
** missed its size, 2 bad usage.
*/
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

/* MakePlan and its random numbers; the header's floors go unused here. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include "bench_floors.h"
#pragma GCC diagnostic pop

#include "flsupp.h"
#include "module_loader.h"
#include "nan_records.h"
#include "plan_csv.h"
#include "plan_sizes.h"
#include "test_values.h"

/* Room for a file path made here. */
#define PATH_SIZE 1024

/* Returns dValue with 1 in nOdds chances replaced by a hostile real: an
** out-of-range, huge or not-a-number value, a signed zero, a denormal, or
** (isPosition) a position whose minutes are an exact tie at the
** hundredths, with whole degrees below nTieDeg. */
static double Hostile(uint64_t *pState, double dValue, uint64_t nOdds,
                      int isPosition, int nTieDeg) {
  static const double aSpecial[] = {
      kQuietNaN, kNegQuietNaN, kInf, -kInf, -0.0, 0.0, DBL_MAX, -DBL_MAX, 1e300,
      -1e300, kMinDenormal, -DBL_MIN, 90.0, -90.0,
      180.0, -180.0, 90.000000001, -180.5, 359.99999999, 1e10, -4294967296.5,
      2147483647.5, 2147483648.0, -2147483648.5, -2147483649.0, 3e9, -1e19,
      9007199254740992.0 + 2147483648.0};
  const uint64_t nSpecial = sizeof(aSpecial) / sizeof(aSpecial[0]);
  if (RandNext(pState) % nOdds) return dValue;
  uint64_t iPick = RandNext(pState) % (nSpecial + 3);
  if (iPick < nSpecial) return aSpecial[iPick];
  if (iPick == nSpecial) return RandUniform(pState, -1e6, 1e6);
  if (iPick == nSpecial + 1) return RandUniform(pState, -1e300, 1e300);
  if (!isPosition) return RandUniform(pState, -1e12, 1e12);
  /* k/32 of a degree with k odd is 1.875 k minutes: 187.5 k hundredths,
  ** exactly half-way, and every step of the module's arithmetic on it is
  ** exact. */
  double dDeg = (double)(RandNext(pState) % (uint64_t)nTieDeg);
  double dTie = dDeg + (double)(2 * (RandNext(pState) % 16) + 1) / 32.0;
  return (RandNext(pState) & 1) ? -dTie : dTie;
}

/* Makes the random plan of nRec items for iSeed into *pPlan: MakePlan's
** items with fields made hostile at random. */
static void HostilePlan(uint64_t iSeed, int32_t nRec, std::vector<tPlanRec> *pPlan) {
  /* Kinds the host does not list: each gap's edges between the listed
  ** ones, past the highest, and far out. */
  static constexpr int32_t aNoLetter[] = {
      0,           KIND_UNLISTED,    ID_AIRPORT + 1,   ID_TOC - 1,
      SID_FIX + 1, STAR_VOR - 1,     KIND_PAST_LISTED, STAR_FIX + 2,
      KIND_DRAWN_END, 99,            KIND_NEGATIVE,    -1,
      INT32_MIN,   INT32_MAX};
  static_assert(
      [] {
        for (int32_t k : aNoLetter) {
          if (ExpectedTypeLetter(k)) return false;
        }
        return true;
      }(),
      "every kind of aNoLetter is one the host does not list");
  const uint64_t nNoLetter = sizeof(aNoLetter) / sizeof(aNoLetter[0]);
  pPlan->assign((size_t)nRec, tPlanRec());
  MakePlan(pPlan->data(), nRec);
  uint64_t iState = iSeed;
  for (tPlanRec &Rec : *pPlan) {
    Rec.lat = Hostile(&iState, Rec.lat, 3, 1, 90);
    Rec.lon = Hostile(&iState, Rec.lon, 3, 1, 180);
    Rec.alt = Hostile(&iState, Rec.alt, 4, 0, 0);
    if (RandNext(&iState) % 6 == 0) {
      Rec.navtype = aNoLetter[RandNext(&iState) % nNoLetter];
    }
    if (RandNext(&iState) % 8 == 0) {
      for (char &c : Rec.Id) c = "ABCXYZ019"[RandNext(&iState) % 9];
    }
    if (RandNext(&iState) % 8 == 0) {
      memset(Rec.Name, 'N', sizeof(Rec.Name));
      memset(&Rec.magdev, 'Z', sizeof(Rec.magdev));
    }
  }
}

/* Makes into *pPlan the plan of signalling NaNs: for each pattern of
** kaSignalNaNBits, an item with it in the latitude, the longitude and the
** altitude, and one with it in each alone beside the ordinary bits of
** the next pattern's row; an ordinary item first and last. */
static void SignalNaNPlan(std::vector<tPlanRec> *pPlan) {
  const size_t nBits = sizeof(kaSignalNaNBits) / sizeof(kaSignalNaNBits[0]);
  tPlanRec Rec;
  pPlan->clear();
  MakeBitsRec(&Rec, ID_AIRPORT, "FIRST", BITS_1, BITS_2, BITS_1200);
  pPlan->push_back(Rec);
  for (size_t i = 0; i < nBits; i++) {
    uint64_t iBits = kaSignalNaNBits[i];
    uint64_t iNext = kaSignalNaNBits[(i + 1) % nBits];
    MakeBitsRec(&Rec, ID_VOR, "ALL", iBits, iBits, iBits);
    pPlan->push_back(Rec);
    MakeBitsRec(&Rec, ID_NDB, "LAT", iBits, BITS_2, BITS_18000);
    pPlan->push_back(Rec);
    MakeBitsRec(&Rec, ID_GPS, "LON", BITS_1, iBits, BITS_17999);
    pPlan->push_back(Rec);
    MakeBitsRec(&Rec, 2, "ALT", iNext, BITS_2, iBits);
    pPlan->push_back(Rec);
  }
  MakeBitsRec(&Rec, ID_AIRPORT, "LAST", BITS_2, BITS_1, BITS_1200);
  pPlan->push_back(Rec);
}

/* Returns 1 when the file at zPath holds exactly nWant bytes; otherwise
** says so and returns 0. */
static int HasSize(const char *zPath, size_t nWant) {
  size_t nGot = ReadBytes(zPath).size();
  if (nGot == nWant) return 1;
  fprintf(stderr, "pentium_plans: %s holds %u bytes, want %u\n", zPath, (unsigned)nGot,
          (unsigned)nWant);
  return 0;
}

/* Writes aPlan to zPath as raw records; returns 1 when all was written. */
static int WriteRaw(const char *zPath, const std::vector<tPlanRec> &aPlan) {
  FILE *pFile = fopen(zPath, "wb");
  if (!pFile) return 0;
  size_t nDone = aPlan.empty() ? 0 : fwrite(aPlan.data(), sizeof(tPlanRec), aPlan.size(), pFile);
  int isWritten = nDone == aPlan.size();
  if (fclose(pFile) != 0) isWritten = 0;
  return isWritten;
}

/* Writes OUTDIR/zName.plan and, for a plan with items, Wine's export of it,
** OUTDIR/zName.wine.pln; returns 1 when both were written. */
static int MakeCase(const tModule *pMod, const char *zOutDir, const char *zName,
                    const std::vector<tPlanRec> &aPlan) {
  char sPath[PATH_SIZE];
  snprintf(sPath, sizeof(sPath), "%s/%s.plan", zOutDir, zName);
  if (!WriteRaw(sPath, aPlan)) {
    fprintf(stderr, "pentium_plans: cannot write %s\n", sPath);
    return 0;
  }
  if (aPlan.empty()) return 1;
  FlsuppSetPlan(aPlan.data(), (int32_t)aPlan.size());
  snprintf(sPath, sizeof(sPath), "%s/%s.wine.pln", zOutDir, zName);
  if (pMod->xExportPlan(sPath) != 1) {
    fprintf(stderr, "pentium_plans: ExportPlan(%s) under Wine did not return 1\n", sPath);
    return 0;
  }
  printf("%s: %u items\n", zName, (unsigned)aPlan.size());
  return 1;
}

/* Makes every plan and Wine's file of each; returns the exit status. */
int main(int nArg, char **azArg) {
  if (nArg != 4) {
    fprintf(stderr, "usage: pentium_plans MODULE SAMPLE_CSV OUTDIR\n");
    return 2;
  }
  char sErr[512];
  tModule Mod;
  if (!LoadModule(azArg[1], &Mod, sErr, sizeof(sErr))) {
    fprintf(stderr, "pentium_plans: %s\n", sErr);
    return 2;
  }
  std::vector<tPlanRec> aPlan;
  if (!ReadPlanCsv(azArg[2], &aPlan, sErr, sizeof(sErr))) {
    fprintf(stderr, "pentium_plans: %s\n", sErr);
    return 2;
  }
  int isOk = MakeCase(&Mod, azArg[3], "worked_example", aPlan);
  HostilePlan(1, 3000, &aPlan);
  isOk &= MakeCase(&Mod, azArg[3], "hostile_1", aPlan);
  HostilePlan(2, 5000, &aPlan);
  isOk &= MakeCase(&Mod, azArg[3], "hostile_2", aPlan);
  SignalNaNPlan(&aPlan);
  isOk &= MakeCase(&Mod, azArg[3], "signalling_nans", aPlan);
  const struct {
    const char *zName;  /* the plan's name */
    size_t nBytes;      /* its file's size */
  } aEdge[] = {{"one_buffer", PLAN_BUFFER_SIZE}, {"two_buffers", 2 * PLAN_BUFFER_SIZE}};
  for (const auto &Edge : aEdge) {
    tSizeCase Case = SizedCase(Edge.nBytes);
    isOk &= MakeCase(&Mod, azArg[3], Edge.zName, Case.aPlan);
    char sPath[PATH_SIZE];
    snprintf(sPath, sizeof(sPath), "%s/%s.wine.pln", azArg[3], Edge.zName);
    isOk &= HasSize(sPath, Edge.nBytes);
  }
  aPlan.clear();
  isOk &= MakeCase(&Mod, azArg[3], "empty", aPlan);
  UnloadModule(&Mod);
  return isOk ? 0 : 1;
}
