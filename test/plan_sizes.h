/*
** plan_sizes.h - plans of known file sizes, for the tests of writes that
** fail: every plan of 1 to 100 items, and plans whose files end just
** before, at and just after the edges of file-system pages and of the
** module's output buffer (4, 8, 12 and 16 KiB: PLAN_BUFFER_SIZE is one of
** them), and 5,000 items, many buffers. A write can fail in the middle of
** the file, at a page's edge or only with the last buffer, and a table of
** sizes covers every one. The faults the table is run against are in
** file_faults.h.
*/
#ifndef PLAN_SIZES_H
#define PLAN_SIZES_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "test_util.h"

#if defined(_WIN32)
#  include <process.h>
#else
#  include <unistd.h>
#endif

/* One plan of the size table. */
typedef struct tSizeCase {
  std::string zWhat;            /* "12 items" or "4096 bytes, 70 items" */
  std::vector<tPlanRec> aPlan;  /* the plan */
  size_t nBytes;                /* size of its file, line ends included */
  size_t nWantedBytes;          /* the file size it was made for, or 0 */
} tSizeCase;

/* Returns the item every plan of the table is made of: the same line each
** time but for its number. Names are written only for the departure and
** the destination, so they pad a file without changing its lines. */
inline tPlanRec SizeRec(const char *zName) {
  return MakeRec(ID_VOR, "SEA", zName, 47.435, -122.31, 12000.0);
}

/* Returns the bytes the plan aPlan is written as, by writing it to a
** scratch file of this process's own. */
inline size_t PlanFileSize(const std::vector<tPlanRec> &aPlan) {
#if defined(_WIN32)
  int iPid = _getpid();
#else
  int iPid = (int)getpid();
#endif
  std::string zPath = TestPath(("size_probe_" + std::to_string(iPid) + ".pln").c_str());
  SetPlan(aPlan);
  if (!WriteWithWriter(zPath)) return 0;
  size_t n = ReadBytes(zPath).size();
  remove(zPath.c_str());
  return n;
}

/* Returns a plan of nItem table items (at least 2) whose first and last
** items carry Names of nPad bytes between them (at most 60). */
inline std::vector<tPlanRec> PaddedPlan(int nItem, int nPad) {
  std::vector<tPlanRec> aPlan((size_t)nItem, SizeRec(""));
  int nFirst = nPad < 30 ? nPad : 30;
  aPlan.front() = SizeRec(std::string((size_t)nFirst, 'F').c_str());
  aPlan.back() = SizeRec(std::string((size_t)(nPad - nFirst), 'L').c_str());
  return aPlan;
}

/* Returns a case of the plan aPlan, named zWhat, with its sizes measured. */
inline tSizeCase MeasuredCase(const std::string &zWhat, const std::vector<tPlanRec> &aPlan) {
  tSizeCase Case;
  Case.zWhat = zWhat;
  Case.aPlan = aPlan;
  Case.nBytes = PlanFileSize(aPlan);
  Case.nWantedBytes = 0;
  return Case;
}

/* Returns the plan whose file is exactly nTarget bytes: as many items as
** fit, the rest made up by the Names. */
inline tSizeCase SizedCase(size_t nTarget) {
  size_t nTwo = PlanFileSize(PaddedPlan(2, 0));
  size_t nLine = PlanFileSize(PaddedPlan(3, 0)) - nTwo;
  int nItem = nTarget > nTwo ? 2 + (int)((nTarget - nTwo) / nLine) : 2;
  while (nItem > 2 && PlanFileSize(PaddedPlan(nItem, 0)) > nTarget) nItem--;
  while (PlanFileSize(PaddedPlan(nItem + 1, 0)) <= nTarget) nItem++;
  size_t nBase = PlanFileSize(PaddedPlan(nItem, 0));
  int nPad = nTarget > nBase ? (int)(nTarget - nBase) : 0;
  if (nPad > 60) nPad = 60;
  tSizeCase Case = MeasuredCase(std::to_string((unsigned long long)nTarget) + " bytes, " +
                                    std::to_string(nItem) + " items",
                                PaddedPlan(nItem, nPad));
  Case.nWantedBytes = nTarget;
  return Case;
}

/* Returns the size table: 1 to 100 items, each exact size around the
** page and buffer edges (the output buffer is PLAN_BUFFER_SIZE bytes),
** and a plan of many buffers. The sizes are measured;
** PlanSizes.ExactCasesHaveTheirSize checks that the exact ones came out
** exact. */
inline std::vector<tSizeCase> PlanSizeCases(void) {
  std::vector<tSizeCase> aCase;
  for (int nItem = 1; nItem <= 100; nItem++) {
    aCase.push_back(MeasuredCase(std::to_string(nItem) + " items",
                                 std::vector<tPlanRec>((size_t)nItem, SizeRec(""))));
  }
  static_assert(PLAN_BUFFER_SIZE % 4096 == 0 && PLAN_BUFFER_SIZE <= 16384,
                "the buffer's edges are among the page edges");
  for (size_t nEdge : {4096u, 8192u, 12288u, 16384u}) {
    for (size_t nTarget : {nEdge - 1, nEdge, nEdge + 1}) aCase.push_back(SizedCase(nTarget));
  }
  aCase.push_back(MeasuredCase("5000 items", std::vector<tPlanRec>(5000, SizeRec(""))));
  return aCase;
}

#endif /* PLAN_SIZES_H */
