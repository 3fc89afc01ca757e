/*
** flsupp.cpp - the stand-in plan-support library.
**
** Holds one plan in memory and serves it through PlanGetCount and
** PlanGetItem exactly as the host's flsupp would. An index outside the plan
** fills the record with zeros. One plan per process: set it before any
** thread reads it, and trace calls from one thread only.
*/
#include "flsupp.h"

#include <string.h>

#include <vector>

/* The current plan and the count PlanGetCount reports. */
static std::vector<tPlanRec> gPlan;
static int32_t gCount = 0;

/* The call trace: where calls are recorded, its room, and calls so far. */
static tFlsuppCall *gTrace = nullptr;
static int32_t gTraceMax = 0;
static int32_t gTraceCount = 0;

/* Records one call in the trace, if a trace is running and has room. */
static void Record(int32_t isItem, int32_t index) {
  /* Nothing is touched while no trace runs, so threads may share the plan. */
  if (!gTrace) return;
  if (gTraceCount < gTraceMax) {
    gTrace[gTraceCount].isItem = isItem;
    gTrace[gTraceCount].index = index;
  }
  if (gTraceCount < INT32_MAX) gTraceCount++;
}

extern "C" {

FLSUPP_API void FlsuppSetPlan(const tPlanRec *aRec, int32_t nRec) {
  if (aRec && nRec > 0) {
    gPlan.assign(aRec, aRec + nRec);
  } else {
    gPlan.clear();
  }
  gCount = nRec;
}

FLSUPP_API void FlsuppTrace(tFlsuppCall *aCall, int32_t nMax) {
  gTrace = aCall;
  gTraceMax = aCall ? nMax : 0;
  gTraceCount = 0;
}

FLSUPP_API int32_t FlsuppTraceCount(void) { return gTraceCount; }

FLSUPP_API int32_t FLSUPP_CALL PlanGetCount(void) {
  Record(0, 0);
  return gCount;
}

FLSUPP_API int32_t FLSUPP_CALL PlanGetItem(tPlanRec *rec, int32_t index) {
  Record(1, index);
  if (index < 0 || (size_t)index >= gPlan.size()) {
    memset(rec, 0, sizeof(*rec));
    return 0;
  }
  memcpy(rec, &gPlan[(size_t)index], sizeof(*rec));
  return 1;
}

}  /* extern "C" */
