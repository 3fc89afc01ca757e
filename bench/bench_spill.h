/*
** bench_spill.h - where the export's output buffer hands a finished plan
** file to the system, found from the file's bytes alone.
**
** The benchmarks' streamed limit (bench_floors.h's StreamedLimitWrite)
** makes its writes at these points, between the host calls, as the export
** makes them; test/test_plan_buffer.cpp checks them against the export's
** own writes at every edge of the buffer.
*/
#ifndef BENCH_SPILL_H
#define BENCH_SPILL_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "brivanto_int.h"

/* The lines of a plan file before its first waypoint line: the section
** lines ProcessFlightPlan writes before PrintWayPoints. */
#define BENCH_HEAD_LINES 11

/* Fills *paSpill with the points where the export's buffer hands each
** PLAN_BUFFER_SIZE bytes of aBytes[0..nBytes-1], the finished file of
** nRec items, to the file: the item after whose waypoint line it writes,
** -1 for a write made by a head line and nRec for one made by the closing
** line. The buffer writes after the line that makes it hold
** PLAN_BUFFER_SIZE bytes or more, as src/plan_out.h's PlanOutAdd
** does; every line is shorter than the buffer, so a line makes one write
** at most. The plans' texts hold no line end of their own. */
static void BenchSpillPoints(const char *aBytes, size_t nBytes, int32_t nRec,
                             std::vector<int32_t> *paSpill) {
  paSpill->clear();
  size_t nNext = PLAN_BUFFER_SIZE;
  int32_t iLine = 0;
  for (size_t i = 0; i < nBytes; i++) {
    if (aBytes[i] != '\n') continue;
    if (i + 1 >= nNext) {
      int32_t iItem = iLine - BENCH_HEAD_LINES;
      paSpill->push_back(iItem < -1 ? -1 : iItem > nRec ? nRec : iItem);
      nNext += PLAN_BUFFER_SIZE;
    }
    iLine++;
  }
}

#endif /* BENCH_SPILL_H */
