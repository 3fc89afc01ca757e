/*
** bench_check.cpp - the benchmark's byte comparison alone: every way of
** writing a plan file that brivanto-bench times must write the export's
** bytes.
**
** For each plan size it makes the bench's random plan (MakePlan), writes
** it once each way (bench_ways.h's MakePlanSet: the export, the formatting
** floor, the true limit, the streamed limit, the I/O floor and, when a
** second module is named, that module's export) and compares every file
** with the export's byte for byte, as brivanto-bench does before it times
** anything. Nothing is timed, and Google Benchmark is not needed: ctest
** bench_ways_agree runs it in the linux suite, so a text the module and
** the formatting floor disagree on fails `make test`, not only `make
** bench`; ctest bench_check_refuses_other_bytes shows it refusing a module
** whose closing line names another version.
**
**   brivanto-bench-check [--other=PATH] [ITEMS ...]
**
** ITEMS are plan sizes from 1 to 10,000,000 (1, 10, 1,000 and 10,000 if
** none: one head and one closing line, a plan within one buffer, and
** plans that fill it several times over). Prints a line per size and
** exits 0 when every way agrees; else prints the first difference (size,
** way, byte) and exits 1.
*/
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_ways.h"

/* Plan sizes compared when none are given. */
static const int32_t aCheckSize[] = {1, 10, 1000, 10000};
#define N_CHECK_SIZE ((int)(sizeof(aCheckSize) / sizeof(aCheckSize[0])))

/* The largest plan size accepted. */
#define CHECK_MAX_ITEMS 10000000L

/* Returns the plan size the text zArg gives, or -1 when it is not a whole
** number from 1 to CHECK_MAX_ITEMS. */
static long CheckSizeArg(const char *zArg) {
  char *zEnd = NULL;
  long n = strtol(zArg, &zEnd, 10);
  if (zEnd == zArg || *zEnd || n < 1 || n > CHECK_MAX_ITEMS) return -1;
  return n;
}

/* Writes the plan of nRec items each way into pSet and compares the
** files; returns 1 when they agree, printing a line, else 0 with the
** difference printed. */
static int CheckOneSize(tPlanSet *pSet, int32_t nRec) {
  MakePlanSet(pSet, nRec);
  if (pSet->zErr[0]) {
    fprintf(stderr, "brivanto-bench-check: %s\n", pSet->zErr);
    return 0;
  }
  int nWay = 0;
  for (int i = 0; i < N_WAY; i++) nWay += WayIsOn(i);
  printf("%d items: %zu bytes, the same from all %d ways\n", (int)nRec,
         pSet->aBytes.size(), nWay);
  return 1;
}

int main(int argc, char **argv) {
  if (!BenchTakeOther(&argc, argv)) {
    fprintf(stderr, "brivanto-bench-check: --other takes the path of a "
                    "brivanto.so\n");
    return 1;
  }
  std::vector<int32_t> aSize;
  for (int i = 1; i < argc; i++) {
    long n = CheckSizeArg(argv[i]);
    if (n < 0) {
      fprintf(stderr, "brivanto-bench-check: '%s' is not a plan size from 1 "
                      "to %ld\n", argv[i], CHECK_MAX_ITEMS);
      return 1;
    }
    aSize.push_back((int32_t)n);
  }
  if (aSize.empty()) aSize.assign(aCheckSize, aCheckSize + N_CHECK_SIZE);
  if (!BenchLoadModules("brivanto-bench-check")) return 1;
  if (!BenchMakeScratch("brivanto-bench-check")) {
    BenchUnloadModules();
    return 1;
  }
  static tPlanSet Set;
  int rc = 0;
  for (int32_t nRec : aSize) {
    if (!CheckOneSize(&Set, nRec)) {
      rc = 1;
      break;
    }
  }
  if (rc == 0) {
    printf("every way wrote the export's bytes at %zu plan sizes\n",
           aSize.size());
  }
  BenchRemoveScratch();
  BenchUnloadModules();
  return rc;
}
