/*
** fuzz_check.h - one fuzz input run through the module and checked.
**
** A fuzz input is a plan count and raw plan records: four bytes of a
** little-endian int32 count, then 205-byte tPlanRec images, the last one
** zero-padded. RunFuzzInput hands the plan to the stand-in flsupp, calls
** ExportPlan, ProcessFlightPlan and DebugPlanRecord, and checks everything
** that holds for any record: the result, the file's structure and bounds,
** every waypoint line. The libFuzzer target (fuzz_export.cpp) and the
** GoogleTest replay of the seeds and of fuzz/regressions/ both call it.
** Beside the round-trip reader (test/test_roundtrip.cpp, both platforms)
** it alone checks records of any bytes (unterminated texts, NaNs, values
** far out of range), the calls made to flsupp, and the dump.
*/
#ifndef FUZZ_CHECK_H
#define FUZZ_CHECK_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "plan_source.h"

/* Plans longer than this are cut to this many items: long plans with many
** commented-out items, and still a few hundred inputs a second. An input
** of this many whole records is 4 + 300 * 205 = 61504 bytes, the fuzzer's
** -max_len (FUZZ_MAX_LEN in the Makefile). */
#define FUZZ_MAX_ITEMS 300

/* Longest line the plan file can hold, line end not counted: a commented
** waypoint line with an 11-character number, a 6-byte Id, a 2-letter type,
** two 127-byte positions and a 14-character altitude field. */
#define FUZZ_MAX_PLN_LINE (1 + 9 + 11 + 1 + 6 + 2 + 2 + 2 + 127 + 2 + 127 + 2 + 14 + 1)

/* Longest line of a record dump: "correctedvelocity=" and -DBL_MAX as %f
** (a sign, 309 digits, a point and 6 decimals). */
#define FUZZ_MAX_DUMP_LINE (18 + 1 + 309 + 1 + 6)

/* A decoded fuzz input: the count the host reports and the items served. */
typedef struct tFuzzPlan {
  int32_t nCount;              /* the count as the input gives it */
  std::vector<tPlanRec> aRec;  /* the items, min(nCount, FUZZ_MAX_ITEMS) */
} tFuzzPlan;

/* Decodes aData[0..nData-1] into *pPlan (no items when the count is <= 0). */
void DecodeFuzzInput(const uint8_t *aData, size_t nData, tFuzzPlan *pPlan);

/* Encodes a count and records as a fuzz input, the inverse of
** DecodeFuzzInput. */
std::vector<uint8_t> EncodeFuzzInput(int32_t nCount,
                                     const std::vector<tPlanRec> &aRec);

/* Checks zFile, a plan file written for the nRec items aRec, line by line
** against what the items must give; returns "" or what is wrong. */
std::string CheckPlanFile(const tPlanRec *aRec, int32_t nRec,
                          const std::string &zFile);

/* Checks zText, a DebugPlanRecord dump of *Rec; returns "" or what is
** wrong. */
std::string CheckPlanDump(const tPlanRec *Rec, const std::string &zText);

/* Runs one fuzz input through the module, writing its files in the folder
** zDir; returns "" when every check holds, else what failed. ExportPlan,
** the host's entry point, runs with invalid operation, division by zero
** and overflow unmasked (unless FuzzTrapFpExceptions(0)), as a Delphi host
** calls it: an operation that raises one of them outside the module's own
** floating-point environment traps (SIGFPE). */
std::string RunFuzzInput(const uint8_t *aData, size_t nData, const char *zDir);

/* Sets whether RunFuzzInput unmasks those exceptions around each call of
** ExportPlan (on unless turned off); the checks run in the caller's
** environment, but for their number oracle (glibc's snprintf), which
** holds its own while it runs: exceptions masked, rounding to nearest and
** the C locale. */
void FuzzTrapFpExceptions(int isOn);

/* Removes the scratch files RunFuzzInput made in zDir for this process. */
void RemoveFuzzScratch(const char *zDir);

/* One named seed input. */
typedef struct tFuzzSeed {
  std::string zName;           /* file name of the seed, no folder */
  std::vector<uint8_t> aData;  /* its bytes */
} tFuzzSeed;

/* Returns the seed inputs: the worked example and the edge cases. */
std::vector<tFuzzSeed> FuzzSeeds(void);

#endif /* FUZZ_CHECK_H */
