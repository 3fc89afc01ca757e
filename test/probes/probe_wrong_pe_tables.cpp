/*
** probe_wrong_pe_tables.cpp - a deliberately wrong DLL for the export/import
** table check to reject: a decorated stdcall export, only one of the two flsupp
** imports, and a dependency on a DLL the module must not use.
*/
#include <windows.h>

#include "plan_source.h"

/* Exported the way a DLL without a .def file would export it: "Probe@4". */
extern "C" __declspec(dllexport) int32_t __stdcall Probe(int32_t x) {
  MessageBeep(0);
  return PlanGetCount() + x;
}
