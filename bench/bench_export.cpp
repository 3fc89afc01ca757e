/*
** bench_export.cpp - what one export costs per plan item, against its
** floors and the true limit.
**
** Loads the module by path as the host does, hands the stand-in flsupp a
** random plan of 10, 1,000, 10,000, 100,000 or 1,000,000 items and times
** ExportPlan writing it into a scratch folder. In the same run the
** identical bytes are written four cheaper ways: formatted with the same
** printf formats in one plain loop over the items (the formatting floor,
** the plainest stdio writer); already formatted, after the very host
** calls one export makes, with the system's writes in the module's buffer
** size (the true limit: what is left when formatting costs nothing); the
** same calls and writes, each write made between the calls where the
** export's buffer makes it (the streamed limit: what is left of an export
** that writes as it goes); and already formatted, with one fwrite (the
** I/O floor). The formatting floor
** finds the highest altitude before it is timed, so what the export costs
** beyond it is the module's own: its 2n + 2 reads of items through flsupp
** (the order include/plan_source.h gives) and its buffers. Every run
** reports time per item and bytes per second; a summary at the end names
** the build (x86-64, or 32-bit x86 with the DLL's code generation: the
** bench32 preset) and gives the export's CPU time per item, of the
** fastest and of the median repetition, as a ratio to each limit and to
** each floor, and at each size as a ratio to 10,000 items. The plans
** and floors are in bench_floors.h, shared with the Windows benchmark
** (bench_windows.cpp), which alone times the shipped DLL under Wine; this
** one alone gives CPU time and instruction counts. The ways and their
** byte comparison are in bench_ways.h, shared with brivanto-bench-check
** (bench_check.cpp), which `make test` runs.
**
** Before anything is timed, the plan of every size is made and written
** once each way, and every way's file is compared with the export's byte
** for byte; any difference stops the bench with the size, the way and the
** first differing byte.
**
** A second build of the module (--other=PATH, else the environment
** variable BRIVANTO_OTHER_MODULE: another commit's brivanto.so, of this
** bench's kind) is loaded beside the bench's own and timed as a sixth
** way, other_export, once its files have matched the export's at every
** size. Separate runs of one module on a loaded machine differ by up to
** 1.4x; within one run, with the repetitions in random order
** (--benchmark_enable_random_interleaving), load falls on both exports
** alike. A last block gives, at each size, the two exports' medians and
** their ratio (`make bench-pair`, bench/bench_pair.sh).
**
** What the plans do to the branch predictor: an item's kind, hemispheres,
** degrees, minutes and altitude are random, so each line would take its
** own path through any branch of the writer that depends on them (the
** writer computes those fields instead: src/plan_writer.cpp). A plan is
** written over and over, the same items every time, and a plan of 1,000
** items (some thousands of such branches) is short enough for the
** predictor to learn within the run: its export would look cheaper than a
** route seen once makes it. 1,000,000 items are far more than the
** predictor holds, so that plan stays unlearned on every pass: its cost
** per item is the honest one.
** Below 10,000 items opening, truncating and closing the file weigh on
** every way alike and hide the cost per item, so its spread is measured
** from 10,000 items up only.
**
**   brivanto-bench [--benchmark_* flags]   time the five ways
**   brivanto-bench --other=PATH [...]      the same and the other module's
**                                          export
**   brivanto-bench --once=N                write a plan of N items once each
**                                          way and stop (for callgrind)
**
** `make bench` runs it with repetitions, the build of the linux preset
** (x86-64) and then that of the bench32 preset (32-bit x86, the DLL's
** code generation); bench/callgrind_ir.sh counts instructions per item of
** the x86-64 one with --once.
*/
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bench_ways.h"

/* Plan sizes timed, smallest first. */
static const int32_t aBenchSize[] = {10, 1000, 10000, 100000, 1000000};
#define N_BENCH_SIZE ((int)(sizeof(aBenchSize) / sizeof(aBenchSize[0])))

/* A set for each timed size and one for --once; the set flsupp serves. */
static tPlanSet aSet[N_BENCH_SIZE + 1];
static const tPlanSet *gpServed = NULL;

/* Returns the set of the random plan of nRec items, made on first use, and
** makes it the plan the stand-in flsupp serves. */
static const tPlanSet *UsePlan(int32_t nRec) {
  tPlanSet *pSet = &aSet[N_BENCH_SIZE];
  for (int i = 0; i < N_BENCH_SIZE; i++) {
    if (aBenchSize[i] == nRec) pSet = &aSet[i];
  }
  if (pSet->nRec != nRec) {
    MakePlanSet(pSet, nRec);
    gpServed = pSet;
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
    } else if (iWay == WAY_OTHER) {
      isOk = gOther.xExportPlan(zPath) == 1;
    } else if (iWay == WAY_FORMAT) {
      isOk = FormatFloorWrite(zPath, aRec, pSet->nRec, pSet->dCruiseAlt);
    } else if (iWay == WAY_LIMIT) {
      isOk = LimitWrite(zPath, aBytes, nBytes);
    } else if (iWay == WAY_STREAM) {
      isOk = StreamedLimitWrite(zPath, aBytes, nBytes, pSet->aSpill);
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

/* The statistics the summary can take for one way at one size. */
enum { STAT_MEAN, STAT_MEDIAN, STAT_MIN, N_STAT };

/* Seconds per item of each way at each size, by statistic, as the runs
** report them: their sum and how many (several only for STAT_MEAN, the
** mean of plain runs when there are no repetitions). */
static double gaPerItem[N_STAT][N_WAY][N_BENCH_SIZE];
static int gaPerItemN[N_STAT][N_WAY][N_BENCH_SIZE];

/* Console output as usual, keeping each run's seconds per item for the
** summary: plain runs, and the median and min of repetitions. */
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

  /* Prints the runs and files their seconds per item by statistic, way
  ** and size. */
  void ReportRuns(const std::vector<Run> &aRun) override {
    benchmark::ConsoleReporter::ReportRuns(aRun);
    for (const Run &r : aRun) {
      if (r.error_occurred) continue;
      int iStat = STAT_MEAN;
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") {
          iStat = STAT_MEDIAN;
        } else if (r.aggregate_name == "min") {
          iStat = STAT_MIN;
        } else {
          continue;
        }
      }
      auto pCounter = r.counters.find("per_item");
      if (pCounter == r.counters.end()) continue;
      int iWay = WayOf(r.run_name.function_name.c_str());
      int iSize = SizeOf(atol(r.run_name.args.c_str()));
      if (iWay < 0 || iSize < 0) continue;
      gaPerItem[iStat][iWay][iSize] += pCounter->second.value;
      gaPerItemN[iStat][iWay][iSize]++;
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

/* The summary's two views of the repetitions: the fastest (least disturbed
** by other work) and the median (the typical one). */
enum { VIEW_FASTEST, VIEW_MEDIAN, N_VIEW };
static const char *const azViewName[N_VIEW] = {"fastest", "median"};

/* Returns the statistic view iView takes for iWay at size iSize: the min
** (fastest) or the median of the repetitions, or the mean of plain runs
** when there were none; -1 if nothing ran. */
static int StatOf(int iView, int iWay, int iSize) {
  int iWant = iView == VIEW_FASTEST ? STAT_MIN : STAT_MEDIAN;
  if (gaPerItemN[iWant][iWay][iSize]) return iWant;
  if (gaPerItemN[STAT_MEAN][iWay][iSize]) return STAT_MEAN;
  return -1;
}

/* Returns seconds per item of iWay at size iSize in view iView, or 0 if
** none ran. */
static double PerItem(int iView, int iWay, int iSize) {
  int iStat = StatOf(iView, iWay, iSize);
  if (iStat < 0) return 0.0;
  return gaPerItem[iStat][iWay][iSize] / gaPerItemN[iStat][iWay][iSize];
}

/* Targets of the export's median and fastest CPU time per item, from
** 1,000 items on: against the true limit, against the formatting floor
** (what the export had reached, to be kept); and, from 10,000 items on,
** the widest spread of the cost per item against 10,000 items. */
#define TARGET_LIMIT_RATIO 1.5
#define TARGET_FORMAT_RATIO 0.43
#define TARGET_FLAT_RATIO 1.3

/* Writes dNum / dDen as "0.00x" into sOut (32 bytes), or "-" when dDen
** is not above 0. */
static void RatioText(char *sOut, double dNum, double dDen) {
  if (dDen > 0) {
    snprintf(sOut, 32, "%.2fx", dNum / dDen);
  } else {
    snprintf(sOut, 32, "-");
  }
}

/* The build whose code is timed, as the summary names it. */
#if defined(__x86_64__)
#  define BENCH_BUILD "x86-64"
#elif defined(__i386__) && !defined(__SSE__)
#  define BENCH_BUILD "32-bit x86, x87 arithmetic (the DLL's code generation)"
#elif defined(__i386__)
#  define BENCH_BUILD "32-bit x86 with SSE"
#else
#  define BENCH_BUILD "an unknown processor"
#endif

/* Prints the ratios: the export against each limit and each floor,
** and against itself at 10,000 items, with the targets beside them; at
** each size one line for the fastest repetition and one for the median
** (one line for the mean when there were no repetitions). */
static void PrintSummary(void) {
  static const char *const azStatName[N_STAT] = {
      "mean of the runs", "median repetition", "fastest repetition"};
  int iFirst = 1; /* 1,000 items: the first size the ratios count */
  int iBase = 2;  /* 10,000 items: the first size of the spread */
  double aWorstLimit[N_VIEW] = {0.0, 0.0};
  double aWorstStream[N_VIEW] = {0.0, 0.0};
  double aWorstFmt[N_VIEW] = {0.0, 0.0};
  double aWorstFlat[N_VIEW] = {0.0, 0.0};
  int iStatFast = -1, iStatMed = -1;
  for (int i = 0; i < N_BENCH_SIZE && iStatFast < 0; i++) {
    iStatFast = StatOf(VIEW_FASTEST, WAY_EXPORT, i);
    iStatMed = StatOf(VIEW_MEDIAN, WAY_EXPORT, i);
  }
  printf("\n%s: CPU time per item (fastest: %s, median: %s; "
         "MB = 10^6 bytes; true limit: the host calls and system writes "
         "alone; streamed: the same, each write where the export's buffer "
         "makes it)\n",
         BENCH_BUILD, iStatFast < 0 ? "-" : azStatName[iStatFast],
         iStatMed < 0 ? "-" : azStatName[iStatMed]);
  printf("    items     view      export  true_limit    streamed  format_floor"
         "    io_floor  export/limit  export/streamed  export/format  export/io"
         " vs 10,000  export MB/s\n");
  for (int i = 0; i < N_BENCH_SIZE; i++) {
    for (int iView = 0; iView < N_VIEW; iView++) {
      /* Without repetitions both views are the runs' mean: print it once. */
      if (iView == VIEW_MEDIAN && StatOf(VIEW_MEDIAN, WAY_EXPORT, i) ==
                                      StatOf(VIEW_FASTEST, WAY_EXPORT, i)) {
        continue;
      }
      double dExp = PerItem(iView, WAY_EXPORT, i);
      double dFmt = PerItem(iView, WAY_FORMAT, i);
      double dLimit = PerItem(iView, WAY_LIMIT, i);
      double dIo = PerItem(iView, WAY_IO, i);
      double dStream = PerItem(iView, WAY_STREAM, i);
      double dBase = PerItem(iView, WAY_EXPORT, iBase);
      if (dExp == 0.0) continue;
      char sLimit[32], sStream[32], sFmt[32], sIo[32], sFlat[32];
      RatioText(sLimit, dExp, dLimit);
      RatioText(sStream, dExp, dStream);
      RatioText(sFmt, dExp, dFmt);
      RatioText(sIo, dExp, dIo);
      RatioText(sFlat, dExp, dBase);
      double dBytesPerItem = (double)aSet[i].aBytes.size() / aBenchSize[i];
      printf("%9d %8s %8.1f ns %8.1f ns %8.1f ns %10.1f ns %8.1f ns %13s"
             " %16s %14s %10s %9s %12.1f\n",
             (int)aBenchSize[i], azViewName[iView], dExp * 1e9,
             dLimit * 1e9, dStream * 1e9, dFmt * 1e9, dIo * 1e9, sLimit,
             sStream, sFmt, sIo, sFlat, dBytesPerItem / dExp / 1e6);
      if (i < iFirst) continue;
      if (dLimit > 0 && dExp / dLimit > aWorstLimit[iView]) {
        aWorstLimit[iView] = dExp / dLimit;
      }
      if (dStream > 0 && dExp / dStream > aWorstStream[iView]) {
        aWorstStream[iView] = dExp / dStream;
      }
      if (dFmt > 0 && dExp / dFmt > aWorstFmt[iView]) {
        aWorstFmt[iView] = dExp / dFmt;
      }
      if (i >= iBase && dBase > 0) {
        double dFlat =
            dExp / dBase > dBase / dExp ? dExp / dBase : dBase / dExp;
        if (dFlat > aWorstFlat[iView]) aWorstFlat[iView] = dFlat;
      }
    }
  }
  if (aWorstLimit[VIEW_FASTEST] > 0) {
    printf("export / true limit, worst of 1,000 to 1,000,000 items:        "
           "%.2fx fastest, %.2fx median (target %.2gx or less)\n",
           aWorstLimit[VIEW_FASTEST], aWorstLimit[VIEW_MEDIAN],
           TARGET_LIMIT_RATIO);
  }
  if (aWorstStream[VIEW_FASTEST] > 0) {
    printf("export / streamed limit, worst of 1,000 to 1,000,000 items:    "
           "%.2fx fastest, %.2fx median (no target: the module's own cost)\n",
           aWorstStream[VIEW_FASTEST], aWorstStream[VIEW_MEDIAN]);
  }
  if (aWorstFmt[VIEW_FASTEST] > 0) {
    printf("export / formatting floor, worst of 1,000 to 1,000,000 items: "
           "%.2fx fastest, %.2fx median (target %.2gx or less)\n",
           aWorstFmt[VIEW_FASTEST], aWorstFmt[VIEW_MEDIAN],
           TARGET_FORMAT_RATIO);
  }
  if (aWorstFlat[VIEW_FASTEST] > 0) {
    printf("cost per item, widest spread from 10,000 to 1,000,000 items:  "
           "%.2fx fastest, %.2fx median (target %.2gx or less)\n",
           aWorstFlat[VIEW_FASTEST], aWorstFlat[VIEW_MEDIAN],
           TARGET_FLAT_RATIO);
  }
}

/* Prints, when a second module was timed, its export beside this build's
** at each size: the two medians of the repetitions and their ratio (this
** build's over the other's: above 1.00x, this build is the slower), and
** the same of the fastest repetitions. */
static void PrintPairSummary(void) {
  if (!gOther.hLib) return;
  int iStat = -1;
  for (int i = 0; i < N_BENCH_SIZE && iStat < 0; i++) {
    iStat = StatOf(VIEW_MEDIAN, WAY_OTHER, i);
  }
  if (iStat < 0) return;
  printf("\n%s: this build's export against the other module's, %s, "
         "timed in one process (%s; CPU time per item)\n",
         BENCH_BUILD, gzOther,
         iStat == STAT_MEDIAN ? "median and fastest of the repetitions"
                              : "mean of the runs, no repetitions");
  for (int i = 0; i < N_BENCH_SIZE; i++) {
    double dMed = PerItem(VIEW_MEDIAN, WAY_EXPORT, i);
    double dMedOther = PerItem(VIEW_MEDIAN, WAY_OTHER, i);
    double dFast = PerItem(VIEW_FASTEST, WAY_EXPORT, i);
    double dFastOther = PerItem(VIEW_FASTEST, WAY_OTHER, i);
    if (dMed == 0.0 || dMedOther == 0.0) continue;
    char sMed[32], sFast[32];
    RatioText(sMed, dMed, dMedOther);
    RatioText(sFast, dFast, dFastOther);
    printf("pair %9d items: export / other_export, medians %.1f / %.1f ns = "
           "%s (fastest %.1f / %.1f ns = %s)\n",
           (int)aBenchSize[i], dMed * 1e9, dMedOther * 1e9, sMed,
           dFast * 1e9, dFastOther * 1e9, sFast);
  }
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

/* Makes the plan of every timed size and compares its ways' files before
** anything is timed; returns 1 when every way at every size wrote the
** module's bytes, else 0 with the first difference printed. */
static int CheckEverySize(void) {
  for (int i = 0; i < N_BENCH_SIZE; i++) {
    const tPlanSet *pSet = UsePlan(aBenchSize[i]);
    if (pSet->zErr[0]) {
      fprintf(stderr, "brivanto-bench: %s\n", pSet->zErr);
      return 0;
    }
  }
  if (gOther.hLib) {
    printf("The other module, %s, wrote this build's bytes at every size "
           "(10 to 1,000,000 items)\n", gzOther);
  }
  return 1;
}

int main(int argc, char **argv) {
  long nOnce = TakeOnceFlag(&argc, argv);
  if (nOnce < 0) {
    fprintf(stderr, "brivanto-bench: --once takes a plan size from 1\n");
    return 1;
  }
  if (!BenchTakeOther(&argc, argv)) {
    fprintf(stderr, "brivanto-bench: --other takes the path of a "
                    "brivanto.so\n");
    return 1;
  }
  if (!BenchLoadModules("brivanto-bench")) return 1;
  if (!BenchMakeScratch("brivanto-bench")) {
    BenchUnloadModules();
    return 1;
  }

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
      rc = 1;
    } else if (!CheckEverySize()) {
      rc = 1;
    } else {
      /* By size, then by way, so the ways of one size run together (each
      ** repetition in a random place with random interleaving). */
      for (int i = 0; i < N_BENCH_SIZE; i++) {
        for (int iWay = 0; iWay < N_WAY; iWay++) {
          if (!WayIsOn(iWay)) continue;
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
      PrintPairSummary();
    }
  }
  BenchRemoveScratch();
  BenchUnloadModules();
  return rc;
}
