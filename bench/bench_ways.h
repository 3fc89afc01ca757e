/*
** bench_ways.h - the native benchmark's ways of writing one plan file, the
** loaded modules, and the byte comparison of the ways' files.
**
** Included by brivanto-bench (bench_export.cpp, which times the ways) and
** by brivanto-bench-check (bench_check.cpp, which only compares their
** bytes: ctest bench_ways_agree), so that the comparison the bench makes
** before it times anything is the one `make test` runs:
**
**   BenchLoadModules  loads the module the bench was built with and, if
**                     --other=PATH or BRIVANTO_OTHER_MODULE names one,
**                     a second build of it (another commit's brivanto.so)
**   BenchMakeScratch  the scratch folder and the ways' file names in it
**   MakePlanSet       a random plan written once each way, every way's
**                     file compared with the module's byte for byte
**
** Both modules are opened by path as the host opens one (module_loader.h,
** dlopen with RTLD_LOCAL), each with the exports of its own version script
** alone, so neither reaches into the other. Each imports PlanGetCount and
** PlanGetItem from libflsupp.so, and the dynamic loader hands the second
** the copy already loaded (same soname): both read the one plan the bench
** gives the stand-in flsupp. A second module must be of the bench's own
** kind, x86-64 for the linux preset's bench, 32-bit for bench32's; dlopen
** refuses any other, and the bench says so.
**
** Every function here is static: each program is one translation unit.
*/
#ifndef BENCH_WAYS_H
#define BENCH_WAYS_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "bench_floors.h"
#include "flsupp.h"
#include "module_loader.h"
#include "plan_source.h"

/* The ways of writing one plan file: the module's export, the floors and
** limits of bench_floors.h, and the second module's export (only when one
** is loaded). */
enum {
  WAY_EXPORT, WAY_FORMAT, WAY_LIMIT, WAY_IO, WAY_STREAM, WAY_OTHER, N_WAY
};
static const char *const azWayName[N_WAY] = {
    "export",   "format_floor",   "true_limit",
    "io_floor", "streamed_limit", "other_export"};

/* The environment variable that names a second module when --other does
** not. */
#define BENCH_OTHER_ENV "BRIVANTO_OTHER_MODULE"

/* The module the bench was built with, and the second one (hLib NULL when
** none is loaded); the path of the second. */
static tModule gMod;
static tModule gOther;
static const char *gzOther = NULL;

/* The scratch folder and the file each way writes there. */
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
  std::vector<int32_t> aSpill; /* where the export's buffer writes it */
  char zErr[512];              /* why the plan cannot be timed */
} tPlanSet;

/* Returns 1 when way iWay is written: every way but the second module's
** export, and that one when a second module is loaded. */
static int WayIsOn(int iWay) {
  return iWay != WAY_OTHER || gOther.hLib != NULL;
}

/* Takes --other=PATH out of argv, else reads BRIVANTO_OTHER_MODULE, into
** gzOther (NULL when neither names a module). Returns 0 when --other is
** given empty, else 1. */
static int BenchTakeOther(int *pArgc, char **azArgv) {
  int isOk = 1;
  int j = 1;
  gzOther = NULL;
  for (int i = 1; i < *pArgc; i++) {
    if (strncmp(azArgv[i], "--other=", 8) == 0) {
      gzOther = azArgv[i] + 8;
      if (!gzOther[0]) isOk = 0;
    } else {
      azArgv[j++] = azArgv[i];
    }
  }
  *pArgc = j;
  azArgv[j] = NULL;
  if (!gzOther) {
    const char *zEnv = getenv(BENCH_OTHER_ENV);
    if (zEnv && zEnv[0]) gzOther = zEnv;
  }
  return isOk;
}

/* Loads the module at BRIVANTO_MODULE_PATH into gMod and the one gzOther
** names, if any, into gOther; zProg names the program in the messages.
** Returns 1 on success; else 0, with the reason printed and nothing left
** loaded. */
static int BenchLoadModules(const char *zProg) {
  char zErr[512];
  if (!LoadModule(BRIVANTO_MODULE_PATH, &gMod, zErr, sizeof(zErr))) {
    fprintf(stderr, "%s: %s: %s\n", zProg, BRIVANTO_MODULE_PATH, zErr);
    return 0;
  }
  if (!gzOther) return 1;
  if (!LoadModule(gzOther, &gOther, zErr, sizeof(zErr))) {
    fprintf(stderr,
            "%s: the other module %s: %s (a build of the same kind as "
            "%s is needed)\n",
            zProg, gzOther, zErr, BRIVANTO_MODULE_PATH);
    UnloadModule(&gMod);
    return 0;
  }
  if (gOther.xExportPlan == gMod.xExportPlan) {
    fprintf(stderr,
            "%s: the other module %s is the bench's own %s, loaded once: "
            "give a copy built apart\n",
            zProg, gzOther, BRIVANTO_MODULE_PATH);
    UnloadModule(&gMod);
    UnloadModule(&gOther);
    return 0;
  }
  return 1;
}

/* Unloads the modules BenchLoadModules loaded. */
static void BenchUnloadModules(void) {
  if (gOther.hLib) UnloadModule(&gOther);
  UnloadModule(&gMod);
}

/* Removes the scratch files and folder. */
static void BenchRemoveScratch(void) {
  for (int i = 0; i < N_WAY; i++) unlink(gzPath[i]);
  rmdir(gzDir);
}

/* Makes the scratch folder under $TMPDIR (or /tmp) and names the files
** written there; returns 1 on success, else 0 with the reason printed. */
static int BenchMakeScratch(const char *zProg) {
  const char *zTmp = getenv("TMPDIR");
  if (!zTmp || !zTmp[0]) zTmp = "/tmp";
  int nDir = snprintf(gzDir, sizeof(gzDir), "%s/brivanto-bench.XXXXXX", zTmp);
  if (nDir <= 0 || nDir >= (int)sizeof(gzDir) || !mkdtemp(gzDir)) {
    fprintf(stderr, "%s: cannot make a folder in %s\n", zProg, zTmp);
    return 0;
  }
  for (int i = 0; i < N_WAY; i++) {
    snprintf(gzPath[i], sizeof(gzPath[i]), "%s/%s.pln", gzDir, azWayName[i]);
  }
  return 1;
}

/* Returns 1 if the file zPath holds exactly the module's output for pSet;
** else 0, with the first differing byte in pSet->zErr. */
static int SameAsModule(tPlanSet *pSet, const char *zPath, const char *zWay) {
  std::vector<char> aOther;
  if (!BenchReadFile(zPath, &aOther)) {
    snprintf(pSet->zErr, sizeof(pSet->zErr), "%s: cannot read %s", zWay,
             zPath);
    return 0;
  }
  long iDiff = BenchFirstDiff(aOther, pSet->aBytes);
  if (iDiff < 0) return 1;
  snprintf(pSet->zErr, sizeof(pSet->zErr),
           "%d items: %s output differs from the module's at byte %ld (%zu "
           "vs %zu bytes)",
           (int)pSet->nRec, zWay, iDiff, aOther.size(), pSet->aBytes.size());
  return 0;
}

/* Makes the random plan of nRec items in pSet, has the stand-in flsupp
** serve it, writes it once each way and checks that every way wrote the
** module's bytes; the first failure is left in pSet->zErr (empty when all
** agree). */
static void MakePlanSet(tPlanSet *pSet, int32_t nRec) {
  pSet->nRec = nRec;
  pSet->zErr[0] = 0;
  pSet->aRec.assign((size_t)nRec, tPlanRec());
  MakePlan(pSet->aRec.data(), nRec);
  FlsuppSetPlan(pSet->aRec.data(), nRec);
  pSet->dCruiseAlt = BenchCruiseAlt(pSet->aRec.data(), nRec);
  char *zErr = pSet->zErr;
  size_t nErr = sizeof(pSet->zErr);
  if (gMod.xExportPlan(gzPath[WAY_EXPORT]) != 1) {
    snprintf(zErr, nErr, "%d items: ExportPlan(%s) failed", (int)nRec,
             gzPath[WAY_EXPORT]);
    return;
  }
  if (!BenchReadFile(gzPath[WAY_EXPORT], &pSet->aBytes)) {
    snprintf(zErr, nErr, "cannot read %s", gzPath[WAY_EXPORT]);
    return;
  }
  if (gOther.hLib) {
    if (gOther.xExportPlan(gzPath[WAY_OTHER]) != 1) {
      snprintf(zErr, nErr, "%d items: the other module's ExportPlan(%s) "
               "failed", (int)nRec, gzPath[WAY_OTHER]);
      return;
    }
    if (!SameAsModule(pSet, gzPath[WAY_OTHER], azWayName[WAY_OTHER])) return;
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
  if (!SameAsModule(pSet, gzPath[WAY_IO], azWayName[WAY_IO])) return;
  if (!LimitWrite(gzPath[WAY_LIMIT], pSet->aBytes.data(),
                  pSet->aBytes.size())) {
    snprintf(zErr, nErr, "cannot write %s", gzPath[WAY_LIMIT]);
    return;
  }
  if (!SameAsModule(pSet, gzPath[WAY_LIMIT], azWayName[WAY_LIMIT])) return;
  BenchSpillPoints(pSet->aBytes.data(), pSet->aBytes.size(), nRec,
                   &pSet->aSpill);
  if (!StreamedLimitWrite(gzPath[WAY_STREAM], pSet->aBytes.data(),
                          pSet->aBytes.size(), pSet->aSpill)) {
    snprintf(zErr, nErr, "cannot write %s", gzPath[WAY_STREAM]);
    return;
  }
  SameAsModule(pSet, gzPath[WAY_STREAM], azWayName[WAY_STREAM]);
}

#endif /* BENCH_WAYS_H */
