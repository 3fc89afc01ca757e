/*
** bench_windows.cpp - what one export of brivanto.dll costs per plan item
** on Windows (under Wine), against the same floors and true limit as
** brivanto-bench.
**
** Loads brivanto.dll by path as the host does (LoadLibrary, GetProcAddress),
** from the program's own folder, with the stand-in flsupp.dll beside it,
** and hands flsupp the same random plans as the Linux benchmark. For each
** plan size it writes the plan file five ways into a scratch folder:
**
**   export        ExportPlan, with its reads of every item through flsupp
**   format_floor  the same lines with the same printf formats (MinGW's,
**                 the test programs') in one loop over an array of the
**                 items: the plainest stdio writer
**   true_limit    the host calls one export makes, then the finished
**                 bytes with WriteFile in the module's buffer size, to a
**                 file CreateFileA opened as the module opens it
**   streamed_limit  the same calls and writes, each write between the calls
**                 where the export's buffer makes it
**   io_floor      the finished bytes with one fwrite
**
** and compares the other ways' files with the module's byte for byte
** before anything is timed; any difference stops the program. Then it
** times the five ways in rounds, each round in a fresh random order, so load from
** elsewhere falls on every way alike; one repetition is a batch of writes
** lasting about --batch-ms. Times are wall time (QueryPerformanceCounter).
** The table gives each way's fastest and median repetition per item, the
** MB/s of each, and the export's ratios to the limits and the floors.
** Beside brivanto-bench (bench_export.cpp) it alone times the shipped DLL:
** x87 arithmetic, msvcrt's stdio, Wine's file system. Google Benchmark is
** not cross-built, so the rounds and the summary are its own; the Linux
** benchmark alone gives CPU time and, through callgrind, instructions.
**
**   brivanto-bench-windows [--rounds=N] [--batch-ms=N] [--dir=FOLDER]
**                          [ITEMS ...]
**
** ITEMS are plan sizes (1000 100000 if none); 21 rounds and batches of
** 50 ms unless given (--batch-ms=0: one write a repetition). The scratch
** folder is made in FOLDER, else in the Windows side of $TMPDIR (else
** /tmp) when run under Wine, else in the Windows temporary folder, and is
** removed at the end.
** `make bench-windows` runs it through cmake/wine-run.sh.
*/
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "bench_floors.h"
#include "flsupp.h"
#include "module_loader.h"

/* The five ways of writing one plan file that are timed. */
enum { WAY_EXPORT, WAY_FORMAT, WAY_LIMIT, WAY_IO, WAY_STREAM, N_WAY };
static const char *const azWayName[N_WAY] = {
    "export", "format_floor", "true_limit", "io_floor", "streamed_limit"};

/* Plan sizes timed when none are given. */
static const long aDefaultSize[] = {1000, 100000};
#define N_DEFAULT_SIZE ((int)(sizeof(aDefaultSize) / sizeof(aDefaultSize[0])))

/* Most plan sizes on one command line, and the largest plan accepted. */
#define N_MAX_SIZE 16
#define N_MAX_ITEMS 10000000L

/* What the command line asks for. */
typedef struct tBenchArgs {
  int nRounds;                /* timed rounds per size */
  int nBatchMs;               /* least length of one repetition, ms */
  const char *zDir;           /* folder for the scratch folder; NULL: default */
  int nSize;                  /* plan sizes in aSize */
  long aSize[N_MAX_SIZE];     /* the plan sizes, in the order given */
} tBenchArgs;

/* The loaded module, the scratch folder and the files written there. */
static tModule gMod;
static char gzDir[MAX_PATH + 64];
static char gzPath[N_WAY][MAX_PATH + 96];

/* One plan size's material and results. */
typedef struct tPlanSet {
  int32_t nRec;                    /* items in the plan */
  std::vector<tPlanRec> aRec;      /* the items */
  double dCruiseAlt;               /* their highest altitude */
  std::vector<char> aBytes;        /* the module's plan file for them */
  std::vector<int32_t> aSpill;     /* where the export's buffer writes it */
  int aBatch[N_WAY];               /* writes per repetition, by way */
  std::vector<double> aPerItem[N_WAY];  /* seconds per item, by repetition */
} tPlanSet;

/* Returns the performance counter now, in seconds. */
static double Now(void) {
  static double dTick = 0.0;
  if (dTick == 0.0) {
    LARGE_INTEGER Freq;
    QueryPerformanceFrequency(&Freq);
    dTick = 1.0 / (double)Freq.QuadPart;
  }
  LARGE_INTEGER Count;
  QueryPerformanceCounter(&Count);
  return (double)Count.QuadPart * dTick;
}

/* Writes pSet's plan once the way iWay; returns 1 when the file was
** written and closed. */
static int WriteOnce(const tPlanSet *pSet, int iWay) {
  const char *zPath = gzPath[iWay];
  if (iWay == WAY_EXPORT) return gMod.xExportPlan(zPath) == 1;
  if (iWay == WAY_FORMAT) {
    return FormatFloorWrite(zPath, pSet->aRec.data(), pSet->nRec,
                            pSet->dCruiseAlt);
  }
  if (iWay == WAY_LIMIT) {
    return LimitWrite(zPath, pSet->aBytes.data(), pSet->aBytes.size());
  }
  if (iWay == WAY_STREAM) {
    return StreamedLimitWrite(zPath, pSet->aBytes.data(), pSet->aBytes.size(),
                              pSet->aSpill);
  }
  return IoFloorWrite(zPath, pSet->aBytes.data(), pSet->aBytes.size());
}

/* Returns 1 if the file of way iWay holds exactly the module's bytes for
** pSet; else 0, after saying where they part. */
static int SameAsModule(const tPlanSet *pSet, int iWay) {
  std::vector<char> aOther;
  if (!BenchReadFile(gzPath[iWay], &aOther)) {
    fprintf(stderr, "brivanto-bench-windows: cannot read %s\n", gzPath[iWay]);
    return 0;
  }
  long iDiff = BenchFirstDiff(aOther, pSet->aBytes);
  if (iDiff < 0) return 1;
  fprintf(stderr,
          "brivanto-bench-windows: %d items: %s output differs from the "
          "module's at byte %ld (%zu vs %zu bytes)\n",
          (int)pSet->nRec, azWayName[iWay], iDiff, aOther.size(),
          pSet->aBytes.size());
  return 0;
}

/* Makes the plan of nRec items in pSet, has flsupp serve it, writes it
** once each way and checks that the other ways wrote the module's bytes;
** returns 1 when it can be timed, else 0 after a message. */
static int MakePlanSet(tPlanSet *pSet, int32_t nRec) {
  pSet->nRec = nRec;
  pSet->aRec.assign((size_t)nRec, tPlanRec());
  MakePlan(pSet->aRec.data(), nRec);
  FlsuppSetPlan(pSet->aRec.data(), nRec);
  pSet->dCruiseAlt = BenchCruiseAlt(pSet->aRec.data(), nRec);
  if (!WriteOnce(pSet, WAY_EXPORT)) {
    fprintf(stderr, "brivanto-bench-windows: ExportPlan(%s) failed\n",
            gzPath[WAY_EXPORT]);
    return 0;
  }
  if (!BenchReadFile(gzPath[WAY_EXPORT], &pSet->aBytes)) {
    fprintf(stderr, "brivanto-bench-windows: cannot read %s\n",
            gzPath[WAY_EXPORT]);
    return 0;
  }
  BenchSpillPoints(pSet->aBytes.data(), pSet->aBytes.size(), nRec,
                   &pSet->aSpill);
  for (int iWay = WAY_FORMAT; iWay < N_WAY; iWay++) {
    if (!WriteOnce(pSet, iWay)) {
      fprintf(stderr, "brivanto-bench-windows: cannot write %s\n",
              gzPath[iWay]);
      return 0;
    }
    if (!SameAsModule(pSet, iWay)) return 0;
  }
  return 1;
}

/* Times nBatch writes of pSet's plan the way iWay; returns seconds per
** item, or a negative number when a write failed. */
static double TimeBatch(const tPlanSet *pSet, int iWay, int nBatch) {
  double dStart = Now();
  for (int i = 0; i < nBatch; i++) {
    if (!WriteOnce(pSet, iWay)) return -1.0;
  }
  return (Now() - dStart) / ((double)nBatch * pSet->nRec);
}

/* Finds for each way how many writes make one repetition of at least
** nBatchMs (one at the least), from one untimed and one timed write;
** returns 0 when a write failed. */
static int Calibrate(tPlanSet *pSet, int nBatchMs) {
  for (int iWay = 0; iWay < N_WAY; iWay++) {
    if (!WriteOnce(pSet, iWay)) return 0;
    double dPerItem = TimeBatch(pSet, iWay, 1);
    if (dPerItem < 0) return 0;
    double dOnce = dPerItem * pSet->nRec;
    double dWant = nBatchMs / 1000.0;
    int nBatch = 1;
    if (dOnce > 0 && dOnce < dWant) {
      double dBatch = dWant / dOnce + 1.0;
      nBatch = dBatch < 100000.0 ? (int)dBatch : 100000;
    }
    pSet->aBatch[iWay] = nBatch;
  }
  return 1;
}

/* Times nRounds rounds of the five ways, each round in a random order
** drawn from *pState; returns 0 when a write failed. */
static int TimeRounds(tPlanSet *pSet, int nRounds, uint64_t *pState) {
  for (int iRound = 0; iRound < nRounds; iRound++) {
    int aOrder[N_WAY] = {WAY_EXPORT, WAY_FORMAT, WAY_LIMIT, WAY_IO,
                         WAY_STREAM};
    for (int i = N_WAY - 1; i > 0; i--) {
      int j = (int)(RandNext(pState) % (uint64_t)(i + 1));
      int iSwap = aOrder[i];
      aOrder[i] = aOrder[j];
      aOrder[j] = iSwap;
    }
    for (int i = 0; i < N_WAY; i++) {
      int iWay = aOrder[i];
      double dPerItem = TimeBatch(pSet, iWay, pSet->aBatch[iWay]);
      if (dPerItem < 0) return 0;
      pSet->aPerItem[iWay].push_back(dPerItem);
    }
  }
  return 1;
}

/* Returns the smallest of aValue. */
static double Fastest(const std::vector<double> &aValue) {
  return aValue.empty() ? 0.0 : *std::min_element(aValue.begin(), aValue.end());
}

/* Returns the median of aValue (the mean of the middle two for an even
** count). */
static double Median(std::vector<double> aValue) {
  size_t n = aValue.size();
  if (n == 0) return 0.0;
  std::sort(aValue.begin(), aValue.end());
  if (n % 2) return aValue[n / 2];
  return (aValue[n / 2 - 1] + aValue[n / 2]) / 2.0;
}

/* Target of the export against the formatting floor under Wine, fastest
** and median: what the export had reached, to be kept. */
#define TARGET_FORMAT_RATIO 0.38

/* Prints the table of each size's ways: fastest and median per item and
** the MB/s of each, then the export's ratios to the true limit and the
** floors. */
static void PrintTable(const tPlanSet *aSet, int nSet, const tBenchArgs *pArgs) {
  printf("\nWall time per item, %d rounds of the five ways in random order "
         "(MB = 10^6 bytes)\n",
         pArgs->nRounds);
  printf("    items  way            writes/rep   fastest ns    median ns"
         "  fastest MB/s  median MB/s\n");
  for (int i = 0; i < nSet; i++) {
    const tPlanSet *pSet = &aSet[i];
    double dBytesPerItem = (double)pSet->aBytes.size() / pSet->nRec;
    for (int iWay = 0; iWay < N_WAY; iWay++) {
      double dFast = Fastest(pSet->aPerItem[iWay]);
      double dMed = Median(pSet->aPerItem[iWay]);
      printf("%9d  %-13s %11d %12.1f %12.1f %13.1f %12.1f\n",
             (int)pSet->nRec, azWayName[iWay], pSet->aBatch[iWay],
             dFast * 1e9, dMed * 1e9, dBytesPerItem / dFast / 1e6,
             dBytesPerItem / dMed / 1e6);
    }
  }
  /* The worst ratios over the sizes, of the fastest and the median. */
  double aWorstLimit[2] = {0.0, 0.0};
  double aWorstFmt[2] = {0.0, 0.0};
  printf("\n    items  bytes/item    export/limit fastest  median"
         "   export/streamed fastest  median"
         "   export/format fastest  median   export/io fastest  median\n");
  for (int i = 0; i < nSet; i++) {
    const tPlanSet *pSet = &aSet[i];
    double aFast[N_WAY], aMed[N_WAY];
    for (int iWay = 0; iWay < N_WAY; iWay++) {
      aFast[iWay] = Fastest(pSet->aPerItem[iWay]);
      aMed[iWay] = Median(pSet->aPerItem[iWay]);
    }
    printf("%9d %11.1f %21.2fx %6.2fx %24.2fx %6.2fx %22.2fx %6.2fx"
           " %18.2fx %6.2fx\n",
           (int)pSet->nRec, (double)pSet->aBytes.size() / pSet->nRec,
           aFast[WAY_EXPORT] / aFast[WAY_LIMIT],
           aMed[WAY_EXPORT] / aMed[WAY_LIMIT],
           aFast[WAY_EXPORT] / aFast[WAY_STREAM],
           aMed[WAY_EXPORT] / aMed[WAY_STREAM],
           aFast[WAY_EXPORT] / aFast[WAY_FORMAT],
           aMed[WAY_EXPORT] / aMed[WAY_FORMAT],
           aFast[WAY_EXPORT] / aFast[WAY_IO], aMed[WAY_EXPORT] / aMed[WAY_IO]);
    for (int iView = 0; iView < 2; iView++) {
      const double *aTime = iView ? aMed : aFast;
      double dLimit = aTime[WAY_EXPORT] / aTime[WAY_LIMIT];
      double dFmt = aTime[WAY_EXPORT] / aTime[WAY_FORMAT];
      if (dLimit > aWorstLimit[iView]) aWorstLimit[iView] = dLimit;
      if (dFmt > aWorstFmt[iView]) aWorstFmt[iView] = dFmt;
    }
  }
  printf("export / true limit, worst size:        %.2fx fastest, %.2fx "
         "median\n", aWorstLimit[0], aWorstLimit[1]);
  printf("export / formatting floor, worst size:  %.2fx fastest, %.2fx "
         "median (target %.2gx or less)\n",
         aWorstFmt[0], aWorstFmt[1], TARGET_FORMAT_RATIO);
}

/* Writes into zOut (nOut bytes) the folder the scratch folder goes in:
** zDir if given; else, under Wine, the Windows name of $TMPDIR (or /tmp);
** else the Windows temporary folder. Returns 1 on success. */
static int ScratchBase(const char *zDir, char *zOut, size_t nOut) {
  if (zDir) {
    int n = snprintf(zOut, nOut, "%s", zDir);
    return n > 0 && (size_t)n < nOut;
  }
  typedef WCHAR *(CDECL * tDosNameFn)(const char *);
  HMODULE hKernel = GetModuleHandleA("kernel32.dll");
  FARPROC pProc = hKernel ? GetProcAddress(hKernel, "wine_get_dos_file_name")
                          : NULL;
  if (pProc) {
    tDosNameFn xDosName;
    memcpy(&xDosName, &pProc, sizeof(pProc));
    const char *zTmp = getenv("TMPDIR");
    if (!zTmp || zTmp[0] != '/') zTmp = "/tmp";
    WCHAR *zWide = xDosName(zTmp);
    if (zWide) {
      int n = WideCharToMultiByte(CP_ACP, 0, zWide, -1, zOut, (int)nOut,
                                  NULL, NULL);
      HeapFree(GetProcessHeap(), 0, zWide);
      if (n > 0) return 1;
    }
  }
  DWORD n = GetTempPathA((DWORD)nOut, zOut);
  return n > 0 && n < nOut;
}

/* Makes the scratch folder in the folder ScratchBase names and names the
** files written there; returns 1 on success. */
static int MakeScratch(const char *zDir) {
  char zBase[MAX_PATH];
  if (!ScratchBase(zDir, zBase, sizeof(zBase))) {
    fprintf(stderr, "brivanto-bench-windows: no folder for scratch files\n");
    return 0;
  }
  size_t nBase = strlen(zBase);
  while (nBase > 0 && (zBase[nBase - 1] == '\\' || zBase[nBase - 1] == '/')) {
    zBase[--nBase] = 0;
  }
  for (int iTry = 0; iTry < 100; iTry++) {
    snprintf(gzDir, sizeof(gzDir), "%s\\brivanto-bench-windows.%lu.%d", zBase,
             (unsigned long)GetCurrentProcessId(), iTry);
    if (CreateDirectoryA(gzDir, NULL)) {
      for (int i = 0; i < N_WAY; i++) {
        snprintf(gzPath[i], sizeof(gzPath[i]), "%s\\%s.pln", gzDir,
                 azWayName[i]);
      }
      return 1;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  fprintf(stderr, "brivanto-bench-windows: cannot make a folder in %s "
          "(Windows error %lu)\n", zBase, (unsigned long)GetLastError());
  gzDir[0] = 0;
  return 0;
}

/* Removes the scratch files and folder. */
static void RemoveScratch(void) {
  if (!gzDir[0]) return;
  for (int i = 0; i < N_WAY; i++) DeleteFileA(gzPath[i]);
  RemoveDirectoryA(gzDir);
}

/* Returns the number zText holds if it is a whole number from nMin to
** nMax with nothing after it, else -1. */
static long ParseCount(const char *zText, long nMin, long nMax) {
  char *zEnd = NULL;
  long n = strtol(zText, &zEnd, 10);
  if (zEnd == zText || *zEnd || n < nMin || n > nMax) return -1;
  return n;
}

/* Reads the command line into *pArgs; returns 1 on success, else 0 after
** a message. */
static int ParseArgs(int argc, char **argv, tBenchArgs *pArgs) {
  pArgs->nRounds = 21;
  pArgs->nBatchMs = 50;
  pArgs->zDir = NULL;
  pArgs->nSize = 0;
  for (int i = 1; i < argc; i++) {
    const char *zArg = argv[i];
    long n = 0;
    if (strncmp(zArg, "--rounds=", 9) == 0) {
      n = ParseCount(zArg + 9, 1, 100000);
      pArgs->nRounds = (int)n;
    } else if (strncmp(zArg, "--batch-ms=", 11) == 0) {
      n = ParseCount(zArg + 11, 0, 60000);
      pArgs->nBatchMs = (int)n;
    } else if (strncmp(zArg, "--dir=", 6) == 0 && zArg[6]) {
      pArgs->zDir = zArg + 6;
    } else if (pArgs->nSize < N_MAX_SIZE) {
      n = ParseCount(zArg, 1, N_MAX_ITEMS);
      pArgs->aSize[pArgs->nSize++] = n;
    } else {
      n = -1;
    }
    if (n < 0) {
      fprintf(stderr,
              "brivanto-bench-windows: bad argument '%s'\n"
              "usage: brivanto-bench-windows [--rounds=N] [--batch-ms=N] "
              "[--dir=FOLDER] [ITEMS ...]\n"
              "  ITEMS: up to %d plan sizes from 1 to %ld\n",
              zArg, N_MAX_SIZE, N_MAX_ITEMS);
      return 0;
    }
  }
  if (pArgs->nSize == 0) {
    for (int i = 0; i < N_DEFAULT_SIZE; i++) {
      pArgs->aSize[pArgs->nSize++] = aDefaultSize[i];
    }
  }
  return 1;
}

/* Writes into zOut (nOut bytes) the path of brivanto.dll beside this
** program; returns 1 on success. */
static int ModulePath(char *zOut, size_t nOut) {
  DWORD n = GetModuleFileNameA(NULL, zOut, (DWORD)nOut);
  if (n == 0 || n >= nOut) return 0;
  char *zSlash = strrchr(zOut, '\\');
  char *zOther = strrchr(zOut, '/');
  if (zOther > zSlash) zSlash = zOther;
  size_t nDir = zSlash ? (size_t)(zSlash - zOut + 1) : 0;
  int nName = snprintf(zOut + nDir, nOut - nDir, "brivanto.dll");
  return nName > 0 && (size_t)nName < nOut - nDir;
}

int main(int argc, char **argv) {
  tBenchArgs Args;
  if (!ParseArgs(argc, argv, &Args)) return 2;
  char zModule[MAX_PATH];
  char zLoadErr[512];
  if (!ModulePath(zModule, sizeof(zModule))) {
    fprintf(stderr, "brivanto-bench-windows: cannot name the module path\n");
    return 1;
  }
  if (!LoadModule(zModule, &gMod, zLoadErr, sizeof(zLoadErr))) {
    fprintf(stderr, "brivanto-bench-windows: %s: %s\n", zModule, zLoadErr);
    return 1;
  }
  if (!MakeScratch(Args.zDir)) {
    UnloadModule(&gMod);
    return 1;
  }
  printf("module %s\nscratch folder %s\n", zModule, gzDir);

  static tPlanSet aSet[N_MAX_SIZE];
  uint64_t iOrderState = 7;
  int rc = 0;
  for (int i = 0; i < Args.nSize && rc == 0; i++) {
    tPlanSet *pSet = &aSet[i];
    if (!MakePlanSet(pSet, (int32_t)Args.aSize[i])) {
      rc = 1;
      break;
    }
    printf("%ld items: %zu bytes, the other ways' files same as the "
           "module's\n",
           Args.aSize[i], pSet->aBytes.size());
    fflush(stdout);
    if (!Calibrate(pSet, Args.nBatchMs) ||
        !TimeRounds(pSet, Args.nRounds, &iOrderState)) {
      fprintf(stderr, "brivanto-bench-windows: %ld items: a timed write "
              "failed\n", Args.aSize[i]);
      rc = 1;
      break;
    }
    /* The last timed writes must have left the same bytes once more. */
    for (int iWay = 0; iWay < N_WAY && rc == 0; iWay++) {
      if (!SameAsModule(pSet, iWay)) rc = 1;
    }
  }
  if (rc == 0) PrintTable(aSet, Args.nSize, &Args);
  RemoveScratch();
  UnloadModule(&gMod);
  return rc;
}
