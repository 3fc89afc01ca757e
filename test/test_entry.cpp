/*
** test_entry.cpp - the module's entry points: the description record,
** the load notification, ExportPlan's results (a failed write, of any
** size, is 0), the floating-point state it hands back on every way out,
** and the calls it makes.
*/
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "file_faults.h"
#include "fp_state.h"
#include "plan_sizes.h"
#include "test_util.h"

#if defined(_WIN32)
#  include <windows.h>

/* The DLL's entry (brivanto.cpp), linked into this program. */
extern "C" BOOL WINAPI DllMain(HINSTANCE hDLLInst, DWORD fdwReason,
                               LPVOID lpvReserved);
#endif

namespace {

TEST(ModuleSpec, WritesItsTextsAndNoOtherByte) {
  unsigned char aBuf[sizeof(tModspec) + 16];
  memset(aBuf, 0xA5, sizeof(aBuf));
  ModuleSpec((tModspec *)aBuf);

  const unsigned char aLimits[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0, memcmp(aBuf + 0, aLimits, 4));
  EXPECT_EQ(0, memcmp(aBuf + 4, EXPECTED_DESC, sizeof(EXPECTED_DESC)));  /* with its NUL */
  EXPECT_EQ(0, memcmp(aBuf + 34, EXPECTED_FILTER, sizeof(EXPECTED_FILTER)));
  const char aFname[16] = EXPECTED_FNAME;  /* NUL-filled to its width */
  EXPECT_EQ(0, memcmp(aBuf + 66, aFname, sizeof(aFname)));
  /* Untouched: the rest of Desc, the rest of Filter, and past the record. */
  for (size_t i = 4 + sizeof(EXPECTED_DESC); i < 34; i++) EXPECT_EQ(0xA5, aBuf[i]) << "Desc byte " << i - 4;
  for (size_t i = 34 + sizeof(EXPECTED_FILTER); i < 66; i++) EXPECT_EQ(0xA5, aBuf[i]) << "Filter byte " << i - 34;
  for (size_t i = sizeof(tModspec); i < sizeof(aBuf); i++) EXPECT_EQ(0xA5, aBuf[i]) << i;
}

/* LibMain returns 1 for the four reasons the loader sends and for any
** other; on Windows the DLL's entry, DllMain, which the loader calls
** itself (the DLL has no C runtime start-up), hands each reason to
** LibMain and returns TRUE. */
TEST(LibMain, ReturnsOneForEveryReason) {
  for (uint32_t iReason : {0u, 1u, 2u, 3u, 7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(1, LibMain(nullptr, iReason, nullptr)) << iReason;
#if defined(_WIN32)
    EXPECT_EQ(TRUE, DllMain(GetModuleHandleA(nullptr), iReason, nullptr)) << iReason;
#endif
  }
}

/* Writes zText to the file zPath, replacing it. */
void WriteFile(const std::string &zPath, const char *zText) {
  FILE *out = fopen(zPath.c_str(), "wb");
  ASSERT_NE(nullptr, out) << zPath;
  fputs(zText, out);
  fclose(out);
}

TEST(ExportPlan, ReplacesAnExistingFileWhole) {
  std::string zPath = TestPath("replace.pln");
  std::string zLong(20000, 'x');
  WriteFile(zPath, zLong.c_str());
  SetPlan(WorkedExample());
  EXPECT_EQ(1, ExportPlan(zPath.c_str()));
  EXPECT_EQ(ReadText(DataPath("worked_example.pln")), ReadText(zPath));
}

TEST(ExportPlan, RefusesANullPathWithoutAskingTheHost) {
  SetPlan(WorkedExample());
  tCallTrace<8> Trace;
  EXPECT_EQ(0, ExportPlan(nullptr));
  EXPECT_EQ(0, Trace.Count());
}

TEST(ExportPlan, RefusesAnEmptyPlanAndLeavesTheFileAlone) {
  std::string zOld = TestPath("empty_old.pln");
  std::string zNew = TestPath("empty_new.pln");
  remove(zNew.c_str());
  for (int32_t nCount : {0, -1, INT32_MIN}) {
    WriteFile(zOld, "earlier content\n");
    FlsuppSetPlan(nullptr, nCount);
    EXPECT_EQ(0, ExportPlan(zOld.c_str())) << nCount;
    EXPECT_EQ("earlier content\n", ReadText(zOld)) << nCount;
    EXPECT_EQ(0, ExportPlan(zNew.c_str())) << nCount;
    EXPECT_FALSE(PathExists(zNew)) << nCount;
  }
}

TEST(ExportPlan, ReturnsZeroWhenTheDiskIsFull) {
  /* Every size: a write that fails in the middle of a buffer, at its edge,
  ** or only when the rest is written out at the end, is a failed export,
  ** and the file is closed all the same. */
  std::string zWhyNot;
  std::string zFull = FullDevicePath(&zWhyNot);
  if (zFull.empty()) GTEST_SKIP() << zWhyNot;
  for (const tSizeCase &c : PlanSizeCases()) {
    SetPlan(c.aPlan);
    int nOpen = OpenHandleCount();
    EXPECT_EQ(0, ExportPlan(zFull.c_str())) << zFull << ", " << c.zWhat << ", " << c.nBytes << " bytes";
    EXPECT_EQ(nOpen, OpenHandleCount()) << zFull << ", " << c.zWhat << ": handles open";
  }
}

#if defined(__i386__) || defined(__x86_64__)
TEST(ExportPlan, HandsBackTheCallersFloatingPointStateOnEveryPath) {
  /* Whatever way ExportPlan returns, and in whichever hostile state it was
  ** called, the caller's control words and flags come back as it left
  ** them: a lost restore would leave a Delphi host with every exception
  ** masked and its flags gone. */
  std::string zWhyNot;
  std::string zFull = FullDevicePath(&zWhyNot);
  std::string zMissing = TestPath("no_such_dir/fp_state.pln");
  std::string zGood = TestPath("fp_state.pln");
  const struct {
    const char *zPath;            /* nullptr for a null path */
    std::vector<tPlanRec> aPlan;  /* the plan the host serves */
    int32_t iWant;                /* ExportPlan's result */
    const char *zWhat;            /* the way out, for messages */
  } aCase[] = {
      {nullptr, WorkedExample(), 0, "a null path"},
      {zGood.c_str(), {}, 0, "an empty plan"},
      {zMissing.c_str(), WorkedExample(), 0, "a file that cannot be opened"},
      {zFull.c_str(), WorkedExample(), 0, "a failed write"},
      {zGood.c_str(), WorkedExample(), 1, "a written file"},
  };
  for (const auto &c : aCase) {
    if (c.zPath && !*c.zPath) continue;  /* no device to fail the write */
    for (const tFpState &State : kHostileFpStates) {
      SetPlan(c.aPlan);
      tSavedFp Own = SaveTestFp();
      EnterFpState(State);
      tFpRegs Before = ReadFpRegs();
      int32_t iResult = ExportPlan(c.zPath);
      tFpRegs After = ReadFpRegs();
      /* The test's own state back before anything else runs. */
      RestoreTestFp(&Own);
      EXPECT_EQ(c.iWant, iResult) << c.zWhat << ", " << State.zWhat;
      ExpectFpStateTook(State, Before, c.zWhat);
      ExpectFpStateBack(State, Before, After, c.zWhat);
    }
  }
  if (zFull.empty()) GTEST_SKIP() << "the failed write was not tried: " << zWhyNot;
}
#endif

/* Returns a plan of nItem items, each told apart by its Id. */
std::vector<tPlanRec> NumberedPlan(int nItem) {
  std::vector<tPlanRec> aPlan;
  for (int i = 0; i < nItem; i++) {
    std::string zId = "P" + std::to_string(i);
    aPlan.push_back(MakeRec(i == 0 || i == nItem - 1 ? ID_AIRPORT : ID_VOR,
                            zId.c_str(), "", 47.0 - i * 0.01, -122.0, 1000.0 + i));
  }
  return aPlan;
}

/* The calls of one export, in the order include/plan_source.h gives: the
** count before the file is opened; the writer's count, the departure
** (item 0) and the destination (the last item, item 0 again in a plan of
** one); every item for the cruising altitude; the count and every item
** again for the waypoint lines. */
TEST(ExportPlan, AsksTheHostInTheDocumentedOrder) {
  const int kMaxCalls = 64;
  for (int n : {1, 2, 3, 4, 20}) {
    SetPlan(NumberedPlan(n));
    tCallTrace<kMaxCalls> Trace;
    const tFlsuppCall *aCall = Trace.aCall;
    ASSERT_EQ(1, ExportPlan(TestPath("order.pln").c_str())) << n << " items";
    int32_t nCall = Trace.Count();

    std::vector<std::pair<int, int>> aWant = {{0, 0}, {0, 0}, {1, 0}, {1, n - 1}};
    for (int i = 0; i < n; i++) aWant.push_back({1, i});
    aWant.push_back({0, 0});
    for (int i = 0; i < n; i++) aWant.push_back({1, i});
    ASSERT_LE(aWant.size(), (size_t)kMaxCalls);
    std::vector<std::pair<int, int>> aGot;
    for (int32_t i = 0; i < nCall && i < kMaxCalls; i++) {
      aGot.push_back({aCall[i].isItem, aCall[i].index});
    }
    EXPECT_EQ((int32_t)aWant.size(), nCall) << n << " items";
    EXPECT_EQ(aWant, aGot) << n << " items ({isItem, index} for each call)";
  }
}

}  // namespace
