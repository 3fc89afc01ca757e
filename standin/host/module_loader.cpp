/*
** module_loader.cpp - dynamic loading of an export module.
*/
#include "module_loader.h"

#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>

/* Opens the library at zPath; returns its handle or NULL. */
static void *OpenLib(const char *zPath) { return (void *)LoadLibraryA(zPath); }

/* Returns the address of the export zName, or NULL. */
static void *FindSym(void *hLib, const char *zName) {
  return (void *)GetProcAddress((HMODULE)hLib, zName);
}

/* Closes a library opened with OpenLib. */
static void CloseLib(void *hLib) { FreeLibrary((HMODULE)hLib); }

/* Writes the last loading error into zErr. */
static void LoadError(char *zErr, size_t nErr, const char *zWhat) {
  snprintf(zErr, nErr, "%s (Windows error %lu)", zWhat,
           (unsigned long)GetLastError());
}
#else
#include <dlfcn.h>

/* Opens the library at zPath; returns its handle or NULL. */
static void *OpenLib(const char *zPath) {
  return dlopen(zPath, RTLD_NOW | RTLD_LOCAL);
}

/* Returns the address of the export zName, or NULL. */
static void *FindSym(void *hLib, const char *zName) {
  return dlsym(hLib, zName);
}

/* Closes a library opened with OpenLib. */
static void CloseLib(void *hLib) { dlclose(hLib); }

/* Writes the last loading error into zErr. */
static void LoadError(char *zErr, size_t nErr, const char *zWhat) {
  const char *zDl = dlerror();
  snprintf(zErr, nErr, "%s (%s)", zWhat, zDl ? zDl : "no detail");
}
#endif

int LoadModule(const char *zPath, tModule *pMod, char *zErr, size_t nErr) {
  memset(pMod, 0, sizeof(*pMod));
  void *hLib = OpenLib(zPath);
  if (!hLib) {
    LoadError(zErr, nErr, "cannot load the module");
    return 0;
  }
  void *pSpec = FindSym(hLib, "ModuleSpec");
  void *pExport = FindSym(hLib, "ExportPlan");
  if (!pSpec || !pExport) {
    LoadError(zErr, nErr, "the module lacks ModuleSpec or ExportPlan");
    CloseLib(hLib);
    return 0;
  }
  pMod->hLib = hLib;
  /* Object pointer to function pointer: the loader's documented use. */
  memcpy(&pMod->xModuleSpec, &pSpec, sizeof(pSpec));
  memcpy(&pMod->xExportPlan, &pExport, sizeof(pExport));
  return 1;
}

void UnloadModule(tModule *pMod) {
  if (pMod->hLib) CloseLib(pMod->hLib);
  memset(pMod, 0, sizeof(*pMod));
}
