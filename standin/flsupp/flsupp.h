/*
** flsupp.h - the stand-in for the host's plan-support library.
**
** On machines without the host, libflsupp.so / flsupp.dll stands in for
** the host's flsupp: it serves PlanGetCount and PlanGetItem (declared in
** plan_source.h) from a plan held in memory, which the stand-in host or a
** test hands it with FlsuppSetPlan. It can also record every call the
** module makes, so tests can check the order of calls, copy only chosen
** fields of an item (FlsuppSetFields), as a host that fills part of the
** record does, or only the first bytes of its Id and Name with no NUL
** after them (FlsuppSetTextBytes), as a host that fills part of a text
** field does, and answer PlanGetCount from a scripted sequence of counts
** (FlsuppSetCounts), as a host whose plan changes during an export does.
** Never shipped.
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

/* How many bytes of an item's Id and Name PlanGetItem copies, from the
** first, for FlsuppSetTextBytes; a count outside 0 to the field's size
** copies the field whole. */
typedef struct tFlsuppTextBytes {
  int32_t nId;    /* bytes of the Id copied */
  int32_t nName;  /* bytes of the Name copied */
} tFlsuppTextBytes;

/* The fields of a tPlanRec, a bit each, for FlsuppSetFields: bit i is
** the record's i-th field in declaration order. */
#define FLSUPP_FIELD_NAVTYPE (1u << 0)
#define FLSUPP_FIELD_LAT (1u << 1)
#define FLSUPP_FIELD_LON (1u << 2)
#define FLSUPP_FIELD_ALT (1u << 3)
#define FLSUPP_FIELD_FREQ (1u << 4)
#define FLSUPP_FIELD_ID (1u << 5)
#define FLSUPP_FIELD_NAME (1u << 6)
/* magdev to correctedvelocity are bits 7 to 21, reserved bit 22. */
#define FLSUPP_FIELD_COUNT 23
#define FLSUPP_FIELDS_ALL ((1u << FLSUPP_FIELD_COUNT) - 1u)

#ifdef __cplusplus
extern "C" {
#endif

/* Makes aRec[0..nRec-1] the current plan (copied); PlanGetCount then
** returns nRec, even when it is zero or negative. Every item is copied
** whole again, texts and all, and no scripted count is left. */
FLSUPP_API void FlsuppSetPlan(const tPlanRec *aRec, int32_t nRec);

/* Makes PlanGetItem copy of item i (0 to nMask-1) only the fields whose
** bits (FLSUPP_FIELD_...) aMask[i] sets, leaving every other byte of the
** caller's record as it was; items from nMask on, and every item when
** aMask is NULL, are copied whole. The masks are copied. */
FLSUPP_API void FlsuppSetFields(const uint32_t *aMask, int32_t nMask);

/* Makes PlanGetItem copy of the Id and Name of item i (0 to nText-1), of
** those FlsuppSetFields has it copy, only their first aText[i].nId and
** aText[i].nName bytes, leaving the rest of each field in the caller's
** record as it was; items from nText on, and every item when aText is
** NULL, have their texts copied whole. The counts are copied; a new plan
** drops them. */
FLSUPP_API void FlsuppSetTextBytes(const tFlsuppTextBytes *aText, int32_t nText);

/* Makes the next nCount calls of PlanGetCount return aCount[0],
** aCount[1], ... in turn, and the plan's count after them; the counts are
** copied, and NULL or an nCount of 0 ends a script. */
FLSUPP_API void FlsuppSetCounts(const int32_t *aCount, int32_t nCount);

/* Starts recording calls into aCall (room for nMax); NULL stops recording. */
FLSUPP_API void FlsuppTrace(tFlsuppCall *aCall, int32_t nMax);

/* Returns the number of calls made while the trace ran, including those
** past its room. */
FLSUPP_API int32_t FlsuppTraceCount(void);

#ifdef __cplusplus
}
#endif

#endif /* FLSUPP_H */
