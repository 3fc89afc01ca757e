/*
** brivanto.cpp - the module's entry points, as the host sees them.
**
** The host loads brivanto, calls ModuleSpec for the module's description,
** file filter and default file name, and ExportPlan to write its current
** plan to a file. Exports are listed in brivanto.def (Windows) and
** brivanto.map (elsewhere); nothing else of the module is visible.
*/
#include <string.h>

#include "brivanto_int.h"

/* Marks an exported operation visible; on Windows brivanto.def lists them. */
#if defined(_WIN32)
#  define BRIVANTO_EXPORT
#else
#  define BRIVANTO_EXPORT __attribute__((visibility("default")))
#endif

/* The texts ModuleSpec hands to the host. */
#define MODULE_DESC "Tolvane v" BRIVANTO_VERSION_TEXT
#define MODULE_FILTER "fs2000 plan File *.pln|*.pln"
#define MODULE_FNAME "brivanto.pln"

static_assert(sizeof(MODULE_DESC) <= sizeof(((tModspec *)0)->Desc),
              "description fits Desc");
static_assert(sizeof(MODULE_FILTER) <= sizeof(((tModspec *)0)->Filter),
              "filter fits Filter");
static_assert(sizeof(MODULE_FNAME) <= sizeof(((tModspec *)0)->Fname),
              "default name fits Fname with its terminator");

int32_t BRIVANTO_CALL LibMain(void *hDLLInst, uint32_t fdwReason,
                              void *lpvReserved) {
  (void)hDLLInst;
  (void)fdwReason;
  (void)lpvReserved;
  return 1;
}

extern "C" {

BRIVANTO_EXPORT void BRIVANTO_CALL ModuleSpec(tModspec *ModSpec) {
  if (!ModSpec) return;
  ModSpec->Limits = -1;
  /* The texts are copied with their NUL only; the rest of Desc and Filter
  ** keeps what the host put there. Fname is NUL-filled to its width. */
  memcpy(ModSpec->Desc, MODULE_DESC, sizeof(MODULE_DESC));
  memcpy(ModSpec->Filter, MODULE_FILTER, sizeof(MODULE_FILTER));
  strncpy(ModSpec->Fname, MODULE_FNAME, sizeof(ModSpec->Fname));
}

BRIVANTO_EXPORT int32_t BRIVANTO_CALL ExportPlan(const char *Filename) {
  if (!Filename) return 0;
  /* An empty plan has no departure or destination: refuse it before the
  ** file is created or truncated. */
  if (PlanGetCount() <= 0) return 0;
  FILE *OutFile = fopen(Filename, "w");
  if (!OutFile) return 0;
  ProcessFlightPlan(OutFile);
  if (fclose(OutFile) == EOF) return 0;
  return 1;
}

}  /* extern "C" */

#if defined(_WIN32)
#include <windows.h>

/* The toolchain's DLL entry calls this for every notification; it hands
** each one to LibMain. */
extern "C" BOOL WINAPI DllMain(HINSTANCE hDLLInst, DWORD fdwReason,
                               LPVOID lpvReserved) {
  return LibMain(hDLLInst, fdwReason, lpvReserved);
}
#else
/* Load notification on platforms without a DLL entry. */
__attribute__((constructor)) static void ModuleLoaded(void) {
  LibMain(0, 1, 0);
}

/* Unload notification on platforms without a DLL entry. */
__attribute__((destructor)) static void ModuleUnloaded(void) {
  LibMain(0, 0, 0);
}
#endif
