/*
** state_host.cpp - a test host that puts its own process into the state a
** real host leaves it in, then calls the module loaded by path.
**
** Usage:
**   brivanto-statehost MODULE export STATES PLAN OUT   export PLAN to OUT
**   brivanto-statehost MODULE dump STATES PLAN OUT     DebugPlanRecord of
**                                                      every item into OUT
**   brivanto-statehost plan OUT                        the out-of-range plan
**                                                      as raw 205-byte records
**
** STATES is "plain" or states joined by '+':
**   locale      the decimal-comma locale (de_DE.UTF-8; on Windows
**               German_Germany.1252), as GUI toolkits set it up
**   unmasked    x87 control word 0x1332 and MXCSR 0x1900: invalid,
**               zero-divide and overflow unmasked, as in every Delphi and
**               Free Pascal program
**   upward, downward, towardzero   that rounding mode (fesetround)
**   binmode     (Windows) _fmode = _O_BINARY, as with MinGW's binmode.o
**   stack4, stack8, stack12   (Windows i686) ModuleSpec and ExportPlan
**               called through a thunk that leaves ESP at 4, 8 or 12 mod 16
** PLAN is a CSV plan (read before any state is set up) or "extreme", the
** built-in plan of NaNs, infinities, huge values and denormals.
**
** Before the call the host raises the (masked) inexact flag on x87 and SSE,
** as its own arithmetic would have. It then checks: ModuleSpec's record
** (values and untouched bytes), ExportPlan's result 1, that the file ends
** with the closing line, that the x87 control and status words and MXCSR
** are as before each call, and that ordinary x87 and SSE arithmetic right
** after the call does not trap. A trap is reported with the phase it hit.
** The dump runs in the host's own code: it must not trap, and only its
** text is compared.
** Exit status: 0 every check held, 1 a check failed, 2 bad usage or input,
** 3 a floating-point trap (on Windows the exception code), 77 the state
** cannot be set up on this machine (the message starts "BRIVANTO-SKIP:").
*/
#include <fenv.h>
#include <float.h>
#include <locale.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "brivanto_test.h"
#include "flsupp.h"
#include "module_loader.h"
#include "plan_csv.h"
#include "test_oracles.h"
#include "test_values.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#if !defined(__i386__) && !defined(__x86_64__)
#error "the state host reads and sets x87 and SSE state directly"
#endif

/* The decimal-comma locale the host switches to. */
#if defined(_WIN32)
#define GERMAN_LOCALE "German_Germany.1252"
#else
#define GERMAN_LOCALE "de_DE.UTF-8"
#endif

/* Control words of a Delphi / Free Pascal program. */
#define PASCAL_X87_CW 0x1332
#define PASCAL_MXCSR 0x1900

/* The x87 status word's exception flags and its summary bit. */
#define X87_SW_FLAGS 0x00bf

/* The inexact (precision) flag, in the x87 status word and in MXCSR. */
#define FLAG_INEXACT 0x0020

/* Start of the closing line every whole plan file ends with. */
#define CLOSING_LINE EXPECTED_CLOSING_START

/* Exit status of a state this machine cannot set up. */
#define EXIT_SKIP 77

/* The states the command line asks for. */
typedef struct tHostState {
  int isLocale;     /* switch to the decimal-comma locale */
  int isUnmasked;   /* the Pascal control words */
  int iRound;       /* rounding mode for fesetround, or -1 to leave it */
  int isBinmode;    /* _fmode = _O_BINARY (Windows) */
  int iStackMod;    /* ESP mod 16 at the call through the thunk, 0 for none */
} tHostState;

/* The floating-point registers a call must hand back unchanged. */
typedef struct tFpRegs {
  uint16_t x87Cw;   /* x87 control word */
  uint16_t x87Sw;   /* x87 status word, exception flags only */
  uint32_t mxcsr;   /* MXCSR: SSE control bits and flags */
} tFpRegs;

/* 1 when the processor has SSE2 (always on x86-64): MXCSR and the SSE
** arithmetic are checked only then. */
static int gHasSse2 = 0;

/* What the host is doing, for the message of a trap. */
static const char *volatile gzPhase = "setting up";

/* Operands of the arithmetic run after each call. */
static volatile double gdA = 0.1;
static volatile double gdB = 3.0;
static volatile double gdC = 1.0;
static volatile double gdOut;

/* Reads the x87 control and status words and MXCSR into *pRegs. */
static void ReadFpRegs(tFpRegs *pRegs) {
  uint16_t cw, sw;
  uint32_t mx = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  __asm__ __volatile__("fnstsw %0" : "=m"(sw));
  if (gHasSse2) __asm__ __volatile__("stmxcsr %0" : "=m"(mx));
  pRegs->x87Cw = cw;
  pRegs->x87Sw = (uint16_t)(sw & X87_SW_FLAGS);
  pRegs->mxcsr = mx;
}

/* Loads x87 control word cw and MXCSR mx, clearing every exception flag. */
static void LoadFpControl(uint16_t cw, uint32_t mx) {
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(cw));
  mx &= ~(uint32_t)0x3f;
  if (gHasSse2) __asm__ __volatile__("ldmxcsr %0" : : "m"(mx));
}

/* Raises the inexact flag on x87 and SSE without any arithmetic; it is
** masked in every state, so nothing traps. */
static void RaiseInexactFlag(void) {
  uint32_t aEnv[7];
  /* fnstenv masks every exception; fldenv puts the stored control word
  ** back, with the flag added to the stored status word. */
  __asm__ __volatile__("fnstenv %0" : "=m"(aEnv));
  aEnv[1] |= FLAG_INEXACT;
  __asm__ __volatile__("fldenv %0" : : "m"(aEnv));
  if (!gHasSse2) return;
  uint32_t mx;
  __asm__ __volatile__("stmxcsr %0" : "=m"(mx));
  mx |= FLAG_INEXACT;
  __asm__ __volatile__("ldmxcsr %0" : : "m"(mx));
}

/* Runs 0.1 * 3 + 1 on SSE2 (the host itself may be built for plain i686,
** so only this function is compiled for SSE2). */
#if defined(__i386__)
__attribute__((target("sse2")))
#endif
static double SseArithmetic(double a, double b, double c) {
  double r;
  __asm__ __volatile__(
      "movsd %1, %%xmm0\n\tmulsd %2, %%xmm0\n\taddsd %3, %%xmm0\n\t"
      "movsd %%xmm0, %0"
      : "=m"(r)
      : "m"(a), "m"(b), "m"(c)
      : "xmm0");
  return r;
}

/* Runs 0.1 * 3 + 1 on the x87 (waiting for its result) and on SSE2 where
** present, as a host's next ordinary arithmetic would; a pending or
** unmasked exception left by the module traps here. */
static void RunArithmetic(const char *zAfter) {
  static char sPhase[96];
  snprintf(sPhase, sizeof(sPhase), "x87 arithmetic after %s", zAfter);
  gzPhase = sPhase;
  double a = gdA, b = gdB, c = gdC, r;
  __asm__ __volatile__("fldl %1\n\tfmull %2\n\tfaddl %3\n\tfstpl %0\n\tfwait"
                       : "=m"(r)
                       : "m"(a), "m"(b), "m"(c));
  gdOut = r;
  if (gHasSse2) {
    snprintf(sPhase, sizeof(sPhase), "SSE arithmetic after %s", zAfter);
    gdOut = SseArithmetic(a, b, c);
  }
  gzPhase = "checking";
}

/* Compares the registers before and after a call; prints every difference
** and returns the number found. */
static int CompareFpRegs(const tFpRegs *pBefore, const tFpRegs *pAfter,
                         const char *zCall) {
  int nDiff = 0;
  if (pBefore->x87Cw != pAfter->x87Cw) {
    fprintf(stderr, "%s changed the x87 control word: 0x%04x -> 0x%04x\n",
            zCall, pBefore->x87Cw, pAfter->x87Cw);
    nDiff++;
  }
  if (pBefore->x87Sw != pAfter->x87Sw) {
    fprintf(stderr, "%s changed the x87 exception flags: 0x%02x -> 0x%02x\n",
            zCall, pBefore->x87Sw, pAfter->x87Sw);
    nDiff++;
  }
  if ((pBefore->mxcsr & ~0x3fu) != (pAfter->mxcsr & ~0x3fu)) {
    fprintf(stderr, "%s changed the MXCSR control bits: 0x%04x -> 0x%04x\n",
            zCall, (unsigned)pBefore->mxcsr, (unsigned)pAfter->mxcsr);
    nDiff++;
  }
  if ((pBefore->mxcsr & 0x3fu) != (pAfter->mxcsr & 0x3fu)) {
    fprintf(stderr, "%s changed the SSE exception flags: 0x%02x -> 0x%02x\n",
            zCall, (unsigned)(pBefore->mxcsr & 0x3f),
            (unsigned)(pAfter->mxcsr & 0x3f));
    nDiff++;
  }
  return nDiff;
}

#if defined(_WIN32) && defined(__i386__)
/* ESP mod 16 at the thunk's last call, as it found it. */
extern "C" int32_t gStackMod;
int32_t gStackMod = -1;

/* Calls the stdcall one-argument function pFn(pArg) with ESP at iOffset
** mod 16 at the call instruction (after the argument is pushed); stores 1
** in *pStackOk when the callee removed exactly its argument. Returns the
** callee's EAX. */
extern "C" int32_t CallMisaligned(const void *pFn, const void *pArg,
                                  int32_t iOffset, int32_t *pStackOk);
__asm__(
    ".text\n"
    ".globl _CallMisaligned\n"
    "_CallMisaligned:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  movl 8(%ebp), %eax\n"
    "  movl 12(%ebp), %ecx\n"
    "  movl 16(%ebp), %edx\n"
    "  andl $-16, %esp\n"
    "  subl $28, %esp\n"
    "  addl %edx, %esp\n"
    "  movl %esp, %ebx\n"
    "  pushl %ecx\n"
    "  movl %esp, %edx\n"
    "  andl $15, %edx\n"
    "  movl %edx, _gStackMod\n"
    "  call *%eax\n"
    "  xorl %ecx, %ecx\n"
    "  cmpl %esp, %ebx\n"
    "  sete %cl\n"
    "  movl 20(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  leal -4(%ebp), %esp\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");
#endif

#if defined(_WIN32) && defined(__i386__)
/* Calls the one-argument stdcall function pFn (zName, for messages) with
** pArg through the thunk, ESP at iStackMod mod 16, and stores its result in
** *piResult; returns 0 when the thunk found the stack unbalanced or
** misaligned otherwise than asked. */
static int CallOnStack(const char *zName, void *pFn, const void *pArg,
                       int32_t iStackMod, int32_t *piResult) {
  int32_t isOk = 0;
  *piResult = CallMisaligned(pFn, pArg, iStackMod, &isOk);
  if (!isOk || gStackMod != iStackMod) {
    fprintf(stderr, "%s: stack %s (ESP mod 16 = %d at the call)\n", zName,
            isOk ? "misaligned otherwise than asked" : "unbalanced",
            (int)gStackMod);
    return 0;
  }
  return 1;
}
#endif

/* Calls ModuleSpec(pSpec), through the misaligning thunk when the state
** asks for it; returns 0 when the thunk found the stack unbalanced or
** misaligned otherwise than asked. */
static int CallModuleSpec(const tModule *pMod, const tHostState *pState,
                          tModspec *pSpec) {
#if defined(_WIN32) && defined(__i386__)
  if (pState->iStackMod) {
    void *pFn;
    int32_t iIgnored;
    memcpy(&pFn, &pMod->xModuleSpec, sizeof(pFn));
    return CallOnStack("ModuleSpec", pFn, pSpec, pState->iStackMod,
                       &iIgnored);
  }
#endif
  (void)pState;
  pMod->xModuleSpec(pSpec);
  return 1;
}

/* Calls ExportPlan(zOut) as CallModuleSpec does; stores its result in
** *piResult. Returns 0 when the thunk found the stack wrong. */
static int CallExportPlan(const tModule *pMod, const tHostState *pState,
                          const char *zOut, int32_t *piResult) {
#if defined(_WIN32) && defined(__i386__)
  if (pState->iStackMod) {
    void *pFn;
    memcpy(&pFn, &pMod->xExportPlan, sizeof(pFn));
    return CallOnStack("ExportPlan", pFn, zOut, pState->iStackMod, piResult);
  }
#endif
  (void)pState;
  *piResult = pMod->xExportPlan(zOut);
  return 1;
}

#if defined(_WIN32)
/* Reports an exception that reached the top and ends the process with its
** code, as Windows would. */
static LONG WINAPI OnException(EXCEPTION_POINTERS *pInfo) {
  DWORD code = pInfo->ExceptionRecord->ExceptionCode;
  fprintf(stderr, "trap: exception 0x%08lX during %s\n", (unsigned long)code,
          gzPhase);
  fflush(stderr);
  ExitProcess(code);
  return EXCEPTION_EXECUTE_HANDLER;
}

/* Installs the report of unhandled exceptions. */
static void CatchTraps(void) { SetUnhandledExceptionFilter(OnException); }
#else
/* Reports a floating-point trap with the phase it hit and exits with 3. */
static void OnSigFpe(int iSig, siginfo_t *pInfo, void *pCtx) {
  (void)iSig;
  (void)pCtx;
  char sMsg[160];
  int n = snprintf(sMsg, sizeof(sMsg), "trap: SIGFPE (si_code %d) during %s\n",
                   pInfo ? pInfo->si_code : 0, gzPhase);
  if (n > 0) {
    ssize_t nWritten = write(2, sMsg, (size_t)n < sizeof(sMsg) ? (size_t)n
                                                               : sizeof(sMsg) - 1);
    (void)nWritten;
  }
  _exit(3);
}

/* Installs the report of floating-point traps. */
static void CatchTraps(void) {
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_sigaction = OnSigFpe;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGFPE, &sa, NULL);
}
#endif

/* Parses STATES into *pState; returns 1 on success, 0 with a message. */
static int ParseStates(const char *zStates, tHostState *pState) {
  memset(pState, 0, sizeof(*pState));
  pState->iRound = -1;
  char sBuf[256];
  snprintf(sBuf, sizeof(sBuf), "%s", zStates);
  for (char *z = strtok(sBuf, "+"); z; z = strtok(NULL, "+")) {
    if (strcmp(z, "plain") == 0) {
    } else if (strcmp(z, "locale") == 0) {
      pState->isLocale = 1;
    } else if (strcmp(z, "unmasked") == 0) {
      pState->isUnmasked = 1;
    } else if (strcmp(z, "upward") == 0) {
      pState->iRound = FE_UPWARD;
    } else if (strcmp(z, "downward") == 0) {
      pState->iRound = FE_DOWNWARD;
    } else if (strcmp(z, "towardzero") == 0) {
      pState->iRound = FE_TOWARDZERO;
#if defined(_WIN32)
    } else if (strcmp(z, "binmode") == 0) {
      pState->isBinmode = 1;
#endif
#if defined(_WIN32) && defined(__i386__)
    } else if (strcmp(z, "stack4") == 0) {
      pState->iStackMod = 4;
    } else if (strcmp(z, "stack8") == 0) {
      pState->iStackMod = 8;
    } else if (strcmp(z, "stack12") == 0) {
      pState->iStackMod = 12;
#endif
    } else {
      fprintf(stderr, "brivanto-statehost: unknown state \"%s\"\n", z);
      return 0;
    }
  }
  return 1;
}

#if defined(_WIN32)
/* Returns 1 when a "w" stream of this process writes "\n" as LF alone. */
static int TextModeIsBinary(const char *zProbe) {
  FILE *f = fopen(zProbe, "w");
  if (!f) return -1;
  fputs("\n", f);
  fclose(f);
  f = fopen(zProbe, "rb");
  if (!f) return -1;
  char s[4];
  size_t n = fread(s, 1, sizeof(s), f);
  fclose(f);
  remove(zProbe);
  return n == 1 && s[0] == '\n';
}
#endif

/* Puts the process into *pState (zProbe: a scratch file name). Returns 0
** on success, EXIT_SKIP when this machine cannot provide the state, 2 when
** the state did not take hold. */
static int EnterState(const tHostState *pState, const char *zProbe) {
  (void)zProbe;
  if (pState->isLocale) {
    if (!setlocale(LC_ALL, GERMAN_LOCALE)) {
      printf("BRIVANTO-SKIP: the locale %s is not installed here"
#if !defined(_WIN32)
             " (generate it: localedef -i de_DE -f UTF-8 de_DE.UTF-8)"
#endif
             "\n",
             GERMAN_LOCALE);
      return EXIT_SKIP;
    }
    const struct lconv *pConv = localeconv();
    if (!pConv || strcmp(pConv->decimal_point, ",") != 0) {
      fprintf(stderr, "%s: the decimal point is \"%s\", not \",\"\n",
              GERMAN_LOCALE, pConv ? pConv->decimal_point : "(none)");
      return 2;
    }
    char sNum[32];
    snprintf(sNum, sizeof(sNum), "%.2f", 27.0);
    if (strcmp(sNum, "27,00") != 0) {
      fprintf(stderr, "%s: the host's own printf writes 27.0 as \"%s\"\n",
              GERMAN_LOCALE, sNum);
      return 2;
    }
  }
#if defined(_WIN32)
  if (pState->isBinmode) {
    _fmode = _O_BINARY;
    if (TextModeIsBinary(zProbe) != 1) {
      fprintf(stderr, "_fmode = _O_BINARY did not make \"w\" streams binary\n");
      return 2;
    }
  } else if (TextModeIsBinary(zProbe) != 0) {
    fprintf(stderr, "\"w\" streams do not write CR LF\n");
    return 2;
  }
#endif
  if (pState->isUnmasked) {
    LoadFpControl(PASCAL_X87_CW, PASCAL_MXCSR);
    tFpRegs Regs;
    ReadFpRegs(&Regs);
    /* Bit 6 of the x87 control word is reserved and reads as 1. */
    if ((Regs.x87Cw & ~0x40) != PASCAL_X87_CW ||
        (gHasSse2 && Regs.mxcsr != PASCAL_MXCSR)) {
      fprintf(stderr, "unmasked: control words 0x%04x/0x%04x did not stick\n",
              Regs.x87Cw, (unsigned)Regs.mxcsr);
      return 2;
    }
  }
  if (pState->iRound >= 0) {
    if (fesetround(pState->iRound) != 0 || fegetround() != pState->iRound) {
      fprintf(stderr, "rounding mode %d could not be set\n", pState->iRound);
      return 2;
    }
    tFpRegs Regs;
    ReadFpRegs(&Regs);
    /* The same two-bit mode in the x87 control word and in MXCSR. */
    if ((gHasSse2 && ((Regs.x87Cw >> 10) & 3) != ((Regs.mxcsr >> 13) & 3)) ||
        ((Regs.x87Cw >> 10) & 3) == 0) {
      fprintf(stderr, "rounding mode: x87 0x%04x and MXCSR 0x%04x disagree\n",
              Regs.x87Cw, (unsigned)Regs.mxcsr);
      return 2;
    }
  }
  RaiseInexactFlag();
  return 0;
}

/* Checks ModuleSpec's record: the values, and that only the bytes it owns
** changed. Returns the number of faults found. */
static int CheckModSpec(const tModspec *pSpec) {
  static const char zDesc[] = EXPECTED_DESC;
  static const char zFilter[] = EXPECTED_FILTER;
  static const char aFname[16] = EXPECTED_FNAME;
  int nFault = 0;
  if (pSpec->Limits != -1) {
    fprintf(stderr, "ModuleSpec: Limits %d\n", (int)pSpec->Limits);
    nFault++;
  }
  if (memcmp(pSpec->Desc, zDesc, sizeof(zDesc)) != 0) {
    fprintf(stderr, "ModuleSpec: Desc \"%.30s\"\n", pSpec->Desc);
    nFault++;
  }
  if (memcmp(pSpec->Filter, zFilter, sizeof(zFilter)) != 0) {
    fprintf(stderr, "ModuleSpec: Filter \"%.32s\"\n", pSpec->Filter);
    nFault++;
  }
  if (memcmp(pSpec->Fname, aFname, sizeof(aFname)) != 0) {
    fprintf(stderr, "ModuleSpec: Fname \"%.16s\" is not NUL-filled\n",
            pSpec->Fname);
    nFault++;
  }
  for (size_t i = sizeof(zDesc); i < sizeof(pSpec->Desc); i++) {
    if ((unsigned char)pSpec->Desc[i] != 0xa5) {
      fprintf(stderr, "ModuleSpec: wrote Desc[%d]\n", (int)i);
      nFault++;
    }
  }
  for (size_t i = sizeof(zFilter); i < sizeof(pSpec->Filter); i++) {
    if ((unsigned char)pSpec->Filter[i] != 0xa5) {
      fprintf(stderr, "ModuleSpec: wrote Filter[%d]\n", (int)i);
      nFault++;
    }
  }
  const unsigned char *pTail = (const unsigned char *)pSpec + sizeof(*pSpec);
  for (int i = 0; i < 16; i++) {
    if (pTail[i] != 0xa5) {
      fprintf(stderr, "ModuleSpec: wrote byte %d past the record\n", 82 + i);
      nFault++;
    }
  }
  return nFault;
}

/* Checks that the file zPath is whole: it ends with the closing line and
** its line end. Returns the number of faults found. */
static int CheckWholeFile(const char *zPath) {
  FILE *f = fopen(zPath, "rb");
  if (!f) {
    fprintf(stderr, "%s: not written\n", zPath);
    return 1;
  }
  char sTail[256];
  long nSize = 0;
  if (fseek(f, 0, SEEK_END) == 0) nSize = ftell(f);
  long nTail = nSize < (long)sizeof(sTail) ? nSize : (long)sizeof(sTail);
  size_t nRead = 0;
  if (nTail > 0 && fseek(f, nSize - nTail, SEEK_SET) == 0) {
    nRead = fread(sTail, 1, (size_t)nTail, f);
  }
  fclose(f);
  if (nRead == 0 || sTail[nRead - 1] != '\n') {
    fprintf(stderr, "%s: %ld bytes, not ending with a line end\n", zPath,
            nSize);
    return 1;
  }
  /* The start of the last line. */
  size_t iEnd = nRead - 1;
  if (iEnd > 0 && sTail[iEnd - 1] == '\r') iEnd--;
  size_t iStart = iEnd;
  while (iStart > 0 && sTail[iStart - 1] != '\n') iStart--;
  size_t nClose = sizeof(CLOSING_LINE) - 1;
  if (iEnd - iStart < nClose || memcmp(sTail + iStart, CLOSING_LINE, nClose)) {
    fprintf(stderr, "%s: the last line is \"%.*s\", not the closing line\n",
            zPath, (int)(iEnd - iStart), sTail + iStart);
    return 1;
  }
  return 0;
}

/* Writes the out-of-range plan to zOut as raw records; returns the exit
** status. */
static int WritePlanImage(const char *zOut) {
  std::vector<tPlanRec> aPlan = ExtremePlan();
  FILE *f = fopen(zOut, "wb");
  if (!f) {
    fprintf(stderr, "brivanto-statehost: cannot write %s\n", zOut);
    return 2;
  }
  size_t n = fwrite(aPlan.data(), sizeof(tPlanRec), aPlan.size(), f);
  if (fclose(f) != 0 || n != aPlan.size()) {
    fprintf(stderr, "brivanto-statehost: cannot write %s\n", zOut);
    return 2;
  }
  return 0;
}

/* Prints how to call the program; returns the usage exit status. */
static int Usage(void) {
  fprintf(stderr,
          "usage: brivanto-statehost MODULE export STATES PLAN OUT\n"
          "       brivanto-statehost MODULE dump STATES PLAN OUT\n"
          "       brivanto-statehost plan OUT\n");
  return 2;
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "plan") == 0) return WritePlanImage(argv[2]);
  if (argc != 6) return Usage();
  const char *zModule = argv[1];
  const char *zCmd = argv[2];
  const char *zOut = argv[5];
  int isDump = strcmp(zCmd, "dump") == 0;
  if (!isDump && strcmp(zCmd, "export") != 0) return Usage();
  tHostState State;
  if (!ParseStates(argv[3], &State)) return 2;

  /* The plan is read in the C locale, before any state is set up. */
  std::vector<tPlanRec> aPlan;
  if (strcmp(argv[4], "extreme") == 0) {
    aPlan = ExtremePlan();
  } else {
    char zErr[512];
    if (!ReadPlanCsv(argv[4], &aPlan, zErr, sizeof(zErr))) {
      fprintf(stderr, "brivanto-statehost: %s\n", zErr);
      return 2;
    }
  }
  FlsuppSetPlan(aPlan.data(), (int32_t)aPlan.size());

  tModule Mod;
  char zErr[512];
  if (!LoadModule(zModule, &Mod, zErr, sizeof(zErr))) {
    fprintf(stderr, "brivanto-statehost: %s: %s\n", zModule, zErr);
    return 2;
  }
  remove(zOut);
  char sProbe[1024];
  snprintf(sProbe, sizeof(sProbe), "%s.probe", zOut);
#if defined(__i386__)
  __builtin_cpu_init();
  gHasSse2 = __builtin_cpu_supports("sse2") ? 1 : 0;
#else
  gHasSse2 = 1;
#endif
  CatchTraps();
  int rc = EnterState(&State, sProbe);
  if (rc != 0) return rc;

  int nFault = 0;
  if (isDump) {
    /* The dump runs in the host itself: the stream is the host's. */
    FILE *f = fopen(zOut, "w");
    if (!f) {
      fprintf(stderr, "brivanto-statehost: cannot write %s\n", zOut);
      return 2;
    }
    /* The host's own code: its registers are the host's business, so only
    ** the text is compared. */
    gzPhase = "DebugPlanRecord";
    for (size_t i = 0; i < aPlan.size(); i++) DebugPlanRecord(f, &aPlan[i]);
    gzPhase = "checking";
    if (fclose(f) != 0) {
      fprintf(stderr, "%s: close failed\n", zOut);
      nFault++;
    }
  } else {
    /* A record with room behind it, every byte marked. */
    unsigned char aSpec[sizeof(tModspec) + 16];
    memset(aSpec, 0xa5, sizeof(aSpec));
    tModspec *pSpec = (tModspec *)(void *)aSpec;
    tFpRegs Before, After;
    ReadFpRegs(&Before);
    gzPhase = "ModuleSpec";
    if (!CallModuleSpec(&Mod, &State, pSpec)) nFault++;
    ReadFpRegs(&After);
    RunArithmetic("ModuleSpec");
    nFault += CompareFpRegs(&Before, &After, "ModuleSpec");
    nFault += CheckModSpec(pSpec);

    int32_t iResult = -1;
    ReadFpRegs(&Before);
    gzPhase = "ExportPlan";
    if (!CallExportPlan(&Mod, &State, zOut, &iResult)) nFault++;
    ReadFpRegs(&After);
    RunArithmetic("ExportPlan");
    nFault += CompareFpRegs(&Before, &After, "ExportPlan");
    if (iResult != 1) {
      fprintf(stderr, "ExportPlan returned %d\n", (int)iResult);
      nFault++;
    }
  }
  if (!isDump) nFault += CheckWholeFile(zOut);
  UnloadModule(&Mod);
  if (nFault) fprintf(stderr, "state %s: %d fault(s)\n", argv[3], nFault);
  return nFault ? 1 : 0;
}
