/*
** test_plan_source.cpp - what the module makes of hosts that do less than
** fill every record, or whose count changes during an export: fields the
** host leaves alone come out as zeros and empty texts, with nothing of
** the previous item or of the stack in them, an Id or Name the host
** writes only the first bytes of ends where they end, and counts that drop
** to 0 or below, or grow, after the first never make it ask for an index
** below 0 nor change the order of its calls. Also the stand-in flsupp's
** own ways of being such a host (FlsuppSetFields, FlsuppSetTextBytes,
** FlsuppSetCounts).
*/
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace {

/* The position and altitude fields of a record of zeros. */
const char *const kZeroPlace = EXPECTED_ZERO_PLACE;

/* Returns a record whose every byte is cByte but for the six fields the
** writer reads, which hold the values given: a record a host fills whole
** with distinctive values. */
tPlanRec FilledRec(unsigned char cByte, int32_t navtype, const char *zId,
                   const char *zName, double lat, double lon, double alt) {
  tPlanRec Rec;
  memset(&Rec, cByte, sizeof(Rec));
  Rec.navtype = navtype;
  Rec.lat = lat;
  Rec.lon = lon;
  Rec.alt = alt;
  /* The NUL ends each text; the bytes after it keep cByte. */
  memcpy(Rec.Id, zId, strlen(zId) + 1);
  memcpy(Rec.Name, zName, strlen(zName) + 1);
  return Rec;
}

TEST(FlsuppStandIn, CopiesOnlyTheChosenFields) {
  /* Every byte of the item differs from the caller's 0xEE. */
  tPlanRec Item;
  unsigned char *pItem = (unsigned char *)&Item;
  for (size_t i = 0; i < sizeof(Item); i++) pItem[i] = (unsigned char)(i % 200 + 1);
  SetPlan({Item, Item});
  /* The bytes PlanGetItem puts into a record of 0xEE for item iIndex. */
  auto Copied = [&](int32_t iIndex) {
    tPlanRec Rec;
    memset(&Rec, 0xEE, sizeof(Rec));
    PlanGetItem(&Rec, iIndex);
    std::vector<int> a;
    const unsigned char *p = (const unsigned char *)&Rec;
    for (size_t i = 0; i < sizeof(Rec); i++) {
      if (p[i] == pItem[i]) {
        a.push_back((int)i);
      } else {
        EXPECT_EQ(0xEE, p[i]) << "byte " << i << " of item " << iIndex;
      }
    }
    return a;
  };
  /* Each bit alone copies one field: a run of bytes that starts where the
  ** previous bit's ends, the runs covering the record in order. */
  std::vector<std::pair<int, int>> aRun;  /* each bit's first byte and size */
  int nEnd = 0;
  for (int iBit = 0; iBit < FLSUPP_FIELD_COUNT; iBit++) {
    const uint32_t aMask[] = {1u << iBit};
    FlsuppSetFields(aMask, 1);
    std::vector<int> a = Copied(0);
    ASSERT_FALSE(a.empty()) << "bit " << iBit;
    EXPECT_EQ(nEnd, a.front()) << "bit " << iBit;
    EXPECT_EQ((size_t)(a.back() - a.front() + 1), a.size()) << "bit " << iBit;
    aRun.push_back({a.front(), (int)a.size()});
    nEnd = a.back() + 1;
    /* Items past the masks are copied whole. */
    EXPECT_EQ(sizeof(tPlanRec), Copied(1).size()) << "bit " << iBit;
  }
  EXPECT_EQ((int)sizeof(tPlanRec), nEnd);
  const struct {
    uint32_t iBit;   /* the field's bit */
    int nOffset;     /* where the field lies */
    int nSize;       /* its bytes */
  } aNamed[] = {
      {FLSUPP_FIELD_NAVTYPE, offsetof(tPlanRec, navtype), 4},
      {FLSUPP_FIELD_LAT, offsetof(tPlanRec, lat), 8},
      {FLSUPP_FIELD_LON, offsetof(tPlanRec, lon), 8},
      {FLSUPP_FIELD_ALT, offsetof(tPlanRec, alt), 8},
      {FLSUPP_FIELD_FREQ, offsetof(tPlanRec, freq), 8},
      {FLSUPP_FIELD_ID, offsetof(tPlanRec, Id), PLAN_ID_WIDTH},
      {FLSUPP_FIELD_NAME, offsetof(tPlanRec, Name), PLAN_NAME_WIDTH},
  };
  for (const auto &c : aNamed) {
    int iBit = __builtin_ctz(c.iBit);
    EXPECT_EQ(std::make_pair(c.nOffset, c.nSize), aRun[(size_t)iBit]) << "bit " << iBit;
  }
  /* No field, every field, and masks switched off again. */
  const uint32_t aNone[] = {0}, aAll[] = {FLSUPP_FIELDS_ALL};
  FlsuppSetFields(aNone, 1);
  EXPECT_TRUE(Copied(0).empty());
  FlsuppSetFields(aAll, 1);
  EXPECT_EQ(sizeof(tPlanRec), Copied(0).size());
  FlsuppSetFields(aNone, 1);
  FlsuppSetFields(nullptr, 0);
  EXPECT_EQ(sizeof(tPlanRec), Copied(0).size());
  /* A new plan is copied whole. */
  FlsuppSetFields(aNone, 1);
  SetPlan({Item});
  EXPECT_EQ(sizeof(tPlanRec), Copied(0).size());

  /* Text byte counts cut the Id and Name short, of the fields the masks copy
  ** alone; a count outside the field copies it whole, and so do items
  ** past the counts and every item of a new plan. */
  SetPlan({Item, Item});
  const int nId = offsetof(tPlanRec, Id), nName = offsetof(tPlanRec, Name);
  auto Run = [](int nFirst, int nSize) {
    std::vector<int> a;
    for (int i = nFirst; i < nFirst + nSize; i++) a.push_back(i);
    return a;
  };
  const tFlsuppTextBytes aText[] = {{3, 30}};
  FlsuppSetTextBytes(aText, 1);
  /* Every byte but the Id's last three and the Name's last one. */
  const int nAfterName = nName + PLAN_NAME_WIDTH;
  std::vector<int> aWant = Run(0, nId + 3);
  for (int i : Run(nName, 30)) aWant.push_back(i);
  for (int i : Run(nAfterName, (int)sizeof(tPlanRec) - nAfterName)) aWant.push_back(i);
  EXPECT_EQ(aWant, Copied(0)) << "no masks";
  EXPECT_EQ(sizeof(tPlanRec), Copied(1).size()) << "past the counts";
  const uint32_t aId[] = {FLSUPP_FIELD_ID}, aNav[] = {FLSUPP_FIELD_NAVTYPE};
  FlsuppSetFields(aId, 1);
  EXPECT_EQ(Run(nId, 3), Copied(0)) << "the Id's mask";
  FlsuppSetFields(aNav, 1);
  EXPECT_EQ(Run(0, 4), Copied(0)) << "the navtype's mask";
  FlsuppSetFields(nullptr, 0);
  const tFlsuppTextBytes aOutside[] = {{-1, PLAN_NAME_WIDTH + 1}};
  FlsuppSetTextBytes(aOutside, 1);
  EXPECT_EQ(sizeof(tPlanRec), Copied(0).size()) << "counts outside the fields";
  FlsuppSetTextBytes(aText, 1);
  SetPlan({Item});
  EXPECT_EQ(sizeof(tPlanRec), Copied(0).size()) << "a new plan";
  FlsuppSetTextBytes(nullptr, 0);
}

TEST(FlsuppStandIn, GivesTheScriptedCountsThenThePlans) {
  SetPlan(std::vector<tPlanRec>(3, MakeRec(ID_VOR, "V", "", 0, 0, 0)));
  const int32_t aCount[] = {7, 0, INT32_MIN};
  FlsuppSetCounts(aCount, 3);
  EXPECT_EQ(7, PlanGetCount());
  EXPECT_EQ(0, PlanGetCount());
  EXPECT_EQ(INT32_MIN, PlanGetCount());
  EXPECT_EQ(3, PlanGetCount());
  EXPECT_EQ(3, PlanGetCount());
  /* A new plan, or an empty script, ends a script. */
  FlsuppSetCounts(aCount, 3);
  SetPlan(std::vector<tPlanRec>(2, MakeRec(ID_VOR, "V", "", 0, 0, 0)));
  EXPECT_EQ(2, PlanGetCount());
  FlsuppSetCounts(aCount, 3);
  FlsuppSetCounts(nullptr, 0);
  EXPECT_EQ(2, PlanGetCount());
}

/* Bytes of stack FillStack covers: more than ExportPlan's frames, output
** buffer and records included. */
const size_t kStackFill = 64 * 1024;

/* Fills kStackFill bytes of stack below its caller with cByte, through
** volatile stores in a function of its own, so that no compiler drops
** them: whatever the export's frames then leave unwritten holds cByte. */
__attribute__((noinline)) void FillStack(unsigned char cByte) {
  volatile unsigned char aStack[kStackFill];
  for (size_t i = 0; i < kStackFill; i++) aStack[i] = cByte;
  __asm__ __volatile__("" : : "r"(aStack) : "memory");
}

/* Writes the current plan to zPath with the writer alone, the stack filled
** with cByte once the file is open, right before ProcessFlightPlan, so
** that no call of the file layer writes over the pattern first; returns 1
** when the file was written and closed. */
int WriteOnFilledStack(const std::string &zPath, unsigned char cByte) {
  return WriteLinesWith(zPath, [cByte](tPlanOut *OutFile) {
    FillStack(cByte);
    ProcessFlightPlan(OutFile);
  });
}

TEST(PlanSource, FieldsTheHostLeavesAloneAreZeroAndEmpty) {
  /* Items the host serves with navtype alone, or nothing at all, hold
  ** distinctive values in the stand-in ("LEAK", an IFR altitude), and the
  ** stack is filled with 'G' bytes (as reals 2.4e35, an IFR altitude and
  ** saturated degrees) before each export, through ExportPlan and through
  ** the writer alone: neither, nor the item before, may show in a line.
  ** (Under ASan's fake stacks the module's frames lie elsewhere, and the
  ** item before is what shows.) */
  const uint32_t kNav = FLSUPP_FIELD_NAVTYPE;
  const std::string zZero = kZeroPlace;
  const tPlanRec Dept = FilledRec('G', ID_AIRPORT, "DEPT", "DEPARTURE NAME", 12.5,
                                  -45.25, 4321.0);
  const struct {
    const char *zWhat;               /* the case */
    std::vector<tPlanRec> aPlan;     /* what the stand-in holds */
    std::vector<uint32_t> aMask;     /* the fields it hands over */
    std::vector<std::string> aWant;  /* the lines, the closing one but */
  } aCase[] = {
      {"item 0 whole, then navtype alone, then nothing",
       {Dept, FilledRec('L', ID_VOR, "LEAK1", "LEAKED NAME", 33.0, 44.0, 30000.0),
        FilledRec('L', ID_NDB, "LEAK2", "LEAKED NAME", 35.0, 46.0, 31000.0)},
       {FLSUPP_FIELDS_ALL, kNav, 0},
       {"[flightplan]", "title=DEPT to ", "description=DEPT, ", "type=VFR",
        "routetype=2", "cruising_altitude=4321",
        "departure_id=DEPT, N12* 30.00', W45* 15.00', +004321.00",
        "departure_name=DEPARTURE NAME", "destination_id=, " + zZero,
        "destination_name=", "alternate_name=",
        "waypoint.0=DEPT, A, N12* 30.00', W45* 15.00', +004321.00,",
        "waypoint.1=, V, " + zZero + ",", ";waypoint.1=, U, " + zZero + ","}},
      {"every item navtype alone or nothing",
       {FilledRec('L', ID_NDB, "LEAK0", "LEAKED NAME", 31.0, 42.0, 29000.0),
        FilledRec('L', ID_VOR, "LEAK1", "LEAKED NAME", 33.0, 44.0, 30000.0),
        FilledRec('L', ID_AIRPORT, "LEAK2", "LEAKED NAME", 35.0, 46.0, 31000.0)},
       {kNav, 0, kNav},
       {"[flightplan]", "title= to ", "description=, ", "type=VFR", "routetype=2",
        "cruising_altitude=0", "departure_id=, " + zZero, "departure_name=",
        "destination_id=, " + zZero, "destination_name=", "alternate_name=",
        "waypoint.0=, N, " + zZero + ",", ";waypoint.0=, U, " + zZero + ",",
        "waypoint.1=, A, " + zZero + ","}},
  };
  for (const auto &c : aCase) {
    std::vector<std::string> aWant = c.aWant;
    aWant.push_back(EXPECTED_CLOSING_LINE);
    SetPlan(c.aPlan);
    FlsuppSetFields(c.aMask.data(), (int32_t)c.aMask.size());
    std::string zPath = TestPath("fields_left_alone.pln");
    FillStack('G');
    ASSERT_EQ(1, ExportPlan(zPath.c_str())) << c.zWhat;
    EXPECT_EQ(aWant, SplitLines(ReadText(zPath))) << c.zWhat << ", through ExportPlan";
    ASSERT_EQ(1, WriteOnFilledStack(zPath, 'G')) << c.zWhat;
    EXPECT_EQ(aWant, SplitLines(ReadText(zPath))) << c.zWhat << ", through the writer";
  }
  FlsuppSetFields(nullptr, 0);
}

TEST(PlanSource, TextsTheHostCutShortEndWhereItsBytesEnd) {
  /* Items 0, 2 and 4 (departure, a waypoint, destination) of each case
  ** have only their first nId bytes of Id and nName of Name written, no
  ** NUL after them; the stand-in's items hold more text and no NUL there,
  ** which would show were those bytes copied. Items 1 and 3 fill all six
  ** bytes of their Id, no NUL, so the record the module reuses for the
  ** next waypoint holds a sixth byte, and the stack is filled with 'G'
  ** bytes before each export: the line must hold the partial bytes alone,
  ** ended by the zeros of the module's clear. (Under ASan's fake stacks
  ** the 'G's do not reach the module's records; the items before still
  ** do.) */
  const char *const kPlace[] = {
      EXPECTED_WHOLE_PLACE(10, 20, "+001000.00"), EXPECTED_WHOLE_PLACE(11, 21, "+003000.00"),
      EXPECTED_WHOLE_PLACE(12, 22, "+002000.00"), EXPECTED_WHOLE_PLACE(13, 23, "+004000.00"),
      EXPECTED_WHOLE_PLACE(14, 24, "+000500.00")};
  /* Six Id bytes and 31 Name bytes each, no NUL in either. */
  std::vector<tPlanRec> aPlan = {
      FilledRec('L', ID_AIRPORT, "", "", 10.0, 20.0, 1000.0),
      FilledRec('L', ID_VOR, "", "", 11.0, 21.0, 3000.0),
      FilledRec('L', ID_NDB, "", "", 12.0, 22.0, 2000.0),
      FilledRec('L', ID_VOR, "", "", 13.0, 23.0, 4000.0),
      FilledRec('L', ID_AIRPORT, "", "", 14.0, 24.0, 500.0)};
  const char *const kPlanId[] = {"LEAVEQ", "ABCDEF", "MIDWYQ", "GHIJKL", "ARRIVQ"};
  const char *const kPlanName[] = {
      "THE NAME OF THE LEAVING AIRPORT", "THE NAME OF THE FIRST VOR ABEAM",
      "THE NAME OF THE NDB HALFWAY TO.", "THE NAME OF THE SECOND VOR ON I",
      "THE NAME OF THE ARRIVAL AIRPORT"};
  for (size_t i = 0; i < aPlan.size(); i++) {
    ASSERT_EQ(sizeof(aPlan[i].Id), strlen(kPlanId[i]));
    ASSERT_EQ(sizeof(aPlan[i].Name), strlen(kPlanName[i]));
    memcpy(aPlan[i].Id, kPlanId[i], sizeof(aPlan[i].Id));
    memcpy(aPlan[i].Name, kPlanName[i], sizeof(aPlan[i].Name));
  }
  const struct {
    int32_t nId;          /* bytes of Id written of items 0, 2 and 4 */
    int32_t nName;        /* bytes of Name written of items 0 and 4 */
    const char *zDeptId;  /* the Ids and Names the lines must hold */
    const char *zMidId;
    const char *zDestId;
    const char *zDeptName;
    const char *zDestName;
  } aCase[] = {
      {1, 1, "L", "M", "A", "T", "T"},
      {2, 8, "LE", "MI", "AR", "THE NAME", "THE NAME"},
      {3, 15, "LEA", "MID", "ARR", "THE NAME OF THE", "THE NAME OF THE"},
      {4, 23, "LEAV", "MIDW", "ARRI", "THE NAME OF THE LEAVING",
       "THE NAME OF THE ARRIVAL"},
      {5, 30, "LEAVE", "MIDWY", "ARRIV", "THE NAME OF THE LEAVING AIRPOR",
       "THE NAME OF THE ARRIVAL AIRPOR"},
  };
  for (const auto &c : aCase) {
    const std::string zWhat = "Ids of " + std::to_string(c.nId) + " bytes, Names of " +
                              std::to_string(c.nName);
    SetPlan(aPlan);
    /* Items 1 and 3 whole (a count past their fields), Name of item 2 whole. */
    const tFlsuppTextBytes aText[] = {
        {c.nId, c.nName}, {-1, -1}, {c.nId, -1}, {-1, -1}, {c.nId, c.nName}};
    FlsuppSetTextBytes(aText, 5);

    /* The stand-in writes those bytes alone: into a record of 0xEE bytes,
    ** the rest of each field stays 0xEE. */
    const std::string zFill6(6, '\xEE');
    const std::string zFill31(31, '\xEE');
    const char *const kWritten[][2] = {
        {c.zDeptId, c.zDeptName}, {"ABCDEF", kPlanName[1]},
        {c.zMidId, kPlanName[2]}, {"GHIJKL", kPlanName[3]},
        {c.zDestId, c.zDestName}};
    for (int32_t i = 0; i < 5; i++) {
      tPlanRec Rec;
      memset(&Rec, 0xEE, sizeof(Rec));
      ASSERT_EQ(1, PlanGetItem(&Rec, i));
      const std::string zId = kWritten[i][0], zName = kWritten[i][1];
      EXPECT_EQ(zId + zFill6.substr(zId.size()), std::string(Rec.Id, sizeof(Rec.Id)))
          << zWhat << ": the Id the stand-in writes of item " << i;
      EXPECT_EQ(zName + zFill31.substr(zName.size()),
                std::string(Rec.Name, sizeof(Rec.Name)))
          << zWhat << ": the Name the stand-in writes of item " << i;
    }

    const std::string zDept = c.zDeptId, zDest = c.zDestId;
    const std::vector<std::string> aWant = {
        "[flightplan]",
        "title=" + zDept + " to " + zDest,
        "description=" + zDept + ", " + zDest,
        "type=VFR",
        "routetype=2",
        "cruising_altitude=4000",
        "departure_id=" + zDept + ", " + kPlace[0],
        std::string("departure_name=") + c.zDeptName,
        "destination_id=" + zDest + ", " + kPlace[4],
        std::string("destination_name=") + c.zDestName,
        "alternate_name=",
        "waypoint.0=" + zDept + ", A, " + kPlace[0] + ",",
        std::string("waypoint.1=ABCDEF, V, ") + kPlace[1] + ",",
        std::string("waypoint.2=") + c.zMidId + ", N, " + kPlace[2] + ",",
        std::string("waypoint.3=GHIJKL, V, ") + kPlace[3] + ",",
        "waypoint.4=" + zDest + ", A, " + kPlace[4] + ",",
        EXPECTED_CLOSING_LINE};
    std::string zPath = TestPath("texts_in_part.pln");
    FillStack('G');
    ASSERT_EQ(1, ExportPlan(zPath.c_str())) << zWhat;
    EXPECT_EQ(aWant, SplitLines(ReadText(zPath))) << zWhat << ", through ExportPlan";
    ASSERT_EQ(1, WriteOnFilledStack(zPath, 'G')) << zWhat;
    EXPECT_EQ(aWant, SplitLines(ReadText(zPath))) << zWhat << ", through the writer";
  }
  FlsuppSetTextBytes(nullptr, 0);
}

/* The calls of one export as {isItem, index} pairs. */
typedef std::vector<std::pair<int, int>> tCalls;

TEST(PlanSource, CountsThatChangeAskNoIndexBelowZero) {
  /* The plan of three items and, past it, the zeros the stand-in gives
  ** for items 3 and 4; zLetter NULL for an item written commented out. */
  const struct {
    const char *zId;      /* its Id */
    const char *zLetter;  /* its type letters */
    const char *zPlace;   /* its position and altitude fields */
    int iAlt;             /* its altitude */
  } aItem[] = {
      {"P0", "A", EXPECTED_WHOLE_PLACE(10, 20, "+001000.00"), 1000},
      {"P1", "V", EXPECTED_WHOLE_PLACE(11, 21, "+003000.00"), 3000},
      {"P2", "A", EXPECTED_WHOLE_PLACE(12, 22, "+002000.00"), 2000},
      {"", nullptr, kZeroPlace, 0},
      {"", nullptr, kZeroPlace, 0},
  };
  const int32_t nPlan = 3;
  const std::vector<tPlanRec> aPlan = {
      MakeRec(ID_AIRPORT, "P0", "", 10.0, 20.0, 1000.0),
      MakeRec(ID_VOR, "P1", "", 11.0, 21.0, 3000.0),
      MakeRec(ID_AIRPORT, "P2", "", 12.0, 22.0, 2000.0)};
  /* The second and third counts: gone, below zero, the lowest, one item,
  ** the plan's, and more than the plan holds. */
  const int32_t aCount[] = {0, -1, INT32_MIN, 1, nPlan, nPlan + 2};
  const int kMaxCalls = 64;
  for (int32_t nSecond : aCount) {
    for (int32_t nThird : aCount) {
      const std::string zWhat = "counts " + std::to_string(nPlan) + ", " +
                                std::to_string(nSecond) + ", " + std::to_string(nThird);
      SetPlan(aPlan);
      const int32_t aScript[] = {nPlan, nSecond, nThird};
      FlsuppSetCounts(aScript, 3);
      std::string zPath = TestPath("changing_counts.pln");
      tCalls aGot;
      {
        tCallTrace<kMaxCalls> Trace;
        EXPECT_EQ(1, ExportPlan(zPath.c_str())) << zWhat;
        ASSERT_LE(Trace.Count(), kMaxCalls) << zWhat;
        for (int32_t i = 0; i < Trace.Count(); i++) {
          aGot.push_back({Trace.aCall[i].isItem, Trace.aCall[i].index});
        }
      }
      for (const auto &Call : aGot) EXPECT_LE(0, Call.second) << zWhat;

      /* The order include/plan_source.h gives, each step taking its
      ** count: the destination is item 0 for a second count of 1 or
      ** less. */
      const int32_t iDest = nSecond > 1 ? nSecond - 1 : 0;
      tCalls aWant = {{0, 0}, {0, 0}, {1, 0}, {1, iDest}};
      for (int32_t i = 0; i < nSecond; i++) aWant.push_back({1, i});
      aWant.push_back({0, 0});
      for (int32_t i = 0; i < nThird; i++) aWant.push_back({1, i});
      EXPECT_EQ(aWant, aGot) << zWhat << " ({isItem, index} for each call)";

      /* A whole file of the items asked: the highest altitude of those
      ** the second count covers, a waypoint line for each the third does. */
      int iCruise = 0;
      for (int32_t i = 0; i < nSecond; i++) {
        if (aItem[i].iAlt > iCruise) iCruise = aItem[i].iAlt;
      }
      const std::string zDeptId = aItem[0].zId, zDestId = aItem[iDest].zId;
      std::vector<std::string> aLine = {
          "[flightplan]",
          "title=" + zDeptId + " to " + zDestId,
          "description=" + zDeptId + ", " + zDestId,
          "type=VFR",
          "routetype=2",
          "cruising_altitude=" + std::to_string(iCruise),
          RefEndLine("departure", zDeptId, aItem[0].zPlace),
          "departure_name=",
          RefEndLine("destination", zDestId, aItem[iDest].zPlace),
          "destination_name=",
          "alternate_name="};
      int iIgnore = 0;
      for (int32_t i = 0; i < nThird; i++) {
        const char *zLetter = aItem[i].zLetter;
        if (!zLetter) iIgnore++;
        aLine.push_back(RefWaypointLine(zLetter ? "" : ";", i - iIgnore, aItem[i].zId,
                                        zLetter ? zLetter : "U", aItem[i].zPlace));
      }
      aLine.push_back(EXPECTED_CLOSING_LINE);
      EXPECT_EQ(aLine, SplitLines(ReadText(zPath))) << zWhat;
    }
  }
}

}  // namespace
