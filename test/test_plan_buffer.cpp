/*
** test_plan_buffer.cpp - the output buffer's end, met by every kind of
** line that can meet it: a waypoint line and a commented-out one, each at
** its shortest and at its widest, and the closing line (the section lines
** all fall in the first buffer).
**
** Each case builds a plan whose lines leave, when the line of its kind
** comes, free room of that line's length and one byte more, exactly its
** length, or one byte less, or the room its kind asks PlanOutPrep for and
** either side of it. The plans are made from PLAN_BUFFER_SIZE and the
** sizes of the lines as the writer writes them: a first buffer of wide
** filler lines, then short ones and the departure's and destination's
** Names tuned byte by byte. Each case checks that it reached its edge (the
** free room the line met, and the bytes the writer still holds at the
** end), then the whole file byte for byte, written by ExportPlan (whose
** buffer is on its stack, where ASan sees a write past it) and by
** ProcessFlightPlan into a buffer with guard bytes after it, which every
** platform checks.
*/
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

/* The kinds of line that can meet the buffer's end. */
enum tLineKind {
  WAYPOINT_SHORTEST,   /* "waypoint.1=, N, N0* 0.00', ..." */
  WAYPOINT_WIDEST,     /* "waypoint.1=JJJJJJ, JA, " and 127-byte positions */
  COMMENTED_SHORTEST,  /* ";waypoint.0=, U, N0* 0.00', ..." */
  COMMENTED_WIDEST,    /* ";waypoint.0=CCCCCC, U, " and 127-byte positions */
  CLOSING_LINE         /* ";created using ** ..." */
};

/* Names of the kinds, for messages. */
const char *const azKind[] = {"shortest waypoint line", "widest waypoint line",
                              "shortest commented line", "widest commented line",
                              "closing line"};

/* One line of a plan file and the room the writer makes for it. */
struct tLine {
  std::string zText;  /* the line, its line end included */
  int nRoom;          /* what its kind asks PlanOutPrep for */
};

/* Where the buffer stood when the target line came, and at the end, as
** PlanOutPrep fills it: handed to the file before a line whenever less
** than that line's room is left. */
struct tFill {
  int nFreeAtTarget;      /* free room in the buffer when it came */
  int nFlushedBefore;     /* buffers handed to the file before it */
  int nUsedAtEnd;         /* bytes still held after the last line */
};

/* Returns how the lines aLine fill the buffer, iTarget being the line
** whose edge a case is after. */
tFill FillOf(const std::vector<tLine> &aLine, size_t iTarget) {
  tFill Fill = {0, 0, 0};
  int nUsed = 0;
  for (size_t i = 0; i < aLine.size(); i++) {
    if (i == iTarget) Fill.nFreeAtTarget = PLAN_BUFFER_SIZE - nUsed;
    if (PLAN_BUFFER_SIZE - nUsed < aLine[i].nRoom) {
      if (i < iTarget) Fill.nFlushedBefore++;
      nUsed = 0;
    }
    nUsed += (int)aLine[i].zText.size();
  }
  Fill.nUsedAtEnd = nUsed;
  return Fill;
}

/* Returns the bytes of aLine, in order. */
std::string Joined(const std::vector<tLine> &aLine) {
  std::string z;
  for (const tLine &Line : aLine) z += Line.zText;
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

/* Bytes of guard after the buffer: more than any line a wrong room could
** put past it. */
const int kGuardSize = WAYPOINT_LINE_SIZE + SECTION_LINE_SIZE;

/* Byte the guard is filled with. */
const unsigned char kGuardByte = 0xA5;

/* An output buffer with guard bytes right after its aBuf. */
struct tGuardedOut {
  tPlanOut Out;                    /* the writer's buffer */
  unsigned char aGuard[kGuardSize]; /* must keep kGuardByte */
};
static_assert(offsetof(tPlanOut, aBuf) + PLAN_BUFFER_SIZE == sizeof(tPlanOut) &&
                  offsetof(tGuardedOut, aGuard) == sizeof(tPlanOut),
              "the guard starts at the byte after aBuf");

/* Returns the first guard byte of *pOut that changed, or -1. */
int FirstChangedGuard(const tGuardedOut *pOut) {
  for (int i = 0; i < kGuardSize; i++) {
    if (pOut->aGuard[i] != kGuardByte) return i;
  }
  return -1;
}

/* Writes the current plan with ProcessFlightPlan into *pOut, whose guard
** it fills first, and on to the file zPath; puts in *pnUsed the bytes the
** writer held after the plan's last line and returns 1 when the file was
** written and closed. */
int WriteGuarded(tGuardedOut *pOut, const std::string &zPath, int *pnUsed) {
  memset(pOut->aGuard, kGuardByte, sizeof(pOut->aGuard));
  tPlanFile hFile = PlanFileOpen(zPath.c_str());
  if (hFile == PLAN_FILE_NONE) return 0;
  PlanOutInit(&pOut->Out, hFile);
  ProcessFlightPlan(&pOut->Out);
  *pnUsed = pOut->Out.nUsed;
  int isWritten = PlanOutFlush(&pOut->Out);
  return PlanFileClose(hFile) && isWritten;
}

/* The guard check refuses a buffer written one byte past its end. */
TEST(PlanBuffer, GuardCheckRefusesAWritePastTheBuffer) {
  static tGuardedOut Guarded;
  memset(Guarded.aGuard, kGuardByte, sizeof(Guarded.aGuard));
  EXPECT_EQ(-1, FirstChangedGuard(&Guarded));
  const int aAt[] = {0, kGuardSize - 1};
  for (int iAt : aAt) {
    Guarded.aGuard[iAt] = '\n';
    EXPECT_EQ(iAt, FirstChangedGuard(&Guarded));
    Guarded.aGuard[iAt] = kGuardByte;
  }
}

TEST(PlanBuffer, EveryKindOfLineMeetsTheBuffersEnd) {
  /* The free room when the target line comes: its own length (isRoom 0)
  ** or the room its kind asks for (isRoom 1), plus nDelta. Below the room
  ** the buffer goes to the file first; at the length and above it the
  ** line would fit, and one byte less it would end one byte past aBuf. */
  const struct {
    tLineKind eKind;  /* the line that meets the end */
    int isRoom;       /* 0: from its length; 1: from its kind's room */
    int nDelta;       /* bytes more (or less) */
  } aCase[] = {
      {WAYPOINT_SHORTEST, 0, 1},  {WAYPOINT_SHORTEST, 0, 0},
      {WAYPOINT_SHORTEST, 0, -1}, {WAYPOINT_WIDEST, 0, 1},
      {WAYPOINT_WIDEST, 0, 0},    {WAYPOINT_WIDEST, 0, -1},
      {COMMENTED_SHORTEST, 0, 1}, {COMMENTED_SHORTEST, 0, 0},
      {COMMENTED_SHORTEST, 0, -1}, {COMMENTED_WIDEST, 0, 1},
      {COMMENTED_WIDEST, 0, 0},   {COMMENTED_WIDEST, 0, -1},
      {CLOSING_LINE, 0, 1},       {CLOSING_LINE, 0, 0},
      {CLOSING_LINE, 0, -1},
      /* Either side of the room PlanOutPrep compares the free room with:
      ** WAYPOINT_LINE_SIZE for a waypoint line, SECTION_LINE_SIZE for the
      ** closing line. */
      {WAYPOINT_WIDEST, 1, 1},    {WAYPOINT_WIDEST, 1, 0},
      {WAYPOINT_WIDEST, 1, -1},   {COMMENTED_SHORTEST, 1, 1},
      {COMMENTED_SHORTEST, 1, 0}, {COMMENTED_SHORTEST, 1, -1},
      {CLOSING_LINE, 1, 1},       {CLOSING_LINE, 1, 0},
      {CLOSING_LINE, 1, -1},
  };
  /* The departure, numbered 0; the fillers, commented out and all
  ** numbered 0 after it: short ones, then wide ones, the last line before
  ** the target always a wide one. */
  const tPlanRec Dept = MakeRec(ID_AIRPORT, "DEP", "", 0.0, 0.0, 0.0);
  const tPlanRec Short = MakeRec(2, "", "", 0.0, 0.0, 0.0);
  const tPlanRec Wide = UnterminatedRec(2, 'C', 'M', -1e300, -1e300, -1e300);
  const tPlanRec aTarget[] = {
      MakeRec(ID_NDB, "", "", 0.0, 0.0, 0.0),
      UnterminatedRec(ID_JROUTE, 'J', 'M', -1e300, -1e300, -1e300),
      MakeRec(2, "", "", 0.0, 0.0, 0.0),
      UnterminatedRec(2, 'C', 'M', -1e300, -1e300, -1e300),
  };
  const size_t nSection = 11;  /* "[flightplan]" to "alternate_name=" */
  static tGuardedOut Guarded;
  for (const auto &c : aCase) {
    const int isClosing = c.eKind == CLOSING_LINE;
    const std::string zWhat = std::string(azKind[c.eKind]) +
                              (c.isRoom ? ", its room " : ", its length ") +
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
    size_t nSectionBytes = 0;
    for (size_t i = 0; i < nSection; i++) nSectionBytes += aProbe[i].size();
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
    const int nKindRoom = isClosing ? SECTION_LINE_SIZE : WAYPOINT_LINE_SIZE;
    const int nFree = (c.isRoom ? nKindRoom : nTarget) + c.nDelta;

    /* The bytes before the target: the section lines, the departure's
    ** line, nShorts short lines, nWides wide ones, and the Names' nPad. */
    const int nBefore = PLAN_BUFFER_SIZE - nFree;
    const int nFill = nBefore - (int)nSectionBytes - nDeptLine;
    const int nWides = nFill / nWide;
    const int nShorts = (nFill - nWides * nWide) / nShort;
    const int nPad = nFill - nWides * nWide - nShorts * nShort;
    ASSERT_GE(nWides, 1) << zWhat;
    ASSERT_LE(nPad, 2 * PLAN_NAME_WIDTH) << zWhat << ": the Names cannot make up the rest";
    const int nDeptName = nPad < PLAN_NAME_WIDTH ? nPad : PLAN_NAME_WIDTH;
    const int nDestName = nPad - nDeptName;

    aProbe = Probe(nDeptName, nDestName);
    ASSERT_EQ(nProbe, aProbe.size()) << zWhat;
    std::vector<tPlanRec> aPlan = {Named(Dept, nDeptName, 'D')};
    std::vector<tLine> aWant;
    for (size_t i = 0; i < nSection; i++) aWant.push_back({aProbe[i], SECTION_LINE_SIZE});
    aWant.push_back({aProbe[nSection], WAYPOINT_LINE_SIZE});
    for (int i = 0; i < nShorts; i++) {
      aPlan.push_back(Short);
      aWant.push_back({aProbe[nSection + 1], WAYPOINT_LINE_SIZE});
    }
    for (int i = 0; i < nWides; i++) {
      aPlan.push_back(isClosing && i == nWides - 1 ? Named(Wide, nDestName, 'E') : Wide);
      aWant.push_back({aProbe[nSection + 2], WAYPOINT_LINE_SIZE});
    }
    if (!isClosing) {
      aPlan.push_back(Named(aTarget[c.eKind], nDestName, 'E'));
      aWant.push_back({aProbe[nSection + 3], WAYPOINT_LINE_SIZE});
    }
    const size_t iTarget = aWant.size() - (isClosing ? 0 : 1);
    aWant.push_back({aProbe.back(), SECTION_LINE_SIZE});
    ASSERT_EQ(0u, aWant.back().zText.find(EXPECTED_CLOSING_START)) << aWant.back().zText;

    /* The plan reaches its edge: the first buffer holds every line before
    ** the target and leaves it nFree bytes. */
    const tFill Fill = FillOf(aWant, iTarget);
    ASSERT_EQ(nFree, Fill.nFreeAtTarget) << zWhat;
    ASSERT_EQ(0, Fill.nFlushedBefore) << zWhat;
    ASSERT_EQ((size_t)nTarget, aWant[iTarget].zText.size()) << zWhat;
    const std::string zWant = Joined(aWant);
    SetPlan(aPlan);

    /* ExportPlan, its buffer on its own stack (where ASan sees a write
    ** past it), first. */
    std::string zExported = TestPath("buffer_edge_export.pln");
    ASSERT_EQ(1, ExportPlan(zExported.c_str())) << zWhat;
    EXPECT_EQ(zWant, ReadBytes(zExported)) << zWhat << ", " << aPlan.size() << " items";

    /* The writer alone, into a buffer with its guard: it held what the
    ** prediction says after the last line, wrote nothing past aBuf, and
    ** the file is the lines. */
    std::string zPath = TestPath("buffer_edge.pln");
    int nUsed = -1;
    ASSERT_EQ(1, WriteGuarded(&Guarded, zPath, &nUsed)) << zWhat;
    EXPECT_EQ(-1, FirstChangedGuard(&Guarded)) << zWhat << ": written past aBuf";
    EXPECT_EQ(Fill.nUsedAtEnd, nUsed) << zWhat << ": the buffer went to the file elsewhere";
    EXPECT_EQ(zWant, ReadBytes(zPath)) << zWhat << ", " << aPlan.size() << " items";
  }
}

}  // namespace
