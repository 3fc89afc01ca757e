/*
** module_x87.h - the x87 state ExportPlan gives the module's arithmetic,
** for harness code that calls the writer's pieces without ExportPlan.
**
** The tests that call DeciToMin, PutPosition and the reference's chain of
** doubles themselves, and the fuzz check that writes the plan into memory
** through WritePlanTo, run in their runtime's x87 state (64-bit
** precision on 32-bit x86), in which some minutes come out otherwise
** than the export's. A tModuleX87 on the stack puts the module's state in
** place for its scope.
*/
#ifndef MODULE_X87_H
#define MODULE_X87_H

#include <stdint.h>

#include "brivanto_int.h"

/* On 32-bit x86, puts the control word ExportPlan gives the module's
** arithmetic, MODULE_X87_CW (53-bit precision, every exception masked,
** round to nearest), in place for as long as it lives, and the caller's
** control word back at the end of its scope. Only the control word: the
** rest of the x87 environment (its tag word among it) is left alone, so
** values the caller's x87 code holds in registers across the scope stay
** valid. Elsewhere it does nothing: the x86-64 module computes in SSE. */
struct tModuleX87 {
  uint16_t iOld = 0; /* the control word to put back */
  tModuleX87() {
#if defined(__i386__)
    uint16_t iCw = MODULE_X87_CW;
    __asm__ __volatile__("fnstcw %0" : "=m"(iOld));
    __asm__ __volatile__("fldcw %0" : : "m"(iCw));
#endif
  }
  ~tModuleX87() {
#if defined(__i386__)
    __asm__ __volatile__("fldcw %0" : : "m"(iOld));
#endif
  }
};

#endif /* MODULE_X87_H */
