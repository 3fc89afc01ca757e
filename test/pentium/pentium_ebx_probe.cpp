/*
** pentium_ebx_probe.cpp - linked into a copy of brivanto.dll whose
** ModuleSpec runs the module's own and then returns with EBX changed, a
** register the stdcall callee must hand back: pe_loader's register check
** must refuse the copy for that alone (ctest pe_loader_rejects_ebx_probe).
** pentium_ebx_probe.def exports it as ModuleSpec beside the module's own
** ExportPlan.
*/
#include <stdint.h>

#include "brivanto.h"

/* What the probe leaves in EBX (pe_loader sets 0x1B1B1B1B before a call). */
#define PROBE_EBX 0xEBEBEBEBu

/* Runs the module's ModuleSpec on ModSpec, then loads PROBE_EBX into EBX.
** The asm does not declare EBX clobbered, so the compiler neither saves
** nor restores it: the caller gets PROBE_EBX back. */
extern "C" void BRIVANTO_CALL ProbeModuleSpec(tModspec *ModSpec) {
  ModuleSpec(ModSpec);
  __asm__ __volatile__("movl %0, %%ebx" : : "i"(PROBE_EBX));
}
