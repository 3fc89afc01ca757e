/*
** plan_out.cpp - the output buffer of one plan file: made and flushed.
**
** PlanOutInit and PlanOutFlush, which brivanto.cpp calls around the
** plan's lines; what the lines themselves call, PlanOutPrep, PlanOutAdd
** and PlanOutSpill, is in plan_out.h, which says how the buffer is used.
*/
#include "plan_out.h"

/* Makes *OutFile an empty buffer for the open file hFile. */
void PlanOutInit(tPlanOut *OutFile, tPlanFile hFile) {
  OutFile->hFile = hFile;
  OutFile->isFailed = 0;
  OutFile->nUsed = 0;
}

/* Hands what *OutFile holds to its file; returns 1 when every write of
** the buffer's life took all its bytes, else 0. The file stays open. */
int32_t PlanOutFlush(tPlanOut *OutFile) {
  BRIVANTO_INVARIANT(OutFile->nUsed >= 0 &&
                     OutFile->nUsed < PLAN_BUFFER_SIZE);
  if (OutFile->nUsed > 0 && !OutFile->isFailed &&
      !PlanFileWrite(OutFile->hFile, OutFile->aBuf, OutFile->nUsed)) {
    OutFile->isFailed = 1;
  }
  OutFile->nUsed = 0;
  return !OutFile->isFailed;
}

