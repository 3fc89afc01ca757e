/*
** bench_floors.h - the benchmarks' random plans, their two floors and two
** limits.
**
** Included by both export benchmarks (brivanto-bench on Linux,
** brivanto-bench-windows under Wine), so that both time the module against
** the very same plans and the very same cheaper writers, and (through
** bench_ways.h) by brivanto-bench-check, which compares their bytes:
**
**   MakePlan          the random plan of n items (fixed seed)
**   BenchCruiseAlt    its highest altitude, as the module finds it
**   FormatFloorWrite  the plan file with printf's formats of its fields and
**                     lines (the harness's reference, test/reference_lines.h),
**                     in one loop over an array of the items (the formatting
**                     floor)
**   LimitWrite        the host calls one export makes and the system's
**                     writes of the finished bytes in PLAN_BUFFER_SIZE
**                     pieces, nothing formatted (the true limit)
**   StreamedLimitWrite  the same calls and writes, each write where the
**                     export's buffer makes it (the streamed limit)
**   BenchSpillPoints  where those are, from the finished bytes (bench_spill.h)
**   IoFloorWrite      the finished bytes with one fwrite (the I/O floor)
**   BenchReadFile     a whole file, read back for the byte comparison
**
** Every function here is static: each benchmark is one translation unit.
** Compiles with g++ and with i686-w64-mingw32-g++ (whose toolchain file
** selects MinGW's printf for the floors; the module itself calls no
** printf).
*/
#ifndef BENCH_FLOORS_H
#define BENCH_FLOORS_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <errno.h>
#  include <fcntl.h>
#  include <unistd.h>
#endif

#include "bench_spill.h"
#include "brivanto_int.h"
#include "plan_source.h"
#include "reference_lines.h"

/* The closing line's texts, as the module writes them. */
#define BENCH_BANNER "brivanto v" BRIVANTO_EXPECTED_VERSION_TEXT
#define BENCH_ATTRIBUTION "FS2000 flight plan export"

/* A plan whose highest altitude is below this (feet) is flown VFR. */
#define BENCH_IFR_ALT 18000.0

/* Size of a position text buffer, as in the module. */
#define BENCH_POS_SIZE 128

/* Width of a record's Id and Name fields. */
#define BENCH_ID_WIDTH ((int)sizeof(((tPlanRec *)0)->Id))
#define BENCH_NAME_WIDTH ((int)sizeof(((tPlanRec *)0)->Name))

/* The item kinds the plans are drawn from: 0 to 24, every listed one
** among them (test_values.h). */
#define N_LETTER KIND_DRAWN_END

/* Type letters of the kinds 0 to N_LETTER - 1; NULL marks a kind without
** one. */
typedef struct tLetterTable {
  const char *azLetter[N_LETTER];  /* the letter of each kind, or NULL */
} tLetterTable;

/* Returns the letters of the kinds 0 to N_LETTER - 1, as the tests'
** oracle (test/test_oracles.h) gives them. */
static tLetterTable MakeLetterTable(void) {
  tLetterTable Table;
  for (int32_t k = 0; k < N_LETTER; k++) Table.azLetter[k] = ExpectedTypeLetter(k);
  return Table;
}

/* Returns the letter table, made once, so that a floor's cost per item
** stays one array look-up. */
static const tLetterTable *LetterTable(void) {
  static const tLetterTable Table = MakeLetterTable();
  return &Table;
}

/* Returns the next number of a splitmix64 sequence kept in *pState. */
static uint64_t RandNext(uint64_t *pState) {
  uint64_t z = (*pState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

/* Returns a number drawn evenly from [dLo, dHi). */
static double RandUniform(uint64_t *pState, double dLo, double dHi) {
  return dLo + (dHi - dLo) * (double)(RandNext(pState) >> 11) * 0x1.0p-53;
}

/* Fills zOut (room for nMax+1) with nMin to nMax characters of zAlpha. */
static void RandText(uint64_t *pState, char *zOut, int nMin, int nMax,
                     const char *zAlpha) {
  int nAlpha = (int)strlen(zAlpha);
  int n = nMin + (int)(RandNext(pState) % (uint64_t)(nMax - nMin + 1));
  for (int i = 0; i < n; i++) {
    zOut[i] = zAlpha[RandNext(pState) % (uint64_t)nAlpha];
  }
  zOut[n] = 0;
}

/* Fills aRec[0..nRec-1] with random items: every kind from 0 to 24 (about
** 4 lines in 9 commented out, for kinds without a type letter), any
** position on the globe, altitudes from -1,000 to 45,000 feet; a waypoint
** line comes to about 62 bytes. The same seed every run, so a plan of n
** items is always the same plan. */
static void MakePlan(tPlanRec *aRec, int32_t nRec) {
  uint64_t iState = 20000;
  for (int32_t i = 0; i < nRec; i++) {
    tPlanRec *pRec = &aRec[i];
    memset(pRec, 0, sizeof(*pRec));
    pRec->navtype = (int32_t)(RandNext(&iState) % N_LETTER);
    pRec->lat = RandUniform(&iState, -90.0, 90.0);
    pRec->lon = RandUniform(&iState, -180.0, 180.0);
    pRec->alt = RandUniform(&iState, -1000.0, 45000.0);
    pRec->freq = RandUniform(&iState, 108.0, 118.0);
    RandText(&iState, pRec->Id, 1, BENCH_ID_WIDTH - 1,
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    RandText(&iState, pRec->Name, 0, BENCH_NAME_WIDTH - 1,
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ -");
    pRec->dist = RandUniform(&iState, 0.0, 500.0);
    pRec->heading = RandUniform(&iState, 0.0, 360.0);
  }
}

/* Returns the highest altitude of aRec[0..nRec-1], or 0.0 when none is
** above zero: the module's cruising altitude for the plan. */
static double BenchCruiseAlt(const tPlanRec *aRec, int32_t nRec) {
  double dCruiseAlt = 0.0;
  for (int32_t i = 0; i < nRec; i++) {
    if (aRec[i].alt > dCruiseAlt) dCruiseAlt = aRec[i].alt;
  }
  return dCruiseAlt;
}

/* Writes the position text of dValue into sOut (BENCH_POS_SIZE bytes):
** hemisphere letter zNeg or zPos, whole degrees, minutes, by the
** reference's REF_POSITION_FORMAT. The plans hold positions on the globe
** only, so the degrees fit an int and the minutes are finite. */
static void FloorPosition(double dValue, const char *zNeg, const char *zPos,
                          char *sOut) {
  const char *zHemi = zPos;
  if (dValue < 0) {
    zHemi = zNeg;
    dValue = dValue * -1.0;
  } else {
    dValue = dValue + 0.0;
  }
  int iDeg = (int)dValue;
  double dMin = 100.0 * (dValue - iDeg);
  dMin = 60.0 * dMin / 100.0;
  snprintf(sOut, BENCH_POS_SIZE, REF_POSITION_FORMAT, zHemi, iDeg,
           REF_MINUTES_WIDTH, dMin);
}

/* The formatting floor: writes the plan file for aRec[0..nRec-1] (highest
** altitude dCruiseAlt) to zPath with the reference's printf formats, in one loop over
** the array, through a C library stream in text mode (CR LF line ends on
** Windows, the bytes the module writes itself); returns 1 when the file was written and closed. Never inlined,
** so callgrind can count it. */
__attribute__((noinline)) static int FormatFloorWrite(const char *zPath,
                                                      const tPlanRec *aRec,
                                                      int32_t nRec,
                                                      double dCruiseAlt) {
  char sLat[BENCH_POS_SIZE];
  char sLon[BENCH_POS_SIZE];
  FILE *OutFile = fopen(zPath, "w");
  if (!OutFile) return 0;
  const tPlanRec *pDept = &aRec[0];
  const tPlanRec *pDest = &aRec[nRec - 1];
  int isIfr = !(dCruiseAlt < BENCH_IFR_ALT);
  fprintf(OutFile, "[flightplan]\n");
  fprintf(OutFile, "title=%.*s to %.*s\n", BENCH_ID_WIDTH, pDept->Id,
          BENCH_ID_WIDTH, pDest->Id);
  fprintf(OutFile, "description=%.*s, %.*s\n", BENCH_ID_WIDTH, pDept->Id,
          BENCH_ID_WIDTH, pDest->Id);
  fprintf(OutFile, "type=%s\n", isIfr ? "IFR" : "VFR");
  fprintf(OutFile, "routetype=%s\n", isIfr ? "3" : "2");
  fprintf(OutFile, "cruising_altitude=%d\n", (int)dCruiseAlt);
  FloorPosition(pDept->lat, "S", "N", sLat);
  FloorPosition(pDept->lon, "W", "E", sLon);
  fprintf(OutFile, REF_END_START REF_PLACE_FORMAT "\n", "departure",
          BENCH_ID_WIDTH, pDept->Id, sLat, sLon, (int)pDept->alt);
  fprintf(OutFile, "departure_name=%.*s\n", BENCH_NAME_WIDTH, pDept->Name);
  FloorPosition(pDest->lat, "S", "N", sLat);
  FloorPosition(pDest->lon, "W", "E", sLon);
  fprintf(OutFile, REF_END_START REF_PLACE_FORMAT "\n", "destination",
          BENCH_ID_WIDTH, pDest->Id, sLat, sLon, (int)pDest->alt);
  fprintf(OutFile, "destination_name=%.*s\n", BENCH_NAME_WIDTH, pDest->Name);
  fprintf(OutFile, "alternate_name=\n");
  int32_t iIgnore = 0;
  for (int32_t iCur = 0; iCur < nRec; iCur++) {
    const tPlanRec *pRec = &aRec[iCur];
    const char *zLetter = NULL;
    if (pRec->navtype >= 0 && pRec->navtype < N_LETTER) {
      zLetter = LetterTable()->azLetter[pRec->navtype];
    }
    const char *zComment = "";
    if (!zLetter) {
      zLetter = "U";
      zComment = ";";
      iIgnore++;
    }
    FloorPosition(pRec->lat, "S", "N", sLat);
    FloorPosition(pRec->lon, "W", "E", sLon);
    fprintf(OutFile, REF_WAYPOINT_START REF_PLACE_FORMAT REF_WAYPOINT_END "\n",
            zComment, (int)(iCur - iIgnore), BENCH_ID_WIDTH, pRec->Id, zLetter,
            sLat, sLon, (int)pRec->alt);
  }
  fprintf(OutFile, ";created using ** %s ** %s\n", BENCH_BANNER,
          BENCH_ATTRIBUTION);
  return fclose(OutFile) == 0;
}

/* Opens zPath for writing as the module's PlanFileOpen does (CreateFileA
** on Windows, open elsewhere, created or truncated); returns the file, or
** PLAN_FILE_NONE. */
static tPlanFile LimitOpen(const char *zPath) {
#if defined(_WIN32)
  HANDLE hFile = CreateFileA(zPath, GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  return hFile == INVALID_HANDLE_VALUE ? PLAN_FILE_NONE : (tPlanFile)hFile;
#else
  int iFd = open(zPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return iFd < 0 ? PLAN_FILE_NONE : (tPlanFile)iFd;
#endif
}

/* Writes the nByte bytes at pBytes to hFile with one system call
** (WriteFile, or write); returns 1 when it took every one. */
static int LimitWritePiece(tPlanFile hFile, const char *pBytes,
                           int32_t nByte) {
#if defined(_WIN32)
  DWORD nDone = 0;
  if (!WriteFile((HANDLE)hFile, pBytes, (DWORD)nByte, &nDone, NULL)) return 0;
  return nDone == (DWORD)nByte;
#else
  return write((int)hFile, pBytes, (size_t)nByte) == (ssize_t)nByte;
#endif
}

/* Closes hFile (CloseHandle, or close); returns 1 when the close
** succeeded. */
static int LimitClose(tPlanFile hFile) {
#if defined(_WIN32)
  return CloseHandle((HANDLE)hFile) != 0;
#else
  return close((int)hFile) == 0;
#endif
}

/* Writes the next piece of aBytes[0..nBytes-1], from *piAt, at most
** PLAN_BUFFER_SIZE bytes, to hFile with one system call and moves *piAt
** past it; returns 1 when the write took every byte. */
static int LimitWriteNext(tPlanFile hFile, const char *aBytes, size_t nBytes,
                          size_t *piAt) {
  size_t nPiece = nBytes - *piAt;
  if (nPiece > PLAN_BUFFER_SIZE) nPiece = PLAN_BUFFER_SIZE;
  int isOk = LimitWritePiece(hFile, aBytes + *piAt, (int32_t)nPiece);
  *piAt += nPiece;
  return isOk;
}

/* Makes the host calls one export makes before its waypoint lines
** (include/plan_source.h), into *pRec: the count, then, once zPath is
** open as the module opens it, the count again, the first and the last
** item and every item in order. Returns the file, with the count in
** *pnRec and in *pisOk whether every call found the plan; PLAN_FILE_NONE
** when the count is below 1 or the file cannot be opened. Both limits
** begin so. */
static tPlanFile LimitFirstPass(const char *zPath, tPlanRec *pRec,
                                int32_t *pnRec, int *pisOk) {
  int32_t nRec = PlanGetCount();
  if (nRec <= 0) return PLAN_FILE_NONE;
  tPlanFile hFile = LimitOpen(zPath);
  if (hFile == PLAN_FILE_NONE) return PLAN_FILE_NONE;
  int isOk = PlanGetCount() == nRec;
  isOk &= PlanGetItem(pRec, 0) && PlanGetItem(pRec, nRec - 1);
  for (int32_t i = 0; i < nRec; i++) isOk &= PlanGetItem(pRec, i);
  *pnRec = nRec;
  *pisOk = isOk;
  return hFile;
}

/* The true limit: what no export of the plan flsupp serves can go below.
** Makes the very host calls one ExportPlan makes, in its order
** (include/plan_source.h: 3 counts and 2n + 2 items, into one record),
** and writes aBytes[0..nBytes-1], the finished file as read back, to zPath
** opened as the module opens it, with the system's own writes of
** PLAN_BUFFER_SIZE bytes (the last one shorter) as the module's buffer
** hands them on. Nothing is formatted. Returns 1 when every call found
** the plan, every write took all its bytes and the file was closed. Never
** inlined, so callgrind can count it. */
__attribute__((noinline)) static int LimitWrite(const char *zPath,
                                                const char *aBytes,
                                                size_t nBytes) {
  tPlanRec Rec;
  int32_t nRec = 0;
  int isOk = 0;
  tPlanFile hFile = LimitFirstPass(zPath, &Rec, &nRec, &isOk);
  if (hFile == PLAN_FILE_NONE) return 0;
  isOk &= PlanGetCount() == nRec;
  for (int32_t i = 0; i < nRec; i++) isOk &= PlanGetItem(&Rec, i);
  size_t iAt = 0;
  while (iAt < nBytes && isOk) {
    isOk = LimitWriteNext(hFile, aBytes, nBytes, &iAt);
  }
  if (!LimitClose(hFile)) isOk = 0;
  return isOk;
}

/* The streamed limit: LimitWrite's host calls and writes, but each write
** made where the export's own buffer makes it (aSpill, from
** BenchSpillPoints), between the calls of the second pass, not after the
** last call. What an export that writes as it goes, through a buffer of
** PLAN_BUFFER_SIZE, would cost if formatting cost nothing: the true limit
** less any gain from making every write at the end. Returns 1 as
** LimitWrite does. Never inlined, so callgrind can count it. */
__attribute__((noinline)) static int StreamedLimitWrite(
    const char *zPath, const char *aBytes, size_t nBytes,
    const std::vector<int32_t> &aSpill) {
  tPlanRec Rec;
  int32_t nRec = 0;
  int isOk = 0;
  tPlanFile hFile = LimitFirstPass(zPath, &Rec, &nRec, &isOk);
  if (hFile == PLAN_FILE_NONE) return 0;
  size_t iAt = 0;
  size_t iSpill = 0;
  size_t nSpill = aSpill.size();
  for (; iSpill < nSpill && aSpill[iSpill] < 0 && isOk; iSpill++) {
    isOk = LimitWriteNext(hFile, aBytes, nBytes, &iAt);
  }
  isOk &= PlanGetCount() == nRec;
  for (int32_t i = 0; i < nRec; i++) {
    isOk &= PlanGetItem(&Rec, i);
    if (iSpill < nSpill && aSpill[iSpill] == i && isOk) {
      isOk = LimitWriteNext(hFile, aBytes, nBytes, &iAt);
      iSpill++;
    }
  }
  /* The closing line's write, if it makes one, and the rest. */
  while (iAt < nBytes && isOk) {
    isOk = LimitWriteNext(hFile, aBytes, nBytes, &iAt);
  }
  if (!LimitClose(hFile)) isOk = 0;
  return isOk;
}

/* The I/O floor: writes aBytes[0..nBytes-1], the finished file as read
** back, to zPath with one fwrite; returns 1 when the file was written and
** closed. The stream is binary, so on Windows the line ends already in the
** bytes are not widened a second time. */
__attribute__((noinline)) static int IoFloorWrite(const char *zPath,
                                                  const char *aBytes,
                                                  size_t nBytes) {
  FILE *OutFile = fopen(zPath, "wb");
  if (!OutFile) return 0;
  fwrite(aBytes, 1, nBytes, OutFile);
  return fclose(OutFile) == 0;
}

/* Reads the whole file zPath, byte for byte, into *paOut; returns 1 on
** success (test_values.h's reader). */
static int BenchReadFile(const char *zPath, std::vector<char> *paOut) {
  std::string zBytes;
  int isOk = ReadFileBytes(zPath, &zBytes);
  paOut->assign(zBytes.begin(), zBytes.end());
  return isOk;
}

/* Returns the offset of the first byte where aOne and aTwo differ, their
** shorter length when one is the start of the other, or -1 when they are
** the same. */
static long BenchFirstDiff(const std::vector<char> &aOne,
                           const std::vector<char> &aTwo) {
  size_t n = aOne.size() < aTwo.size() ? aOne.size() : aTwo.size();
  size_t i = 0;
  while (i < n && aOne[i] == aTwo[i]) i++;
  if (i == n && aOne.size() == aTwo.size()) return -1;
  return (long)i;
}

#endif /* BENCH_FLOORS_H */
