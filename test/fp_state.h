/*
** fp_state.h - the caller's floating-point state, for the tests that
** check ExportPlan hands it back: reading the x87 control and status
** words and MXCSR, the hostile states a host may call in (exceptions
** unmasked, another rounding mode or precision, a flag already raised),
** and the test's own state kept aside while one of them is set.
**
** A state with exceptions unmasked must not reach GoogleTest's own code:
** a test sets it, calls the module, reads the registers, puts its own
** state back (RestoreTestFp), and only then checks what it read
** (ExpectFpStateTook, ExpectFpStateBack).
*/
#ifndef FP_STATE_H
#define FP_STATE_H

#if defined(__i386__) || defined(__x86_64__)

#include <gtest/gtest.h>

#include <stdint.h>

/* The inexact (precision) flag, in the x87 status word and in MXCSR. */
#define FP_FLAG_INEXACT 0x0020

/* The x87 status word's exception flags and their summary bit. */
#define FP_X87_FLAGS 0x00bf

/* The x87 control word's bit 6, which reads as 1 on some processors. */
#define FP_X87_CW_RESERVED 0x0040

/* The floating-point registers a caller sees. */
typedef struct tFpRegs {
  uint16_t iCw;     /* x87 control word */
  uint16_t iSw;     /* x87 status word (flags, condition codes, top) */
  uint32_t iMxcsr;  /* MXCSR, control and flags; 0 without SSE */
} tFpRegs;

/* A state a host may call the module in. */
typedef struct tFpState {
  uint16_t iCw;       /* x87 control word */
  uint32_t iMxcsr;    /* MXCSR, without its flags */
  const char *zWhat;  /* what host or mode it is, for messages */
} tFpState;

/* The hostile states, each with the inexact flag raised besides. */
static const tFpState kHostileFpStates[] = {
    {0x1332, 0x1900, "Delphi: invalid, zero divide, overflow unmasked"},
    {0x1B72, 0x5980, "upward; x87 IM, ZM, OM and SSE ZM, OM unmasked"},
    {0x0C60, 0x7800, "toward zero, 24-bit x87; all but PE (and SSE UM) unmasked"},
};

/* Returns 1 when the processor has SSE and so an MXCSR (always on x86-64). */
inline int HasMxcsr(void) {
#  if defined(__x86_64__)
  return 1;
#  else
  uint32_t a, b, c, d;
  __asm__ __volatile__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1u));
  return (int)((d >> 25) & 1u);
#  endif
}

/* Returns the x87 control and status words and, where present, MXCSR. */
inline tFpRegs ReadFpRegs(void) {
  tFpRegs Regs;
  __asm__ __volatile__("fnstcw %0" : "=m"(Regs.iCw));
  __asm__ __volatile__("fnstsw %0" : "=m"(Regs.iSw));
  Regs.iMxcsr = 0;
  if (HasMxcsr()) __asm__ __volatile__("stmxcsr %0" : "=m"(Regs.iMxcsr));
  return Regs;
}

/* The test's own floating-point state, kept while a hostile one is set. */
typedef struct tSavedFp {
  uint8_t aEnv[28];  /* the x87 environment (fnstenv) */
  uint32_t iMxcsr;   /* MXCSR; 0 without SSE */
} tSavedFp;

/* Returns the test's own state. */
inline tSavedFp SaveTestFp(void) {
  tSavedFp Saved;
  Saved.iMxcsr = 0;
  /* fnstenv masks every x87 exception: the control word goes back at once. */
  __asm__ __volatile__("fnstenv %0\n\tfldenv %0" : "+m"(Saved.aEnv));
  if (HasMxcsr()) __asm__ __volatile__("stmxcsr %0" : "=m"(Saved.iMxcsr));
  return Saved;
}

/* Puts the test's own state back, the flags a hostile state raised gone. */
inline void RestoreTestFp(const tSavedFp *pSaved) {
  __asm__ __volatile__("fnclex\n\tfldenv %0" : : "m"(pSaved->aEnv));
  if (HasMxcsr()) __asm__ __volatile__("ldmxcsr %0" : : "m"(pSaved->iMxcsr));
}

/* Sets the state State: the inexact flag raised by an inexact division in
** the x87 status word (every exception masked meanwhile) and in MXCSR,
** then the state's control words, whose unmasked exceptions the raised
** flag does not trip. */
inline void EnterFpState(const tFpState &State) {
  uint16_t iMasked = 0x037F;
  int32_t iThree = 3;
  __asm__ __volatile__("fldcw %0" : : "m"(iMasked));
  __asm__ __volatile__("fnclex\n\tfld1\n\tfidivl %0\n\tfstp %%st(0)" : : "m"(iThree));
  if (HasMxcsr()) {
    uint32_t iMxcsr = State.iMxcsr | FP_FLAG_INEXACT;
    __asm__ __volatile__("ldmxcsr %0" : : "m"(iMxcsr));
  }
  __asm__ __volatile__("fldcw %0" : : "m"(State.iCw));
}

/* Checks that Before, read right after EnterFpState(State), holds State:
** a state that did not take would test nothing. */
inline void ExpectFpStateTook(const tFpState &State, const tFpRegs &Before,
                              const char *zWhat) {
  EXPECT_EQ(State.iCw & ~FP_X87_CW_RESERVED, Before.iCw & ~FP_X87_CW_RESERVED)
      << zWhat << ", " << State.zWhat << ": the state did not take";
  EXPECT_EQ(FP_FLAG_INEXACT, Before.iSw & FP_X87_FLAGS)
      << zWhat << ", " << State.zWhat << ": the state did not take";
  if (HasMxcsr()) {
    EXPECT_EQ(State.iMxcsr | FP_FLAG_INEXACT, Before.iMxcsr)
        << zWhat << ", " << State.zWhat << ": the state did not take";
  }
}

/* Checks that After, read when the module returned, is Before: control
** words, the whole status word and MXCSR as the caller left them. */
inline void ExpectFpStateBack(const tFpState &State, const tFpRegs &Before,
                              const tFpRegs &After, const char *zWhat) {
  EXPECT_EQ(Before.iCw, After.iCw) << zWhat << ", " << State.zWhat
                                   << ": x87 control word 0x" << std::hex << Before.iCw
                                   << " -> 0x" << After.iCw;
  EXPECT_EQ(Before.iSw, After.iSw) << zWhat << ", " << State.zWhat
                                   << ": x87 status word 0x" << std::hex << Before.iSw
                                   << " -> 0x" << After.iSw;
  EXPECT_EQ(Before.iMxcsr, After.iMxcsr) << zWhat << ", " << State.zWhat << ": MXCSR 0x"
                                         << std::hex << Before.iMxcsr << " -> 0x"
                                         << After.iMxcsr;
}

#endif /* __i386__ || __x86_64__ */

#endif /* FP_STATE_H */
