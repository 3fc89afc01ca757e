/*
** test_plan_buffer.cpp - the write boundaries of the output buffer, met
** by every kind of line that can meet them: a waypoint line and a
** commented-out one, each at its shortest and at its widest, and the
** closing line (the section lines all fall before the first).
**
** The writer hands the file exactly PLAN_BUFFER_SIZE bytes at a time, the
** last write shorter, so the write boundaries are the file offsets that
** are multiples of PLAN_BUFFER_SIZE. Each case builds a plan whose line of
** its kind ends one byte before a boundary, exactly at it, or one byte
** past it, at the first boundary and at the second; and for the widest
** lines, a plan whose line starts one byte before a boundary, so that all
** but its first byte spill past the buffer's PLAN_BUFFER_SIZE bytes into
** the room after them, the most any line spills. The plans are made from
** PLAN_BUFFER_SIZE and the sizes of the lines as the writer writes them:
** wide filler lines, then short ones and the departure's and
** destination's Names tuned byte by byte. Each case checks that it
** reached its edge (where the line ends in the file), then the whole file
** byte for byte, written by ExportPlan (whose buffer is on its stack,
** where ASan sees a write past it; on POSIX its writes are recorded
** through test_file_faults.cpp's wrapped write, and must be the file cut
** into pieces of PLAN_BUFFER_SIZE bytes) and by ProcessFlightPlan into a
** buffer with guard bytes after it, which every platform checks, with the
** bytes the writer still holds before its last flush: what the file has
** past its last boundary. On POSIX each case also checks the benchmarks'
** streamed limit (bench/bench_spill.h): the points it finds from the file
** alone are where the export wrote, after as many items of its second
** pass, the host calls traced.
*/
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "test_util.h"
#include "write_record.h"
#if !defined(_WIN32)
#  include "bench_spill.h"
#endif

namespace {

/* The kinds of line that can meet the buffer's end. */
enum tLineKind {
  WAYPOINT_SHORTEST,   /* "waypoint.1=, N, ", a place of zeros */
  WAYPOINT_WIDEST,     /* "waypoint.1=JJJJJJ, JA, " and 127-byte positions */
  COMMENTED_SHORTEST,  /* ";waypoint.0=, U, ", a place of zeros */
  COMMENTED_WIDEST,    /* ";waypoint.0=CCCCCC, U, " and 127-byte positions */
  CLOSING_LINE         /* ";created using ** ..." */
};

/* Names of the kinds, for messages. */
const char *const azKind[] = {"shortest waypoint line", "widest waypoint line",
                              "shortest commented line", "widest commented line",
                              "closing line"};

/* Where the target line of a case lies in the file, and what the writer
** holds at the end: the file is handed over in pieces of PLAN_BUFFER_SIZE
** bytes, so the bytes held before the last flush are those past the last
** multiple of it. */
struct tFill {
  long long nStartOfTarget;  /* file offset of the target line's first byte */
  long long nEndOfTarget;    /* file offset of the byte after it */
  long long nUsedAtEnd;      /* bytes still held after the last line */
};

/* Returns where the lines aLine put the line iTarget, and what the writer
** holds after the last of them. */
tFill FillOf(const std::vector<std::string> &aLine, size_t iTarget) {
  tFill Fill = {0, 0, 0};
  long long nAt = 0;
  for (size_t i = 0; i < aLine.size(); i++) {
    if (i == iTarget) Fill.nStartOfTarget = nAt;
    nAt += (long long)aLine[i].size();
    if (i == iTarget) Fill.nEndOfTarget = nAt;
  }
  Fill.nUsedAtEnd = nAt % PLAN_BUFFER_SIZE;
  return Fill;
}

/* Returns the bytes of aLine, in order. */
std::string Joined(const std::vector<std::string> &aLine) {
  std::string z;
  for (const std::string &zLine : aLine) z += zLine;
  return z;
}

/* Returns the lines of the file the writer makes of aPlan, each with its
** line end. */
std::vector<std::string> WrittenLines(const std::vector<tPlanRec> &aPlan) {
  SetPlan(aPlan);
  std::string zPath = TestPath("buffer_probe.pln");
  std::vector<std::string> a;
  if (!WriteWithWriter(zPath)) return a;
  std::string z = ReadBytes(zPath);
  size_t i = 0;
  while (i < z.size()) {
    size_t j = z.find('\n', i);
    j = j == std::string::npos ? z.size() : j + 1;
    a.push_back(z.substr(i, j - i));
    i = j;
  }
  return a;
}

/* Returns Rec with a Name of nName bytes of cName, NUL-terminated when
** shorter than its field. */
tPlanRec Named(tPlanRec Rec, int nName, char cName) {
  memset(Rec.Name, 0, sizeof(Rec.Name));
  memset(Rec.Name, cName, (size_t)nName);
  return Rec;
}

/* Bytes of guard after the buffer: more than any line a wrong place could
** put past it. */
const int kGuardSize = WAYPOINT_LINE_SIZE + SECTION_LINE_SIZE;

/* Byte the guard is filled with. */
const unsigned char kGuardByte = 0xA5;

/* An output buffer with guard bytes after it. */
struct tGuardedOut {
  tPlanOut Out;                    /* the writer's buffer */
  unsigned char aGuard[kGuardSize]; /* must keep kGuardByte */
};

/* Offset in a tGuardedOut of the byte after aBuf, where the guarded bytes
** start: the padding of tPlanOut after aBuf, if any, then aGuard. */
const size_t kBufEnd = offsetof(tPlanOut, aBuf) + sizeof(((tPlanOut *)0)->aBuf);

/* Guarded bytes of a tGuardedOut, from the byte after aBuf to its end. */
const int kGuarded = (int)(sizeof(tGuardedOut) - kBufEnd);
static_assert(offsetof(tGuardedOut, Out) == 0 &&
                  offsetof(tGuardedOut, aGuard) >= kBufEnd &&
                  sizeof(tGuardedOut) - kBufEnd >= (size_t)kGuardSize,
              "the guarded bytes start at the byte after aBuf");

/* Returns the first guarded byte of *pOut. */
unsigned char *GuardOf(tGuardedOut *pOut) { return (unsigned char *)pOut + kBufEnd; }

/* Fills the guarded bytes of *pOut with kGuardByte. */
void FillGuard(tGuardedOut *pOut) { memset(GuardOf(pOut), kGuardByte, (size_t)kGuarded); }

/* Returns the first guarded byte of *pOut that changed, counted from the
** byte after aBuf, or -1. */
int FirstChangedGuard(tGuardedOut *pOut) {
  const unsigned char *pGuard = GuardOf(pOut);
  for (int i = 0; i < kGuarded; i++) {
    if (pGuard[i] != kGuardByte) return i;
  }
  return -1;
}

/* Writes the current plan with ProcessFlightPlan into *pOut, whose guard
** it fills first, and on to the file zPath; puts in *pnUsed the bytes the
** writer held after the plan's last line and returns 1 when the file was
** written and closed. */
int WriteGuarded(tGuardedOut *pOut, const std::string &zPath, long long *pnUsed) {
  FillGuard(pOut);
  tPlanFile hFile = PlanFileOpen(zPath.c_str());
  if (hFile == PLAN_FILE_NONE) return 0;
  PlanOutInit(&pOut->Out, hFile);
  ProcessFlightPlan(&pOut->Out);
  *pnUsed = pOut->Out.nUsed;
  int isWritten = PlanOutFlush(&pOut->Out);
  return PlanFileClose(hFile) && isWritten;
}

/* The guard check refuses a buffer written one byte past its end, or at
** the last guarded byte. */
TEST(PlanBuffer, GuardCheckRefusesAWritePastTheBuffer) {
  static tGuardedOut Guarded;
  FillGuard(&Guarded);
  EXPECT_EQ(-1, FirstChangedGuard(&Guarded));
  const int aAt[] = {0, kGuarded - 1};
  for (int iAt : aAt) {
    GuardOf(&Guarded)[iAt] = '\n';
    EXPECT_EQ(iAt, FirstChangedGuard(&Guarded));
    GuardOf(&Guarded)[iAt] = kGuardByte;
  }
  /* The first guarded byte is the one after aBuf. */
  EXPECT_EQ(GuardOf(&Guarded), (unsigned char *)Guarded.Out.aBuf + sizeof(Guarded.Out.aBuf));
}

#if !defined(_WIN32)
/* Returns, for each write whose trace count aWriteCalls holds, how many
** items of the second pass (the item calls after the third count) the
** calls aCall[0..] had fetched before it. */
std::vector<int32_t> SecondPassItemsBefore(const tFlsuppCall *aCall,
                                           const std::vector<int32_t> &aWriteCalls) {
  std::vector<int32_t> aItems;
  for (int32_t nCalls : aWriteCalls) {
    int32_t nCount = 0, nItem = 0;
    for (int32_t i = 0; i < nCalls; i++) {
      if (!aCall[i].isItem) nCount++;
      else if (nCount >= 3) nItem++;
    }
    aItems.push_back(nItem);
  }
  return aItems;
}

/* Returns the same for the writes the benchmarks' streamed limit makes of
** zFile, the file of nRec items: one at each of BenchSpillPoints' points,
** then the rest, if any, after the last item. */
std::vector<int32_t> SpillItemsBefore(const std::string &zFile, int32_t nRec) {
  std::vector<int32_t> aSpill;
  BenchSpillPoints(zFile.data(), zFile.size(), nRec, &aSpill);
  std::vector<int32_t> aItems;
  for (int32_t iItem : aSpill) aItems.push_back(iItem < 0 ? 0 : iItem >= nRec ? nRec : iItem + 1);
  if (zFile.size() % PLAN_BUFFER_SIZE) aItems.push_back(nRec);
  return aItems;
}
#endif

TEST(PlanBuffer, EveryKindOfLineMeetsTheBuffersEnd) {
  /* Where the target line lies: it ends (isStart 0) or starts (isStart 1)
  ** at the iBoundary-th multiple of PLAN_BUFFER_SIZE in the file, plus
  ** nDelta. Ending one byte before it, the line stays in the buffer; at
  ** it, the buffer is handed over whole and nothing spills; one byte past
  ** it, its line end spills past the buffer's PLAN_BUFFER_SIZE bytes. */
  const struct {
    tLineKind eKind;  /* the line that meets the boundary */
    int iBoundary;    /* 1: the first write's end; 2: the second's */
    int isStart;      /* 0: where it ends; 1: where it starts */
    int nDelta;       /* bytes more (or less) */
  } aCase[] = {
      {WAYPOINT_SHORTEST, 1, 0, -1},  {WAYPOINT_SHORTEST, 1, 0, 0},
      {WAYPOINT_SHORTEST, 1, 0, 1},   {WAYPOINT_SHORTEST, 2, 0, -1},
      {WAYPOINT_SHORTEST, 2, 0, 0},   {WAYPOINT_SHORTEST, 2, 0, 1},
      {WAYPOINT_WIDEST, 1, 0, -1},    {WAYPOINT_WIDEST, 1, 0, 0},
      {WAYPOINT_WIDEST, 1, 0, 1},     {WAYPOINT_WIDEST, 2, 0, -1},
      {WAYPOINT_WIDEST, 2, 0, 0},     {WAYPOINT_WIDEST, 2, 0, 1},
      {COMMENTED_SHORTEST, 1, 0, -1}, {COMMENTED_SHORTEST, 1, 0, 0},
      {COMMENTED_SHORTEST, 1, 0, 1},  {COMMENTED_SHORTEST, 2, 0, -1},
      {COMMENTED_SHORTEST, 2, 0, 0},  {COMMENTED_SHORTEST, 2, 0, 1},
      {COMMENTED_WIDEST, 1, 0, -1},   {COMMENTED_WIDEST, 1, 0, 0},
      {COMMENTED_WIDEST, 1, 0, 1},    {COMMENTED_WIDEST, 2, 0, -1},
      {COMMENTED_WIDEST, 2, 0, 0},    {COMMENTED_WIDEST, 2, 0, 1},
      {CLOSING_LINE, 1, 0, -1},       {CLOSING_LINE, 1, 0, 0},
      {CLOSING_LINE, 1, 0, 1},        {CLOSING_LINE, 2, 0, -1},
      {CLOSING_LINE, 2, 0, 0},        {CLOSING_LINE, 2, 0, 1},
      /* The widest lines starting one byte before the boundary: all but
      ** their first byte spill into the room past PLAN_BUFFER_SIZE, the
      ** longest spill of any line, and are moved to the front. */
      {WAYPOINT_WIDEST, 1, 1, -1},    {WAYPOINT_WIDEST, 2, 1, -1},
      {COMMENTED_WIDEST, 1, 1, -1},   {COMMENTED_WIDEST, 2, 1, -1},
  };
  /* The departure, numbered 0; the fillers, commented out and all
  ** numbered 0 after it: short ones, then wide ones, the last line before
  ** the target always a wide one. */
  const tPlanRec Dept = MakeRec(ID_AIRPORT, "DEP", "", 0.0, 0.0, 0.0);
  const tPlanRec Short = MakeRec(KIND_UNLISTED, "", "", 0.0, 0.0, 0.0);
  const tPlanRec Wide = UnterminatedRec(KIND_UNLISTED, 'C', 'M', -1e300, -1e300, -1e300);
  const tPlanRec aTarget[] = {
      MakeRec(ID_NDB, "", "", 0.0, 0.0, 0.0),
      UnterminatedRec(ID_JROUTE, 'J', 'M', -1e300, -1e300, -1e300),
      MakeRec(KIND_UNLISTED, "", "", 0.0, 0.0, 0.0),
      UnterminatedRec(KIND_UNLISTED, 'C', 'M', -1e300, -1e300, -1e300),
  };
  const size_t nSection = 11;  /* "[flightplan]" to "alternate_name=" */
  static tGuardedOut Guarded;
  for (const auto &c : aCase) {
    const int isClosing = c.eKind == CLOSING_LINE;
    const std::string zWhat = std::string(azKind[c.eKind]) +
                              (c.isStart ? " starting at " : " ending at ") +
                              std::to_string(c.iBoundary) + " x PLAN_BUFFER_SIZE " +
                              (c.nDelta < 0 ? "" : "+") + std::to_string(c.nDelta);
    /* A small plan of one line of each kind, with the Names given: the
    ** sizes the edge plan is made from, and its lines. */
    auto Probe = [&](int nDeptName, int nDestName) {
      std::vector<tPlanRec> aPlan = {Named(Dept, nDeptName, 'D'), Short};
      if (isClosing) {
        aPlan.push_back(Named(Wide, nDestName, 'E'));
      } else {
        aPlan.push_back(Wide);
        aPlan.push_back(Named(aTarget[c.eKind], nDestName, 'E'));
      }
      return WrittenLines(aPlan);
    };
    std::vector<std::string> aProbe = Probe(0, 0);
    const size_t nProbe = nSection + (isClosing ? 4 : 5);
    ASSERT_EQ(nProbe, aProbe.size()) << zWhat;
    long long nSectionBytes = 0;
    for (size_t i = 0; i < nSection; i++) nSectionBytes += (long long)aProbe[i].size();
    const int nDeptLine = (int)aProbe[nSection].size();
    const int nShort = (int)aProbe[nSection + 1].size();
    const int nWide = (int)aProbe[nSection + 2].size();
    const int nTarget = (int)aProbe[nSection + 3].size();
    if (c.eKind == WAYPOINT_WIDEST) {
      /* Each field at its widest, the number one digit and no ";". */
      ASSERT_EQ(WAYPOINT_LINE_SIZE - TEXT_LEN(";") - (INT_TEXT_MAX - 1), nTarget)
          << aProbe[nSection + 3];
    }
    if (c.eKind == COMMENTED_WIDEST) {
      /* Each field at its widest, the number one digit and one letter. */
      ASSERT_EQ(WAYPOINT_LINE_SIZE - (INT_TEXT_MAX - 1) - (NAV_LETTER_MAX - 1), nTarget)
          << aProbe[nSection + 3];
    }
    const long long nEdge = (long long)c.iBoundary * PLAN_BUFFER_SIZE + c.nDelta;
    const long long nStart = c.isStart ? nEdge : nEdge - nTarget;

    /* The bytes before the target: the section lines, the departure's
    ** line, nShorts short lines, nWides wide ones, and the Names' nPad. */
    const long long nFill = nStart - nSectionBytes - nDeptLine;
    const int nWides = (int)(nFill / nWide);
    const int nShorts = (int)((nFill - (long long)nWides * nWide) / nShort);
    const int nPad = (int)(nFill - (long long)nWides * nWide - (long long)nShorts * nShort);
    ASSERT_GE(nWides, 1) << zWhat;
    ASSERT_LE(nPad, 2 * PLAN_NAME_WIDTH) << zWhat << ": the Names cannot make up the rest";
    const int nDeptName = nPad < PLAN_NAME_WIDTH ? nPad : PLAN_NAME_WIDTH;
    const int nDestName = nPad - nDeptName;

    aProbe = Probe(nDeptName, nDestName);
    ASSERT_EQ(nProbe, aProbe.size()) << zWhat;
    std::vector<tPlanRec> aPlan = {Named(Dept, nDeptName, 'D')};
    std::vector<std::string> aWant(aProbe.begin(), aProbe.begin() + (long)nSection + 1);
    for (int i = 0; i < nShorts; i++) {
      aPlan.push_back(Short);
      aWant.push_back(aProbe[nSection + 1]);
    }
    for (int i = 0; i < nWides; i++) {
      aPlan.push_back(isClosing && i == nWides - 1 ? Named(Wide, nDestName, 'E') : Wide);
      aWant.push_back(aProbe[nSection + 2]);
    }
    if (!isClosing) {
      aPlan.push_back(Named(aTarget[c.eKind], nDestName, 'E'));
      aWant.push_back(aProbe[nSection + 3]);
    }
    const size_t iTarget = aWant.size() - (isClosing ? 0 : 1);
    aWant.push_back(aProbe.back());
    ASSERT_EQ(0u, aWant.back().find(EXPECTED_CLOSING_START)) << aWant.back();

    /* The plan reaches its edge: the target line starts and ends where the
    ** case has it. */
    const tFill Fill = FillOf(aWant, iTarget);
    ASSERT_EQ((size_t)nTarget, aWant[iTarget].size()) << zWhat;
    ASSERT_EQ(nStart, Fill.nStartOfTarget) << zWhat;
    ASSERT_EQ(nStart + nTarget, Fill.nEndOfTarget) << zWhat;
    const std::string zWant = Joined(aWant);
    SetPlan(aPlan);

    /* ExportPlan, its buffer on its own stack (where ASan sees a write
    ** past it), first; on POSIX its writes recorded. */
    std::string zExported = TestPath("buffer_edge_export.pln");
#if !defined(_WIN32)
    auto pTrace = std::make_unique<tCallTrace<8192>>();
    WriteRecordStart();
#endif
    ASSERT_EQ(1, ExportPlan(zExported.c_str())) << zWhat;
#if !defined(_WIN32)
    const std::vector<long long> aSize = WriteRecordStop();
    ASSERT_LE(pTrace->Count(), 8192) << zWhat;
    EXPECT_EQ(WritePieces((long long)zWant.size()), aSize)
        << zWhat << ": the writes are not the file in pieces of PLAN_BUFFER_SIZE";
    EXPECT_EQ(SecondPassItemsBefore(pTrace->aCall, WriteRecordCalls()),
              SpillItemsBefore(zWant, (int32_t)aPlan.size()))
        << zWhat << ": the streamed limit would write elsewhere than the export";
    pTrace.reset();
#endif
    EXPECT_EQ(zWant, ReadBytes(zExported)) << zWhat << ", " << aPlan.size() << " items";

    /* The writer alone, into a buffer with its guard: it held the bytes
    ** past the file's last boundary before its last flush, wrote nothing
    ** past aBuf, and the file is the lines. */
    std::string zPath = TestPath("buffer_edge.pln");
    long long nUsed = -1;
    ASSERT_EQ(1, WriteGuarded(&Guarded, zPath, &nUsed)) << zWhat;
    EXPECT_EQ(-1, FirstChangedGuard(&Guarded)) << zWhat << ": written past aBuf";
    EXPECT_EQ(Fill.nUsedAtEnd, nUsed)
        << zWhat << ": the writer held other than the bytes past the file's last boundary";
    EXPECT_EQ(zWant, ReadBytes(zPath)) << zWhat << ", " << aPlan.size() << " items";
  }
}

}  // namespace
