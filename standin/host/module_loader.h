/*
** module_loader.h - loads an export module by path, as the host does.
**
** The module is opened with dlopen (LoadLibrary on Windows) and its two
** operations are found by their undecorated names.
*/
#ifndef MODULE_LOADER_H
#define MODULE_LOADER_H

#include <stddef.h>

#include "brivanto.h"

/* Types of the module's exported operations. */
typedef void(BRIVANTO_CALL *tModuleSpecFn)(tModspec *);
typedef int32_t(BRIVANTO_CALL *tExportPlanFn)(const char *);

/* A loaded module and its operations. */
typedef struct tModule {
  void *hLib;                 /* the library handle */
  tModuleSpecFn xModuleSpec;  /* the module's ModuleSpec */
  tExportPlanFn xExportPlan;  /* the module's ExportPlan */
} tModule;

/* Loads the module at zPath and finds its operations. Returns 1 on
** success; otherwise 0, with a message in zErr and nothing left loaded. */
int LoadModule(const char *zPath, tModule *pMod, char *zErr, size_t nErr);

/* Unloads a module loaded by LoadModule. */
void UnloadModule(tModule *pMod);

#endif /* MODULE_LOADER_H */
