/*
** brivanto.cpp - the module's entry points, as the host sees them.
**
** The host loads brivanto, calls ModuleSpec for the module's description,
** file filter and default file name, and ExportPlan to write its current
** plan to a file. Exports are listed in brivanto.def (Windows) and
** brivanto.map (elsewhere); nothing else of the module is visible.
**
** ExportPlan runs inside the host's process and inherits its floating-point
** state: Delphi and Free Pascal programs unmask the invalid, zero-divide
** and overflow exceptions, and a host may change the rounding mode or the
** x87 precision. ExportPlan saves that state, writes the file in the
** default one (every exception masked, round to nearest, 53-bit x87
** precision on 32-bit x86) and puts the caller's back, flags included,
** before it returns. On 32-bit x86 that state is the x87's alone: the
** module leaves MXCSR untouched, so it runs where SSE is not enabled.
*/
#include <stddef.h>

#include "plan_out.h"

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

#if defined(__i386__) || defined(__x86_64__)
#  if defined(__x86_64__)
/* MXCSR of the module's arithmetic: every exception masked, round to
** nearest, no flush to zero. */
#    define MODULE_MXCSR 0x1F80u
#  endif

/* Bytes fnstenv stores in 32-bit protected mode. */
#define X87_ENV_SIZE 28

/* The x87 environment as fnstenv stores it in 32-bit protected mode
** (control, status and tag words, last instruction and operand). */
typedef struct tX87Env {
  uint8_t aBytes[X87_ENV_SIZE]; /* the environment, in fnstenv's layout */
} tX87Env;
static_assert(sizeof(tX87Env) == X87_ENV_SIZE, "tX87Env is fnstenv's image");

/* The caller's floating-point state, kept by ExportPlan for its return.
** The 32-bit build keeps the x87 state alone and never touches MXCSR (its
** code does all its arithmetic on the x87; docs/windows.md says why). */
#pragma pack(push, 1)
typedef struct tFpuSave {
  tX87Env X87;      /* x87 control, status and tag words and pointers */
#  if defined(__x86_64__)
  uint32_t iMxcsr;  /* SSE control and status */
#  endif
} tFpuSave;
#pragma pack(pop)
#  if defined(__x86_64__)
static_assert(sizeof(tFpuSave) == X87_ENV_SIZE + 4, "tFpuSave is packed");
static_assert(offsetof(tFpuSave, iMxcsr) == X87_ENV_SIZE,
              "MXCSR follows the x87 part");
#  else
static_assert(sizeof(tFpuSave) == X87_ENV_SIZE,
              "tFpuSave is the x87 environment");
#  endif

/* Saves the caller's floating-point state in *pSave and sets the module's:
** flags cleared, every exception masked, round to nearest. The switch is
** the module's own instructions: MinGW's fesetenv would not do (its
** default environment is fninit's, at 64-bit precision), and glibc's
** would add libm to brivanto.so. */
static void FpuEnter(tFpuSave *pSave) {
  uint16_t iCw = MODULE_X87_CW;
  /* fnstenv also masks every x87 exception; fnclex clears the flags, so
  ** no exception the caller left pending can fire here. */
  __asm__ __volatile__("fnstenv %0" : "=m"(pSave->X87) : : "memory");
  __asm__ __volatile__("fnclex" : : : "memory");
  __asm__ __volatile__("fldcw %0" : : "m"(iCw) : "memory");
#  if defined(__x86_64__)
  uint32_t iMxcsr = MODULE_MXCSR;
  __asm__ __volatile__("stmxcsr %0" : "=m"(pSave->iMxcsr) : : "memory");
  __asm__ __volatile__("ldmxcsr %0" : : "m"(iMxcsr) : "memory");
#  endif
}

/* Puts back the floating-point state saved in *pSave: control words,
** flags and the rest of the x87 environment as the caller had them. */
static void FpuLeave(const tFpuSave *pSave) {
#  if defined(__x86_64__)
  __asm__ __volatile__("ldmxcsr %0" : : "m"(pSave->iMxcsr) : "memory");
#  endif
  __asm__ __volatile__("fldenv %0" : : "m"(pSave->X87) : "memory");
}
#else
/* Elsewhere the switch would need fenv.h, whose functions are libm's, a
** library the module's build does not name: stop here, not at the link. */
#  error "brivanto switches the floating-point state with x87 and SSE instructions: build it for x86 or x86-64"
#endif

/* Writes the current plan into the file Filename: opens it, puts the
** plan's lines through one output buffer on this frame's stack, hands the
** rest to the file and closes it; returns 1 when every byte reached the
** file and the file was closed, 0 otherwise. After a failed write nothing
** more reaches the file; the file is closed in every case, and what a
** failed write left behind stays as it is. It refuses nothing itself and
** leaves the floating-point state alone: ExportPlan does both around it. */
int32_t WritePlanTo(const char *Filename) {
  tPlanFile hFile = PlanFileOpen(Filename);
  if (hFile == PLAN_FILE_NONE) return 0;
  tPlanOut Out;
  PlanOutInit(&Out, hFile);
  ProcessFlightPlan(&Out);
  int32_t isWritten = PlanOutFlush(&Out);
  if (!PlanFileClose(hFile)) isWritten = 0;
  return isWritten;
}

/* Copies the nByte bytes at zSrc to pDest. */
static void CopyBytes(char *pDest, const char *zSrc, size_t nByte) {
  for (size_t i = 0; i < nByte; i++) pDest[i] = zSrc[i];
}

/* Load-notification entry: does nothing and returns 1 for every reason. */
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
  CopyBytes(ModSpec->Desc, MODULE_DESC, sizeof(MODULE_DESC));
  CopyBytes(ModSpec->Filter, MODULE_FILTER, sizeof(MODULE_FILTER));
  CopyBytes(ModSpec->Fname, MODULE_FNAME, sizeof(MODULE_FNAME));
  for (size_t i = sizeof(MODULE_FNAME); i < sizeof(ModSpec->Fname); i++) {
    ModSpec->Fname[i] = 0;
  }
}

BRIVANTO_EXPORT int32_t BRIVANTO_CALL ExportPlan(const char *Filename) {
  if (!Filename) return 0;
  tFpuSave Saved;
  FpuEnter(&Saved);
  /* An empty plan has no departure or destination: refuse it before the
  ** file is created or truncated. */
  int32_t iResult = PlanGetCount() > 0 ? WritePlanTo(Filename) : 0;
  FpuLeave(&Saved);
  return iResult;
}

}  /* extern "C" */

#if defined(_WIN32)
#include <windows.h>

/* The DLL's entry point (the link names it: brivanto.dll has no C runtime
** start-up): the loader calls it for every notification, and it hands
** each one to LibMain and returns LibMain's result. */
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
