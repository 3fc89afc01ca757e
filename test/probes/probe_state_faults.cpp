/*
** probe_state_faults.cpp - a stand-in module with planted faults, loaded by the
** state host to show that its checks can fail. On Windows its stdcall exports
** lose their decoration at link time (--kill-at).
**
** ModuleSpec fills the record as the module does; ExportPlan writes a file
** that ends with the closing line and returns 1. The environment variable
** BRIVANTO_PROBE_FAULT, "CALL:FAULT", has the call CALL (ModuleSpec or
** ExportPlan) leave the fault FAULT behind:
**   pending    the x87 invalid flag raised: with it unmasked, the host's
**              next x87 instruction traps
**   x87cw      the x87 rounding field changed
**   mxcsr      every SSE exception masked
**   sseflags   the SSE exception flags cleared
**   desc       (ModuleSpec) the rest of Desc written as well
** Unset, or naming the other call, nothing is left (the control case).
*/
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "brivanto.h"
#include "expected_texts.h"

#if defined(_WIN32)
#  define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#  define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

/* The call now running, matched against BRIVANTO_PROBE_FAULT. */
static const char *gzCall = "";

/* Returns 1 when BRIVANTO_PROBE_FAULT names zFault for the running call. */
static int IsFault(const char *zFault) {
  const char *z = getenv("BRIVANTO_PROBE_FAULT");
  char sWant[64];
  snprintf(sWant, sizeof(sWant), "%s:%s", gzCall, zFault);
  return z && strcmp(z, sWant) == 0;
}

/* Leaves the floating-point fault the environment names, if any. */
static void PlantFpFault(void) {
  if (IsFault("pending")) {
    uint32_t aEnv[7];
    __asm__ __volatile__("fnstenv %0" : "=m"(aEnv));
    aEnv[1] |= 0x01;
    __asm__ __volatile__("fldenv %0" : : "m"(aEnv));
  } else if (IsFault("x87cw")) {
    uint16_t cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    cw = (uint16_t)(cw ^ 0x0c00);
    __asm__ __volatile__("fldcw %0" : : "m"(cw));
  } else if (IsFault("mxcsr") || IsFault("sseflags")) {
    uint32_t mx;
    __asm__ __volatile__("stmxcsr %0" : "=m"(mx));
    mx = IsFault("mxcsr") ? (mx | 0x1f80) : (mx & ~0x3fu);
    __asm__ __volatile__("ldmxcsr %0" : : "m"(mx));
  }
}

PROBE_EXPORT void BRIVANTO_CALL ModuleSpec(tModspec *ModSpec) {
  gzCall = "ModuleSpec";
  ModSpec->Limits = -1;
  memcpy(ModSpec->Desc, EXPECTED_DESC, sizeof(EXPECTED_DESC));
  if (IsFault("desc")) memset(ModSpec->Desc + 16, 0, 14);
  memcpy(ModSpec->Filter, EXPECTED_FILTER, sizeof(EXPECTED_FILTER));
  strncpy(ModSpec->Fname, EXPECTED_FNAME, sizeof(ModSpec->Fname));
  PlantFpFault();
}

PROBE_EXPORT int32_t BRIVANTO_CALL ExportPlan(const char *Filename) {
  gzCall = "ExportPlan";
  FILE *OutFile = fopen(Filename, "w");
  if (!OutFile) return 0;
  fputs("[flightplan]\n" EXPECTED_CLOSING_START "probe\n", OutFile);
  if (fclose(OutFile) == EOF) return 0;
  PlantFpFault();
  return 1;
}
