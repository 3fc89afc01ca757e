/*
** flsupp.cpp - the stand-in plan-support library.
**
** Holds one plan in memory and serves it through PlanGetCount and
** PlanGetItem exactly as the host's flsupp would. An index outside the plan
** fills the record with zeros. A test may have it copy only some fields
** of an item, or only the first bytes of its Id and Name, the rest of the
** caller's record left as it was, and script the counts PlanGetCount
** gives. One plan per process: set it before any thread reads it, and
** trace calls, choose fields and text bytes and script counts from one
** thread only.
*/
#include "flsupp.h"

#include <stddef.h>
#include <string.h>

#include <vector>

/* The current plan and the count PlanGetCount reports. */
static std::vector<tPlanRec> gPlan;
static int32_t gCount = 0;

/* The fields PlanGetItem copies of the first items (a FLSUPP_FIELD_ bit
** each); items past them are copied whole. */
static std::vector<uint32_t> gMask;

/* The bytes of the Id and Name PlanGetItem copies of the first items;
** items past them have their texts copied whole. */
static std::vector<tFlsuppTextBytes> gText;

/* The scripted counts, and how many of them PlanGetCount has given. */
static std::vector<int32_t> gScript;
static size_t gScriptUsed = 0;

/* Where one field of a tPlanRec lies. */
typedef struct tFieldPlace {
  size_t nOffset;  /* its first byte in the record */
  size_t nSize;    /* its bytes */
} tFieldPlace;

/* The place of one field of tPlanRec, named by its member. */
#define FIELD_PLACE(member) \
  { offsetof(tPlanRec, member), sizeof(((tPlanRec *)0)->member) }

/* Every field of tPlanRec in declaration order: entry i is FlsuppSetFields'
** bit i. */
static constexpr tFieldPlace aField[FLSUPP_FIELD_COUNT] = {
    FIELD_PLACE(navtype),     FIELD_PLACE(lat),
    FIELD_PLACE(lon),         FIELD_PLACE(alt),
    FIELD_PLACE(freq),        FIELD_PLACE(Id),
    FIELD_PLACE(Name),        FIELD_PLACE(magdev),
    FIELD_PLACE(approach),    FIELD_PLACE(range),
    FIELD_PLACE(windVel),     FIELD_PLACE(windheading),
    FIELD_PLACE(heading),     FIELD_PLACE(dist),
    FIELD_PLACE(Tdist),       FIELD_PLACE(ete),
    FIELD_PLACE(Tete),        FIELD_PLACE(fuel),
    FIELD_PLACE(Tfuel),       FIELD_PLACE(headingXXX),
    FIELD_PLACE(correctedheading), FIELD_PLACE(correctedvelocity),
    FIELD_PLACE(reserved)};

/* Returns 1 when the fields from entry i on follow each other without a
** gap and end where the record ends. */
static constexpr int FieldsTileTheRecord(size_t i, size_t nOffset) {
  return i == FLSUPP_FIELD_COUNT
             ? nOffset == sizeof(tPlanRec)
             : aField[i].nOffset == nOffset &&
                   FieldsTileTheRecord(i + 1, nOffset + aField[i].nSize);
}
static_assert(FieldsTileTheRecord(0, 0),
              "the field table covers every byte of tPlanRec, in order");

/* The table entries of the Id and the Name. */
#define FLSUPP_FIELD_ID_BIT 5
#define FLSUPP_FIELD_NAME_BIT 6
static_assert(FLSUPP_FIELD_ID == 1u << FLSUPP_FIELD_ID_BIT &&
                  aField[FLSUPP_FIELD_ID_BIT].nOffset == offsetof(tPlanRec, Id),
              "entry 5 is the Id");
static_assert(FLSUPP_FIELD_NAME == 1u << FLSUPP_FIELD_NAME_BIT &&
                  aField[FLSUPP_FIELD_NAME_BIT].nOffset == offsetof(tPlanRec, Name),
              "entry 6 is the Name");

/* Returns the bytes of a text field of nSize bytes that a count of nText
** bytes copies: nText, or nSize when nText is outside 0 to nSize. */
static size_t CopiedBytes(int32_t nText, size_t nSize) {
  return nText >= 0 && (size_t)nText <= nSize ? (size_t)nText : nSize;
}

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
  gMask.clear();
  gText.clear();
  gScript.clear();
  gScriptUsed = 0;
}

FLSUPP_API void FlsuppSetFields(const uint32_t *aMask, int32_t nMask) {
  if (aMask && nMask > 0) {
    gMask.assign(aMask, aMask + nMask);
  } else {
    gMask.clear();
  }
}

FLSUPP_API void FlsuppSetTextBytes(const tFlsuppTextBytes *aText, int32_t nText) {
  if (aText && nText > 0) {
    gText.assign(aText, aText + nText);
  } else {
    gText.clear();
  }
}

FLSUPP_API void FlsuppSetCounts(const int32_t *aCount, int32_t nCount) {
  if (aCount && nCount > 0) {
    gScript.assign(aCount, aCount + nCount);
  } else {
    gScript.clear();
  }
  gScriptUsed = 0;
}

FLSUPP_API void FlsuppTrace(tFlsuppCall *aCall, int32_t nMax) {
  gTrace = aCall;
  gTraceMax = aCall ? nMax : 0;
  gTraceCount = 0;
}

FLSUPP_API int32_t FlsuppTraceCount(void) { return gTraceCount; }

FLSUPP_API int32_t FLSUPP_CALL PlanGetCount(void) {
  Record(0, 0);
  if (gScriptUsed < gScript.size()) return gScript[gScriptUsed++];
  return gCount;
}

FLSUPP_API int32_t FLSUPP_CALL PlanGetItem(tPlanRec *rec, int32_t index) {
  Record(1, index);
  if (index < 0 || (size_t)index >= gPlan.size()) {
    memset(rec, 0, sizeof(*rec));
    return 0;
  }
  const tPlanRec *pItem = &gPlan[(size_t)index];
  int isMasked = (size_t)index < gMask.size();
  int isCut = (size_t)index < gText.size();
  if (!isMasked && !isCut) {
    memcpy(rec, pItem, sizeof(*rec));
    return 1;
  }
  uint32_t iMask = isMasked ? gMask[(size_t)index] : FLSUPP_FIELDS_ALL;
  for (int i = 0; i < FLSUPP_FIELD_COUNT; i++) {
    if (!(iMask & (1u << i))) continue;
    size_t nSize = aField[i].nSize;
    if (isCut && i == FLSUPP_FIELD_ID_BIT) {
      nSize = CopiedBytes(gText[(size_t)index].nId, nSize);
    } else if (isCut && i == FLSUPP_FIELD_NAME_BIT) {
      nSize = CopiedBytes(gText[(size_t)index].nName, nSize);
    }
    memcpy((char *)rec + aField[i].nOffset,
           (const char *)pItem + aField[i].nOffset, nSize);
  }
  return 1;
}

}  /* extern "C" */
