/*
** flsupp.h - the stand-in for the host's plan-support library.
**
** On machines without the host, libflsupp.so / flsupp.dll stands in for
** the host's flsupp: it serves PlanGetCount and PlanGetItem (declared in
** plan_source.h) from a plan held in memory, which the stand-in host or a
** test hands it with FlsuppSetPlan. It can also record every call the
** module makes, so tests can check the order of calls. Never shipped.
*/
#ifndef FLSUPP_H
#define FLSUPP_H

#include <stdint.h>

#include "plan_source.h"

#if defined(_WIN32)
/* flsupp.def lists the exports: undecorated names only, as the host's. */
#  define FLSUPP_API
#elif defined(__GNUC__)
#  define FLSUPP_API __attribute__((visibility("default")))
#else
#  define FLSUPP_API
#endif

/* One call the module made: which operation and with which index. */
typedef struct tFlsuppCall {
  int32_t isItem;  /* 1 for PlanGetItem, 0 for PlanGetCount */
  int32_t index;   /* index asked for by PlanGetItem; 0 for PlanGetCount */
} tFlsuppCall;

#ifdef __cplusplus
extern "C" {
#endif

/* Makes aRec[0..nRec-1] the current plan (copied); PlanGetCount then
** returns nRec, even when it is zero or negative. */
FLSUPP_API void FlsuppSetPlan(const tPlanRec *aRec, int32_t nRec);

/* Starts recording calls into aCall (room for nMax); NULL stops recording. */
FLSUPP_API void FlsuppTrace(tFlsuppCall *aCall, int32_t nMax);

/* Returns the number of calls made while the trace ran, including those
** past its room. */
FLSUPP_API int32_t FlsuppTraceCount(void);

#ifdef __cplusplus
}
#endif

#endif /* FLSUPP_H */
