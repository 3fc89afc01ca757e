/*
** brivanto.h - the host's interface to the brivanto export module.
**
** The host loads brivanto (brivanto.dll on Windows), calls ModuleSpec to
** learn the module's description, file filter and default file name, and
** calls ExportPlan to write its current route as an FS2000 plan file.
** This header is the host's view of the module and nothing else.
*/
#ifndef BRIVANTO_H
#define BRIVANTO_H

#include <stddef.h>
#include <stdint.h>

/* C has static_assert from <assert.h> (C11 on); C++ has it built in. */
#ifndef __cplusplus
#  include <assert.h>
#endif

/* Calling convention of the exported operations: stdcall on 32-bit Windows,
** the platform's default elsewhere. */
#if defined(_WIN32)
#  define BRIVANTO_CALL __stdcall
#else
#  define BRIVANTO_CALL
#endif

#pragma pack(push, 1)
/* The module's description, filled in by ModuleSpec; owned by the host. */
typedef struct tModspec {
  int32_t Limits;     /* Limits word, always set to -1 by the module */
  char Desc[30];      /* description text, NUL-terminated */
  char Filter[32];    /* file-type filter "description|pattern", NUL-terminated */
  char Fname[16];     /* default file name, NUL-filled to the field's width */
} tModspec;
#pragma pack(pop)

static_assert(sizeof(tModspec) == 82, "tModspec is 82 bytes");
static_assert(offsetof(tModspec, Limits) == 0, "Limits at 0");
static_assert(offsetof(tModspec, Desc) == 4, "Desc at 4");
static_assert(offsetof(tModspec, Filter) == 34, "Filter at 34");
static_assert(offsetof(tModspec, Fname) == 66, "Fname at 66");

#ifdef __cplusplus
extern "C" {
#endif

/* Fills *ModSpec with the module's description, filter and default name. */
void BRIVANTO_CALL ModuleSpec(tModspec *ModSpec);

/* Writes the host's current plan to the file Filename; returns 1 when the
** file was written and closed, 0 otherwise. */
int32_t BRIVANTO_CALL ExportPlan(const char *Filename);

#ifdef __cplusplus
}
#endif

#endif /* BRIVANTO_H */
