/*
** pentium_cmov_probe.cpp - linked into a copy of brivanto.dll whose two
** exports first run one cmov, an instruction the Pentium Pro introduced,
** and then the module's own: under "qemu-i386 -cpu pentium" the copy must
** die of SIGILL at its first export, under "-cpu pentium2" write the
** module's file. pentium_cmov_probe.def exports these two under the
** module's names.
*/
#include <stdint.h>

#include "brivanto.h"

/* Returns the larger of iA and iB, chosen with one cmov. */
static int32_t ProbeMax(int32_t iA, int32_t iB) {
  __asm__ __volatile__("cmpl %1, %0\n\tcmovl %1, %0" : "+r"(iA) : "r"(iB) : "cc");
  return iA;
}

/* Runs the cmov, then the module's ModuleSpec on ModSpec. */
extern "C" void BRIVANTO_CALL ProbeModuleSpec(tModspec *ModSpec) {
  if (ProbeMax(1, 2) != 2) return;
  ModuleSpec(ModSpec);
}

/* Runs the cmov, then returns the module's ExportPlan of Filename. */
extern "C" int32_t BRIVANTO_CALL ProbeExportPlan(const char *Filename) {
  if (ProbeMax(1, 2) != 2) return 0;
  return ExportPlan(Filename);
}
