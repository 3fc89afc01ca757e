/*
** bench_export.cpp - what one export costs per plan item, against two floors.
**
** Loads the module by path as the host does, hands the stand-in flsupp a
** random plan of 10, 1,000, 100,000 or 1,000,000 items and times ExportPlan
** writing it into a scratch folder. In the same run the identical bytes are
** written two cheaper ways: formatted with the same printf formats in one
** plain loop over the items (the formatting floor), and already formatted,
** with one fwrite (the I/O floor). The floors find the highest altitude
** before they are timed, so what the export costs beyond the formatting
** floor is the module's own: its three reads of every item through flsupp
** and its buffers. Every run reports time per item and bytes per second; a
** summary at the end gives the export's CPU time per item as a ratio to
** each floor, and at each size as a ratio to 1,000 items.
**
**   brivanto-bench [--benchmark_* flags]   time the three writers
**   brivanto-bench --once=N                write a plan of N items once each
**                                          way and stop (for callgrind)
**
** `make bench` runs it with repetitions; bench/callgrind_ir.sh counts
** instructions per item with --once.
*/
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "flsupp.h"
#include "module_loader.h"
#include "plan_source.h"

/* The closing line's texts, as the module writes them. */
#define BENCH_BANNER "brivanto v0.32b6"
#define BENCH_ATTRIBUTION "FS2000 flight plan export"

/* A plan whose highest altitude is below this (feet) is flown VFR. */
#define BENCH_IFR_ALT 18000.0

/* Size of a position text buffer, as in the module. */
#define BENCH_POS_SIZE 128

/* Width of a record's Id and Name fields. */
#define BENCH_ID_WIDTH ((int)sizeof(((tPlanRec *)0)->Id))
#define BENCH_NAME_WIDTH ((int)sizeof(((tPlanRec *)0)->Name))

/* Plan sizes timed, smallest first. */
static const int32_t aBenchSize[] = {10, 1000, 100000, 1000000};
#define N_BENCH_SIZE ((int)(sizeof(aBenchSize) / sizeof(aBenchSize[0])))

/* The three ways of writing one plan file that are timed. */
enum { WAY_EXPORT, WAY_FORMAT, WAY_IO, N_WAY };
static const char *const azWayName[N_WAY] = {"export", "format_floor",
                                             "io_floor"};

/* The loaded module, the scratch folder and the files written there. */
static tModule gMod;
static char gzDir[256];
static char gzPath[N_WAY][300];

/* One plan size's material: its items, their highest altitude, the
** module's output for them, and why they cannot be timed (empty if they
** can). Kept for the whole run, so sizes can take turns. */
typedef struct tPlanSet {
  int32_t nRec;                /* items in the plan; 0 until it is made */
  std::vector<tPlanRec> aRec;  /* the items */
  double dCruiseAlt;           /* their highest altitude, as the module finds it */
  std::vector<char> aBytes;    /* the module's plan file for them */
  char zErr[512];              /* why the plan cannot be timed */
} tPlanSet;

/* A set for each timed size and one for --once; the set flsupp serves. */
static tPlanSet aSet[N_BENCH_SIZE + 1];
static const tPlanSet *gpServed = NULL;

/* Type letters by item kind; NULL marks a kind without one. */
static const char *const azLetter[] = {
    NULL, "N",  NULL, "V",  "A",  NULL, NULL, NULL, NULL, "I", NULL, "I", "I",
    "JA", "VA", "V",  "N",  "I",  NULL, NULL, "V",  "N",  "I", NULL, NULL};
#define N_LETTER ((int)(sizeof(azLetter) / sizeof(azLetter[0])))

/* Returns the next number of a splitmix64 sequence kept in *pState. */
static uint64_t RandNext(uint64_t *pState) {
  uint64_t z = (*pState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

/* Returns a number drawn evenly from [dLo, dHi). */
static double RandUniform(uint64_t *pState, double dLo, double dHi) {
  return dLo + (dHi - dLo) * (double)(RandNext(pState) >> 11) * 0x1.0p-53;
}

/* Fills zOut (room for nMax+1) with nMin to nMax characters of zAlpha. */
static void RandText(uint64_t *pState, char *zOut, int nMin, int nMax,
                     const char *zAlpha) {
  int nAlpha = (int)strlen(zAlpha);
  int n = nMin + (int)(RandNext(pState) % (uint64_t)(nMax - nMin + 1));
  for (int i = 0; i < n; i++) {
    zOut[i] = zAlpha[RandNext(pState) % (uint64_t)nAlpha];
  }
  zOut[n] = 0;
}

/* Fills aRec[0..nRec-1] with random items: every kind from 0 to 24, any
** position on the globe, altitudes from -1,000 to 45,000 feet. The same
** seed every run, so a plan of n items is always the same plan. */
static void MakePlan(tPlanRec *aRec, int32_t nRec) {
  uint64_t iState = 20000;
  for (int32_t i = 0; i < nRec; i++) {
    tPlanRec *pRec = &aRec[i];
    memset(pRec, 0, sizeof(*pRec));
    pRec->navtype = (int32_t)(RandNext(&iState) % N_LETTER);
    pRec->lat = RandUniform(&iState, -90.0, 90.0);
    pRec->lon = RandUniform(&iState, -180.0, 180.0);
    pRec->alt = RandUniform(&iState, -1000.0, 45000.0);
    pRec->freq = RandUniform(&iState, 108.0, 118.0);
    RandText(&iState, pRec->Id, 1, BENCH_ID_WIDTH - 1,
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    RandText(&iState, pRec->Name, 0, BENCH_NAME_WIDTH - 1,
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ -");
    pRec->dist = RandUniform(&iState, 0.0, 500.0);
    pRec->heading = RandUniform(&iState, 0.0, 360.0);
  }
}

/* Writes the position text of dValue into sOut (BENCH_POS_SIZE bytes):
** hemisphere letter zNeg or zPos, whole degrees, minutes. */
static void FloorPosition(double dValue, const char *zNeg, const char *zPos,
                          char *sOut) {
  const char *zHemi = zPos;
  if (dValue < 0) {
    zHemi = zNeg;
    dValue = dValue * -1.0;
  } else {
    dValue = dValue + 0.0;
  }
  int iDeg = (int)dValue;
  double dMin = 100.0 * (dValue - iDeg);
  dMin = 60.0 * dMin / 100.0;
  snprintf(sOut, BENCH_POS_SIZE, "%s%d* %0.2f'", zHemi, iDeg, dMin);
}

/* The formatting floor: writes the plan file for aRec[0..nRec-1] (highest
** altitude dCruiseAlt) to zPath with the module's formats, in one loop over
** the array; returns 1 when the file was written and closed. Never inlined,
** so callgrind can count it. */
__attribute__((noinline)) static int FormatFloorWrite(const char *zPath,
                                                      const tPlanRec *aRec,
                                                      int32_t nRec,
                                                      double dCruiseAlt) {
  char sLat[BENCH_POS_SIZE];
  char sLon[BENCH_POS_SIZE];
  FILE *OutFile = fopen(zPath, "w");
  if (!OutFile) return 0;
  const tPlanRec *pDept = &aRec[0];
  const tPlanRec *pDest = &aRec[nRec - 1];
  int isIfr = !(dCruiseAlt < BENCH_IFR_ALT);
  fprintf(OutFile, "[flightplan]\n");
  fprintf(OutFile, "title=%.*s to %.*s\n", BENCH_ID_WIDTH, pDept->Id,
          BENCH_ID_WIDTH, pDest->Id);
  fprintf(OutFile, "description=%.*s, %.*s\n", BENCH_ID_WIDTH, pDept->Id,
          BENCH_ID_WIDTH, pDest->Id);
  fprintf(OutFile, "type=%s\n", isIfr ? "IFR" : "VFR");
  fprintf(OutFile, "routetype=%s\n", isIfr ? "3" : "2");
  fprintf(OutFile, "cruising_altitude=%d\n", (int)dCruiseAlt);
  FloorPosition(pDept->lat, "S", "N", sLat);
  FloorPosition(pDept->lon, "W", "E", sLon);
  fprintf(OutFile, "departure_id=%.*s, %s, %s, %0+7d.00\n", BENCH_ID_WIDTH,
          pDept->Id, sLat, sLon, (int)pDept->alt);
  fprintf(OutFile, "departure_name=%.*s\n", BENCH_NAME_WIDTH, pDept->Name);
  FloorPosition(pDest->lat, "S", "N", sLat);
  FloorPosition(pDest->lon, "W", "E", sLon);
  fprintf(OutFile, "destination_id=%.*s, %s, %s, %0+7d.00\n", BENCH_ID_WIDTH,
          pDest->Id, sLat, sLon, (int)pDest->alt);
  fprintf(OutFile, "destination_name=%.*s\n", BENCH_NAME_WIDTH, pDest->Name);
  fprintf(OutFile, "alternate_name=\n");
  int32_t iIgnore = 0;
  for (int32_t iCur = 0; iCur < nRec; iCur++) {
    const tPlanRec *pRec = &aRec[iCur];
    const char *zLetter = NULL;
    if (pRec->navtype >= 0 && pRec->navtype < N_LETTER) {
      zLetter = azLetter[pRec->navtype];
    }
    const char *zComment = "";
    if (!zLetter) {
      zLetter = "U";
      zComment = ";";
      iIgnore++;
    }
    FloorPosition(pRec->lat, "S", "N", sLat);
    FloorPosition(pRec->lon, "W", "E", sLon);
    fprintf(OutFile, "%swaypoint.%d=%.*s, %s, %s, %s, %0+7d.00,\n", zComment,
            (int)(iCur - iIgnore), BENCH_ID_WIDTH, pRec->Id, zLetter, sLat,
            sLon, (int)pRec->alt);
  }
  fprintf(OutFile, ";created using ** %s ** %s\n", BENCH_BANNER,
          BENCH_ATTRIBUTION);
  return fclose(OutFile) == 0;
}

/* The I/O floor: writes aBytes[0..nBytes-1] to zPath with one fwrite;
** returns 1 when the file was written and closed. */
__attribute__((noinline)) static int IoFloorWrite(const char *zPath,
                                                  const char *aBytes,
                                                  size_t nBytes) {
  FILE *OutFile = fopen(zPath, "w");
  if (!OutFile) return 0;
  fwrite(aBytes, 1, nBytes, OutFile);
  return fclose(OutFile) == 0;
}

/* Reads the whole file zPath into *paOut; returns 1 on success. */
static int ReadFile(const char *zPath, std::vector<char> *paOut) {
  paOut->clear();
  FILE *in = fopen(zPath, "rb");
  if (!in) return 0;
  char aBuf[1 << 16];
  size_t n;
  while ((n = fread(aBuf, 1, sizeof(aBuf), in)) > 0) {
    paOut->insert(paOut->end(), aBuf, aBuf + n);
  }
  int isOk = !ferror(in);
  fclose(in);
  return isOk;
}

/* Returns 1 if the file zPath holds exactly the module's output for pSet;
** else 0, with the first differing byte in pSet->zErr. */
static int SameAsModule(tPlanSet *pSet, const char *zPath, const char *zWay) {
  std::vector<char> aOther;
  if (!ReadFile(zPath, &aOther)) {
    snprintf(pSet->zErr, sizeof(pSet->zErr), "%s: cannot read %s", zWay,
             zPath);
    return 0;
  }
  const std::vector<char> &aBytes = pSet->aBytes;
  size_t n = aOther.size() < aBytes.size() ? aOther.size() : aBytes.size();
  size_t i = 0;
  while (i < n && aOther[i] == aBytes[i]) i++;
  if (i == n && aOther.size() == aBytes.size()) return 1;
  snprintf(pSet->zErr, sizeof(pSet->zErr),
           "%s output differs from the module's at byte %zu (%zu vs %zu "
           "bytes)",
           zWay, i, aOther.size(), aBytes.size());
  return 0;
}

/* Makes the random plan of nRec items in pSet, writes it once each way and
** checks the floors wrote the module's bytes; any failure is left in
** pSet->zErr. */
static void MakePlanSet(tPlanSet *pSet, int32_t nRec) {
  pSet->nRec = nRec;
  pSet->zErr[0] = 0;
  pSet->aRec.assign((size_t)nRec, tPlanRec());
  MakePlan(pSet->aRec.data(), nRec);
  FlsuppSetPlan(pSet->aRec.data(), nRec);
  gpServed = pSet;
  pSet->dCruiseAlt = 0.0;
  for (const tPlanRec &Rec : pSet->aRec) {
    if (Rec.alt > pSet->dCruiseAlt) pSet->dCruiseAlt = Rec.alt;
  }
  char *zErr = pSet->zErr;
  size_t nErr = sizeof(pSet->zErr);
  if (gMod.xExportPlan(gzPath[WAY_EXPORT]) != 1) {
    snprintf(zErr, nErr, "ExportPlan(%s) failed", gzPath[WAY_EXPORT]);
    return;
  }
  if (!ReadFile(gzPath[WAY_EXPORT], &pSet->aBytes)) {
    snprintf(zErr, nErr, "cannot read %s", gzPath[WAY_EXPORT]);
    return;
  }
  if (!FormatFloorWrite(gzPath[WAY_FORMAT], pSet->aRec.data(), nRec,
                        pSet->dCruiseAlt)) {
    snprintf(zErr, nErr, "cannot write %s", gzPath[WAY_FORMAT]);
    return;
  }
  if (!SameAsModule(pSet, gzPath[WAY_FORMAT], azWayName[WAY_FORMAT])) return;
  if (!IoFloorWrite(gzPath[WAY_IO], pSet->aBytes.data(),
                    pSet->aBytes.size())) {
    snprintf(zErr, nErr, "cannot write %s", gzPath[WAY_IO]);
    return;
  }
  SameAsModule(pSet, gzPath[WAY_IO], azWayName[WAY_IO]);
}

/* Returns the set of the random plan of nRec items, made on first use, and
** makes it the plan the stand-in flsupp serves. */
static const tPlanSet *UsePlan(int32_t nRec) {
  tPlanSet *pSet = &aSet[N_BENCH_SIZE];
  for (int i = 0; i < N_BENCH_SIZE; i++) {
    if (aBenchSize[i] == nRec) pSet = &aSet[i];
  }
  if (pSet->nRec != nRec) {
    MakePlanSet(pSet, nRec);
  } else if (gpServed != pSet) {
    FlsuppSetPlan(pSet->aRec.data(), nRec);
    gpServed = pSet;
  }
  return pSet;
}

/* Adds the counters every way reports: items and bytes per second, and
** seconds per item (per_item). */
static void SetCounters(benchmark::State &state, const tPlanSet *pSet) {
  state.SetItemsProcessed((int64_t)state.iterations() * pSet->nRec);
  state.SetBytesProcessed((int64_t)state.iterations() *
                          (int64_t)pSet->aBytes.size());
  state.counters["per_item"] = benchmark::Counter(
      (double)pSet->nRec,
      benchmark::Counter::kIsIterationInvariantRate |
          benchmark::Counter::kInvert);
}

/* Times one way of writing the plan of state.range(0) items. */
static void BenchWay(benchmark::State &state, int iWay) {
  const tPlanSet *pSet = UsePlan((int32_t)state.range(0));
  if (pSet->zErr[0]) {
    state.SkipWithError(pSet->zErr);
    return;
  }
  const char *zPath = gzPath[iWay];
  const tPlanRec *aRec = pSet->aRec.data();
  const char *aBytes = pSet->aBytes.data();
  size_t nBytes = pSet->aBytes.size();
  for (auto _ : state) {
    int isOk = 0;
    if (iWay == WAY_EXPORT) {
      isOk = gMod.xExportPlan(zPath) == 1;
    } else if (iWay == WAY_FORMAT) {
      isOk = FormatFloorWrite(zPath, aRec, pSet->nRec, pSet->dCruiseAlt);
    } else {
      isOk = IoFloorWrite(zPath, aBytes, nBytes);
    }
    if (!isOk) {
      state.SkipWithError("writing the plan file failed");
      break;
    }
  }
  SetCounters(state, pSet);
}

/* Returns the smallest of aValue: the repetition least disturbed by
** other work on the machine. */
static double StatMin(const std::vector<double> &aValue) {
  double dMin = aValue.empty() ? 0.0 : aValue[0];
  for (double d : aValue) {
    if (d < dMin) dMin = d;
  }
  return dMin;
}

/* Seconds per item of each way at each size, as the runs report them:
** their sum, how many, and which statistic (0 runs, 1 median, 2 min). */
static double gaPerItem[N_WAY][N_BENCH_SIZE];
static int gaPerItemN[N_WAY][N_BENCH_SIZE];
static int gaPerItemStat[N_WAY][N_BENCH_SIZE];

/* Names of the statistics by rank, as the summary prints them. */
static const char *const azStatName[] = {"mean of the runs", "median repetition",
                                         "fastest repetition"};

/* Console output as usual, keeping each run's seconds per item for the
** summary: the min when repetitions give one, else the median, else the
** mean of runs. */
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

  /* Prints the runs and files their seconds per item by way and size. */
  void ReportRuns(const std::vector<Run> &aRun) override {
    benchmark::ConsoleReporter::ReportRuns(aRun);
    for (const Run &r : aRun) {
      if (r.error_occurred) continue;
      int iStat = 0;
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") {
          iStat = 1;
        } else if (r.aggregate_name == "min") {
          iStat = 2;
        } else {
          continue;
        }
      }
      auto pCounter = r.counters.find("per_item");
      if (pCounter == r.counters.end()) continue;
      int iWay = WayOf(r.run_name.function_name.c_str());
      int iSize = SizeOf(atol(r.run_name.args.c_str()));
      if (iWay < 0 || iSize < 0) continue;
      if (iStat < gaPerItemStat[iWay][iSize]) continue;
      if (iStat > gaPerItemStat[iWay][iSize]) {
        gaPerItemStat[iWay][iSize] = iStat;
        gaPerItem[iWay][iSize] = 0.0;
        gaPerItemN[iWay][iSize] = 0;
      }
      gaPerItem[iWay][iSize] += pCounter->second.value;
      gaPerItemN[iWay][iSize]++;
    }
  }

 private:
  /* Returns the way named zName, or -1. */
  static int WayOf(const char *zName) {
    for (int i = 0; i < N_WAY; i++) {
      if (strcmp(zName, azWayName[i]) == 0) return i;
    }
    return -1;
  }

  /* Returns the index of plan size n in aBenchSize, or -1. */
  static int SizeOf(long n) {
    for (int i = 0; i < N_BENCH_SIZE; i++) {
      if (aBenchSize[i] == n) return i;
    }
    return -1;
  }
};

/* Returns seconds per item of iWay at size iSize, or 0 if none ran. */
static double PerItem(int iWay, int iSize) {
  int n = gaPerItemN[iWay][iSize];
  return n ? gaPerItem[iWay][iSize] / n : 0.0;
}

/* Prints the ratios: the export against each floor, and against itself at
** 1,000 items, with the targets beside them. */
static void PrintSummary(void) {
  int iBase = 1;  /* 1,000 items */
  double dBase = PerItem(WAY_EXPORT, iBase);
  double dWorstFmt = 0.0, dWorstFlat = 0.0;
  printf("\nCPU time per item (%s; MB = 10^6 bytes)\n",
         azStatName[gaPerItemStat[WAY_EXPORT][iBase]]);
  printf("    items      export  format_floor    io_floor  export/format"
         "  export/io  vs 1,000  export MB/s\n");
  for (int i = 0; i < N_BENCH_SIZE; i++) {
    double dExp = PerItem(WAY_EXPORT, i);
    double dFmt = PerItem(WAY_FORMAT, i);
    double dIo = PerItem(WAY_IO, i);
    if (dExp == 0.0) continue;
    char sFmt[32] = "-", sIo[32] = "-", sFlat[32] = "-";
    if (dFmt > 0) snprintf(sFmt, sizeof(sFmt), "%.2fx", dExp / dFmt);
    if (dIo > 0) snprintf(sIo, sizeof(sIo), "%.2fx", dExp / dIo);
    if (dBase > 0) snprintf(sFlat, sizeof(sFlat), "%.2fx", dExp / dBase);
    double dBytesPerItem = (double)aSet[i].aBytes.size() / aBenchSize[i];
    printf("%9d %8.1f ns %10.1f ns %8.1f ns %14s %10s %9s %12.1f\n",
           (int)aBenchSize[i], dExp * 1e9, dFmt * 1e9, dIo * 1e9, sFmt, sIo,
           sFlat, dBytesPerItem / dExp / 1e6);
    if (i >= iBase && dFmt > 0 && dExp / dFmt > dWorstFmt) {
      dWorstFmt = dExp / dFmt;
    }
    if (i >= iBase && dBase > 0) {
      double dFlat = dExp / dBase > dBase / dExp ? dExp / dBase : dBase / dExp;
      if (dFlat > dWorstFlat) dWorstFlat = dFlat;
    }
  }
  if (dWorstFmt > 0) {
    printf("export / formatting floor, worst of 1,000 to 1,000,000 items: "
           "%.2fx (target 1.2x or less)\n", dWorstFmt);
  }
  if (dWorstFlat > 0) {
    printf("cost per item, widest spread from 1,000 to 1,000,000 items:   "
           "%.2fx (target 1.3x or less)\n", dWorstFlat);
  }
}

/* Removes the scratch files and folder. */
static void RemoveScratch(void) {
  for (int i = 0; i < N_WAY; i++) unlink(gzPath[i]);
  rmdir(gzDir);
}

/* Makes the scratch folder under $TMPDIR (or /tmp) and names the files
** written there; returns 1 on success. */
static int MakeScratch(void) {
  const char *zTmp = getenv("TMPDIR");
  if (!zTmp || !zTmp[0]) zTmp = "/tmp";
  int nDir = snprintf(gzDir, sizeof(gzDir), "%s/brivanto-bench.XXXXXX", zTmp);
  if (nDir <= 0 || nDir >= (int)sizeof(gzDir) || !mkdtemp(gzDir)) {
    fprintf(stderr, "brivanto-bench: cannot make a folder in %s\n", zTmp);
    return 0;
  }
  for (int i = 0; i < N_WAY; i++) {
    snprintf(gzPath[i], sizeof(gzPath[i]), "%s/%s.pln", gzDir, azWayName[i]);
  }
  return 1;
}

/* Takes --once=N out of argv; returns N, 0 if it is not there, or -1 if N
** is not a plan size from 1 to 2,147,483,647. */
static long TakeOnceFlag(int *pArgc, char **azArgv) {
  long nOnce = 0;
  int j = 1;
  for (int i = 1; i < *pArgc; i++) {
    if (strncmp(azArgv[i], "--once=", 7) == 0) {
      char *zEnd = NULL;
      nOnce = strtol(azArgv[i] + 7, &zEnd, 10);
      if (zEnd == azArgv[i] + 7 || *zEnd || nOnce <= 0 || nOnce > INT32_MAX) {
        nOnce = -1;
      }
    } else {
      azArgv[j++] = azArgv[i];
    }
  }
  *pArgc = j;
  azArgv[j] = NULL;
  return nOnce;
}

int main(int argc, char **argv) {
  long nOnce = TakeOnceFlag(&argc, argv);
  if (nOnce < 0) {
    fprintf(stderr, "brivanto-bench: --once takes a plan size from 1\n");
    return 1;
  }
  char zLoadErr[512];
  if (!LoadModule(BRIVANTO_MODULE_PATH, &gMod, zLoadErr, sizeof(zLoadErr))) {
    fprintf(stderr, "brivanto-bench: %s: %s\n", BRIVANTO_MODULE_PATH,
            zLoadErr);
    return 1;
  }
  if (!MakeScratch()) return 1;

  int rc = 0;
  if (nOnce > 0) {
    /* Each way runs exactly once, when the plan is made. */
    const tPlanSet *pSet = UsePlan((int32_t)nOnce);
    if (pSet->zErr[0] == 0) {
      printf("%ld items, %zu bytes, written once each way\n", nOnce,
             pSet->aBytes.size());
    } else {
      fprintf(stderr, "brivanto-bench: %s\n", pSet->zErr);
      rc = 1;
    }
  } else {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      RemoveScratch();
      return 1;
    }
    /* By size, then by way, so the three ways of one size run together. */
    for (int i = 0; i < N_BENCH_SIZE; i++) {
      for (int iWay = 0; iWay < N_WAY; iWay++) {
        benchmark::RegisterBenchmark(azWayName[iWay], BenchWay, iWay)
            ->Arg(aBenchSize[i])
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", StatMin);
      }
    }
    SummaryReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    PrintSummary();
  }
  RemoveScratch();
  UnloadModule(&gMod);
  return rc;
}
