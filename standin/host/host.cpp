/*
** host.cpp - the stand-in host: loads an export module and drives it.
**
** Usage:
**   brivanto-host MODULE info              print the module's description
**   brivanto-host MODULE export PLAN OUT   export the CSV plan PLAN to OUT
**   brivanto-host MODULE dump PLAN         dump every item of PLAN
**
** The plan is read from a CSV file (see plan_csv.h) and handed to the
** stand-in flsupp, from which the module reads it. Exit status 0 on
** success, 1 when the module reports failure, 2 on bad usage or input or
** when MODULE cannot be loaded or lacks either operation; every command
** loads it and finds both first.
*/
#include <stdio.h>
#include <string.h>

#include <vector>

#include "brivanto_test.h"
#include "flsupp.h"
#include "module_loader.h"
#include "plan_csv.h"

/* Prints how to call the program; returns the usage exit status. */
static int Usage(void) {
  fprintf(stderr,
          "usage: brivanto-host MODULE info\n"
          "       brivanto-host MODULE export PLAN.csv OUT.pln\n"
          "       brivanto-host MODULE dump PLAN.csv\n");
  return 2;
}

/* Reads the CSV plan zPath and hands it to flsupp; returns 1 on success. */
static int LoadPlan(const char *zPath) {
  std::vector<tPlanRec> aPlan;
  char zErr[512];
  if (!ReadPlanCsv(zPath, &aPlan, zErr, sizeof(zErr))) {
    fprintf(stderr, "brivanto-host: %s\n", zErr);
    return 0;
  }
  FlsuppSetPlan(aPlan.data(), (int32_t)aPlan.size());
  return 1;
}

/* Prints the module's description record; returns 0. */
static int ShowInfo(const tModule *pMod) {
  tModspec ModSpec;
  memset(&ModSpec, 0, sizeof(ModSpec));
  pMod->xModuleSpec(&ModSpec);
  printf("Limits: %d\n", (int)ModSpec.Limits);
  printf("Desc:   %.*s\n", (int)sizeof(ModSpec.Desc), ModSpec.Desc);
  printf("Filter: %.*s\n", (int)sizeof(ModSpec.Filter), ModSpec.Filter);
  printf("Fname:  %.*s\n", (int)sizeof(ModSpec.Fname), ModSpec.Fname);
  return 0;
}

/* Dumps every item of the current plan as flsupp serves it; returns 0. */
static int DumpPlan(void) {
  int32_t n = PlanGetCount();
  for (int32_t i = 0; i < n; i++) {
    tPlanRec Rec;
    PlanGetItem(&Rec, i);
    DebugPlanRecord(stdout, &Rec);
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 3) return Usage();
  const char *zModule = argv[1];
  const char *zCmd = argv[2];
  int isInfo = strcmp(zCmd, "info") == 0 && argc == 3;
  int isExport = strcmp(zCmd, "export") == 0 && argc == 5;
  int isDump = strcmp(zCmd, "dump") == 0 && argc == 4;
  if (!isInfo && !isExport && !isDump) return Usage();

  /* Bad input stops the run before the module is loaded or a file written. */
  if ((isExport || isDump) && !LoadPlan(argv[3])) return 2;

  /* Every command loads MODULE and finds both operations, the dump too,
  ** though it prints through the host's own copy of DebugPlanRecord (the
  ** module does not export it). */
  tModule Mod;
  char zErr[512];
  if (!LoadModule(zModule, &Mod, zErr, sizeof(zErr))) {
    fprintf(stderr, "brivanto-host: %s: %s\n", zModule, zErr);
    return 2;
  }
  int rc = 0;
  if (isInfo) {
    rc = ShowInfo(&Mod);
  } else if (isDump) {
    rc = DumpPlan();
  } else {
    int32_t iResult = Mod.xExportPlan(argv[4]);
    if (iResult != 1) {
      fprintf(stderr, "brivanto-host: the module did not write %s\n", argv[4]);
      rc = 1;
    }
  }
  UnloadModule(&Mod);
  return rc;
}
