/*
** plan_out.h - the output buffer of one plan file.
**
** Owns tPlanOut, the buffer on ExportPlan's stack that the plan's lines
** go into, and its whole life. brivanto.cpp makes it empty for the open
** file (PlanOutInit) and hands what is left to the file at the end
** (PlanOutFlush), both in plan_out.cpp. Each line of plan_writer.cpp
** asks PlanOutPrep for its place after the bytes held, where room for the
** longest line of its kind is always left, puts itself there whole, and
** is taken in by PlanOutAdd; once the buffer holds PLAN_BUFFER_SIZE bytes
** or more, PlanOutSpill hands exactly PLAN_BUFFER_SIZE of them to the
** file and moves the rest of the line, which spilled past them, to the
** front, so every write but the last is PLAN_BUFFER_SIZE bytes.
**
** PlanOutPrep and PlanOutAdd are inlined into every line. PlanOutSpill is
** out of line but static here, one copy in the one source that adds lines:
** a call into another source would take the platform's external calling
** convention, and the lines around it would keep fewer values in registers
** (docs/performance.md has what that cost).
*/
#ifndef PLAN_OUT_H
#define PLAN_OUT_H

#include "brivanto_int.h"

/* The output buffer of one plan file, luaL_Buffer's way: each line is put
** whole straight into aBuf at the end of the nUsed bytes held (PlanOutPrep
** hands out the place), and once nUsed reaches PLAN_BUFFER_SIZE the first
** PLAN_BUFFER_SIZE bytes are handed to the file and what the line put past
** them is moved to the front. So between lines nUsed is below
** PLAN_BUFFER_SIZE, a line's room never passes the end of aBuf, and every
** write but the last is PLAN_BUFFER_SIZE bytes. After the first write that
** fails, nothing more is written. */
typedef struct tPlanOut {
  tPlanFile hFile;             /* the file the lines go to */
  int32_t isFailed;            /* nonzero once a write did not take all */
  int32_t nUsed;               /* bytes of aBuf waiting to be written */
  char aBuf[PLAN_BUFFER_SIZE + PLAN_LINE_SIZE]; /* the lines not yet written */
} tPlanOut;

static_assert(WAYPOINT_LINE_SIZE <= PLAN_LINE_SIZE &&
                  SECTION_LINE_SIZE <= PLAN_LINE_SIZE,
              "the room past PLAN_BUFFER_SIZE takes the longest line");
static_assert(sizeof(((tPlanOut *)0)->aBuf) ==
                  PLAN_BUFFER_SIZE + PLAN_LINE_SIZE,
              "the output buffer has a longest line of room past "
              "PLAN_BUFFER_SIZE");
static_assert(PLAN_LINE_SIZE <= PLAN_BUFFER_SIZE,
              "what spills past PLAN_BUFFER_SIZE is shorter than a write, "
              "so its move to the front does not overlap itself");

/* plan_out.cpp: the buffer made, spilled and flushed. */
void PlanOutInit(tPlanOut *OutFile, tPlanFile hFile);
int32_t PlanOutFlush(tPlanOut *OutFile);

/* Hands the first PLAN_BUFFER_SIZE bytes of OutFile's buffer, which holds
** that many or more, to the file (unless a write failed before) and moves
** the bytes after them, the end of the line that spilled past them, to
** the front. */
static inline __attribute__((noinline)) void PlanOutSpill(
    tPlanOut *OutFile) {
  int32_t nSpill = OutFile->nUsed - PLAN_BUFFER_SIZE;
  BRIVANTO_INVARIANT(nSpill >= 0 && nSpill < PLAN_LINE_SIZE);
  if (!OutFile->isFailed &&
      !PlanFileWrite(OutFile->hFile, OutFile->aBuf, PLAN_BUFFER_SIZE)) {
    OutFile->isFailed = 1;
  }
  /* The module's own loop: the DLL imports no memmove, and its build
  ** turns no loop into one (-fno-tree-loop-distribute-patterns). */
  char *pFrom = OutFile->aBuf + PLAN_BUFFER_SIZE;
  for (int32_t i = 0; i < nSpill; i++) OutFile->aBuf[i] = pFrom[i];
  OutFile->nUsed = nSpill;
}

/* Returns the place of the next line in OutFile's buffer, at the end of
** the bytes it holds; nRoom, the room the line asks, is at most
** PLAN_LINE_SIZE, and the buffer holds fewer than PLAN_BUFFER_SIZE bytes
** between lines, so the room ends inside aBuf. */
static inline char *PlanOutPrep(tPlanOut *OutFile, int nRoom) {
  BRIVANTO_INVARIANT(nRoom <= PLAN_LINE_SIZE && OutFile->nUsed >= 0 &&
                     OutFile->nUsed < PLAN_BUFFER_SIZE);
  return OutFile->aBuf + OutFile->nUsed;
}

/* Adds the line that ends at z, put at PlanOutPrep's place, to OutFile's
** buffer, and spills the buffer to the file once it holds
** PLAN_BUFFER_SIZE bytes or more. */
static inline void PlanOutAdd(tPlanOut *OutFile, const char *z) {
  BRIVANTO_INVARIANT(z >= OutFile->aBuf + OutFile->nUsed &&
                     z <= OutFile->aBuf + OutFile->nUsed + PLAN_LINE_SIZE);
  OutFile->nUsed = (int32_t)(z - OutFile->aBuf);
  if (OutFile->nUsed >= PLAN_BUFFER_SIZE) PlanOutSpill(OutFile);
}

#endif /* PLAN_OUT_H */
