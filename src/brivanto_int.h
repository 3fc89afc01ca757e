/*
** brivanto_int.h - the module's internal operations.
**
** Not part of the host's interface: the entry points in brivanto.cpp, the
** unit tests and the stand-in host's dump command use these directly.
*/
#ifndef BRIVANTO_INT_H
#define BRIVANTO_INT_H

#include <stdint.h>
#include <stdio.h>

#include "brivanto.h"
#include "plan_source.h"

/* A plan whose highest altitude is below this (feet) is flown VFR. */
#define IFR_DECIDING_ALT 18000.0

/* Widths of a plan record's text fields: no read of Id or Name goes
** further, whether or not the host terminated them. */
#define PLAN_ID_WIDTH ((int)sizeof(((tPlanRec *)0)->Id))
#define PLAN_NAME_WIDTH ((int)sizeof(((tPlanRec *)0)->Name))

/* Size of the position text buffers handed to DeciToMin. */
#define POSITION_TEXT_SIZE 128

/* Load-notification entry: does nothing and returns 1 for every reason. */
int32_t BRIVANTO_CALL LibMain(void *hDLLInst, uint32_t fdwReason,
                              void *lpvReserved);

/* Writes the whole plan file for the host's current plan to OutFile. */
void ProcessFlightPlan(FILE *OutFile);

/* Writes one waypoint line per item of the host's current plan. */
void PrintWayPoints(FILE *OutFile);

/* Writes the position text of dCurValue (a latitude if isLat is nonzero,
** else a longitude) into the POSITION_TEXT_SIZE-byte buffer sCurValue. */
void DeciToMin(double dCurValue, int isLat, char *sCurValue);

/* Returns dValue truncated toward zero, saturated to the 32-bit range, with
** NaN taken as 0. */
int32_t TruncToInt32(double dValue);

/* Writes every field of *Rec to OutFile, one key=value line each. */
void DebugPlanRecord(FILE *OutFile, const tPlanRec *Rec);

#endif /* BRIVANTO_INT_H */
