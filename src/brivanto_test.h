/*
** brivanto_test.h - what the tests, the stand-in host and the benchmarks
** call besides the module's own operations.
**
** The functions declared here are defined outside the module
** (brivanto_texts, brivanto_dump) and never built into it; no source of
** the module includes this header (ctest dll_sources_see_no_test_header).
** It brings the module's internal operations (brivanto_int.h) and its
** output buffer (plan_out.h) along, for the tests that drive them.
*/
#ifndef BRIVANTO_TEST_H
#define BRIVANTO_TEST_H

#include <stdio.h>

#include "brivanto_int.h"
#include "plan_out.h"

/* buffer_texts.cpp (brivanto_texts: the tests, never the module): the
** position text and the minutes, each into a buffer of its own. */
void DeciToMin(double dCurValue, int isLat, char *sCurValue);
void MinutesText(double dMinutes, char *sText);

/* plan_dump.cpp (brivanto_dump: the stand-in host and the tests, never the
** module): the record dump, and RealText. */
void DebugPlanRecord(FILE *OutFile, const tPlanRec *Rec);
void RealText(double dValue, int32_t nDecimals, char *sText);

#endif /* BRIVANTO_TEST_H */
