/*
** brivanto_int.h - the module's internal operations.
**
** Not part of the host's interface: the module's sizes and the operations
** one of its sources calls in another, which the entry points in
** brivanto.cpp, the tests and the stand-in host use directly. It holds the
** module alone, as every header the module's sources include does: no
** <stdio.h> and nothing only the tests or the stand-in host call, which
** brivanto_test.h declares (ctest dll_sources_see_no_test_header). The
** writer's rooms each have a header of their own: plan_out.h (the output
** buffer), plan_fields.h (whole numbers and fixed fields), plan_position.h
** (the position text); plan_writer.cpp is the plan's lines.
*/
#ifndef BRIVANTO_INT_H
#define BRIVANTO_INT_H

#include <stdint.h>

#include "brivanto.h"
#include "plan_source.h"

/* BRIVANTO_INVARIANT(cond) states what the code around it relies on and
** no input can break. Builds that define BRIVANTO_CHECK_INVARIANTS (the
** sanitize and fuzz presets) check it: a broken one is reported on stderr
** with its place and the process aborts. Every other build, the shipped
** module among them, compiles it to nothing and never evaluates cond. */
#if defined(BRIVANTO_CHECK_INVARIANTS)
#  include "brivanto_check.h"
#else
#  define BRIVANTO_INVARIANT(cond) ((void)sizeof(!(cond)))
#endif

/* A plan whose highest altitude is below this (feet) is flown VFR. */
#define IFR_DECIDING_ALT 18000.0

/* Widths of a plan record's text fields: no read of Id or Name goes
** further, whether or not the host terminated them. */
#define PLAN_ID_WIDTH ((int)sizeof(((tPlanRec *)0)->Id))
#define PLAN_NAME_WIDTH ((int)sizeof(((tPlanRec *)0)->Name))

/* Size of the position text buffers handed to DeciToMin, and the longest
** position text, without its NUL. */
#define POSITION_TEXT_SIZE 128
#define POSITION_TEXT_MAX (POSITION_TEXT_SIZE - 1)

/* Length of the string literal zLit, without its NUL. */
#define TEXT_LEN(zLit) ((int)sizeof(zLit) - 1)

/* Longest texts of the writer's fields: a 32-bit integer ("-2147483648"),
** an altitude field ("-2147483648.00") and the type letters ("JA"); and
** the longest minutes of the short way, below 64 ("64.00", 63.995 and
** more rounded up). */
#define MINUTES_SHORT_MAX TEXT_LEN("64.00")
#define INT_TEXT_MAX TEXT_LEN("-2147483648")
#define ALTITUDE_FIELD_MAX TEXT_LEN("-2147483648.00")
#define NAV_LETTER_MAX 2

/* Longest place fields of a line, the two position texts and the
** altitude field, ", " between them ("%s, %s, %0+7d.00"). */
#define PLACE_FIELDS_MAX                                                    \
  (POSITION_TEXT_MAX + TEXT_LEN(", ") + POSITION_TEXT_MAX + TEXT_LEN(", ") + \
   ALTITUDE_FIELD_MAX)

/* The line end the module writes: CR LF on Windows, where the plan file
** is a DOS text file, LF elsewhere. */
#if defined(_WIN32)
#  define PLAN_LINE_END "\r\n"
#else
#  define PLAN_LINE_END "\n"
#endif
#define LINE_END_MAX TEXT_LEN(PLAN_LINE_END)

/* Room for the longest waypoint line, line end included, as PrintWayPoints
** puts it together: the comment prefix, the number, the Id to its field's
** width, the type letters, the place fields and the closing comma. */
#define WAYPOINT_LINE_SIZE                                                  \
  (TEXT_LEN(";") + TEXT_LEN("waypoint.") + INT_TEXT_MAX + TEXT_LEN("=") +   \
   PLAN_ID_WIDTH + TEXT_LEN(", ") + NAV_LETTER_MAX + TEXT_LEN(", ") +       \
   PLACE_FIELDS_MAX + TEXT_LEN(",") + LINE_END_MAX)

/* The longest key of a section line, "cruising_altitude=". */
#define SECTION_KEY_MAX TEXT_LEN("cruising_altitude=")

/* Room for the longest section line, line end included, as the writer
** puts the section lines and the closing line together: a key followed by
** the fields of the departure_id and destination_id lines. */
#define SECTION_LINE_SIZE                                                   \
  (SECTION_KEY_MAX + PLAN_ID_WIDTH + TEXT_LEN(", ") + PLACE_FIELDS_MAX +    \
   LINE_END_MAX)

/* Size of the plan file's writes: lines gather in the output buffer on
** ExportPlan's stack (plan_out.h) and reach the file in writes of exactly
** this many bytes, the last one shorter, so that every write starts at a
** multiple of it in the file (page-aligned). 16 KiB: the smallest size past
** which a larger buffer bought nothing beyond noise, and four pages of the
** host's stack, which Windows probes page by page (libgcc's __chkstk_ms);
** the measurements are in docs/performance.md, the output buffer's size.
** A size that is not a multiple of 4096 needs the page edges of
** test/plan_sizes.h extended (its static_assert stops the build). */
#define PLAN_BUFFER_SIZE 16384

/* Room for the longest line of any kind, line end included: what the
** output buffer holds past PLAN_BUFFER_SIZE, for the line that crosses
** it. */
#define PLAN_LINE_SIZE                                                      \
  (WAYPOINT_LINE_SIZE > SECTION_LINE_SIZE ? WAYPOINT_LINE_SIZE              \
                                          : SECTION_LINE_SIZE)

/* A file of the platform: a Windows HANDLE, or a POSIX descriptor. */
typedef intptr_t tPlanFile;

/* The value that is no file: INVALID_HANDLE_VALUE on Windows, -1 for a
** descriptor. */
#define PLAN_FILE_NONE ((tPlanFile)-1)


/* x87 control word of the module's arithmetic, which ExportPlan sets:
** every exception masked, round to nearest, 53-bit precision on 32-bit x86
** (so that x87 doubles round as SSE's), the ABI's 64-bit precision on
** x86-64 (SSE does the arithmetic there). */
#if defined(__i386__)
#  define MODULE_X87_CW 0x027F
#else
#  define MODULE_X87_CW 0x037F
#endif

/* The operations below are the module's own; each says what it does and
** returns at its definition, in the file named above its group. */

/* brivanto.cpp: the entry points. */
int32_t BRIVANTO_CALL LibMain(void *hDLLInst, uint32_t fdwReason,
                              void *lpvReserved);

/* plan_file.cpp: the plan file through the system's own calls. */
tPlanFile PlanFileOpen(const char *Filename);
int32_t PlanFileWrite(tPlanFile hFile, const char *pBytes, int32_t nByte);
int32_t PlanFileClose(tPlanFile hFile);

/* brivanto.cpp: the plan file written whole, open to close. */
int32_t WritePlanTo(const char *Filename);

/* The output buffer of one plan file (plan_out.h). */
typedef struct tPlanOut tPlanOut;

/* plan_writer.cpp: the plan's lines. */
void ProcessFlightPlan(tPlanOut *OutFile);
void PrintWayPoints(tPlanOut *OutFile);
void PrintWayPoint(tPlanOut *OutFile, const tPlanRec *Rec, int32_t iNumber,
                   const char *zComment, const char *zNavType);

/* plan_position.cpp: the position text and its minutes. */
char *PutMinutes(char *z, const char *zEnd, double dMinutes);
char *PutPosition(char *z, const char *zEnd, uint64_t iCurBits, int isLat);
int32_t SixtyFoldHundredths(double dSixtyFold);

/* plan_fields.cpp: whole numbers. */
int32_t TruncToInt32(double dValue);

/* Size of the buffers handed to RealBitsText and MinutesText: room for any
** double with up to nine decimals (DBL_MAX has 309 integer digits). */
#define REAL_TEXT_SIZE 336

/* real_text.cpp: decimal text of doubles. */
void RealBitsText(uint64_t iBits, int32_t nDecimals, char *sText);
int32_t MinutesHundredths(double dMinutes);

#endif /* BRIVANTO_INT_H */
