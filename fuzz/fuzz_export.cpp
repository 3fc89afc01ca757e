/*
** fuzz_export.cpp - the libFuzzer target of the plan export.
**
** Each input is a plan count and raw plan records (see fuzz_check.h); the
** target serves them through the stand-in flsupp, exports them with
** ExportPlan, dumps them with DebugPlanRecord, and aborts with the failed
** check when RunFuzzInput reports one. ExportPlan runs with invalid
** operation, division by zero and overflow unmasked, so an operation that
** raises one of them outside the module's own floating-point environment
** traps (SIGFPE), a crash to libFuzzer. Built with ASan and UBSan by the
** "fuzz" preset; `make fuzz` runs it. Files go to $BRIVANTO_FUZZ_DIR, else
** /dev/shm, else /tmp.
*/
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "fuzz_check.h"

namespace {

/* The folder the target writes its two scratch files in. */
std::string gDir;

/* Removes this process's scratch files at exit. */
void RemoveScratch(void) { RemoveFuzzScratch(gDir.c_str()); }

}  // namespace

/* Chooses the scratch folder once, before the first input. */
extern "C" int LLVMFuzzerInitialize(int *pArgc, char ***pArgv) {
  (void)pArgc;
  (void)pArgv;
  const char *zDir = getenv("BRIVANTO_FUZZ_DIR");
  if (zDir && *zDir) {
    gDir = zDir;
  } else if (access("/dev/shm", W_OK) == 0) {
    gDir = "/dev/shm";
  } else {
    gDir = "/tmp";
  }
  atexit(RemoveScratch);
  FuzzTrapFpExceptions(1);
  return 0;
}

/* Runs one input; a failed check is a crash for libFuzzer. */
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *aData, size_t nData) {
  std::string zWhy = RunFuzzInput(aData, nData, gDir.c_str());
  if (!zWhy.empty()) {
    fprintf(stderr, "brivanto fuzz check failed: %s\n", zWhy.c_str());
    abort();
  }
  return 0;
}
