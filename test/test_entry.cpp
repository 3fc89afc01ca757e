/*
** test_entry.cpp - the module's entry points: the description record,
** the load notification, ExportPlan's results and the calls it makes.
*/
#include <gtest/gtest.h>

#include <sys/stat.h>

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
  EXPECT_EQ(0, memcmp(aBuf + 4, "Tolvane v0.32b6", 16));  /* with its NUL */
  EXPECT_EQ(0, memcmp(aBuf + 34, "fs2000 plan File *.pln|*.pln", 29));
  EXPECT_EQ(0, memcmp(aBuf + 66, "brivanto.pln\0\0\0\0", 16));
  /* Untouched: the rest of Desc, the rest of Filter, and past the record. */
  for (size_t i = 4 + 16; i < 34; i++) EXPECT_EQ(0xA5, aBuf[i]) << "Desc byte " << i - 4;
  for (size_t i = 34 + 29; i < 66; i++) EXPECT_EQ(0xA5, aBuf[i]) << "Filter byte " << i - 34;
  for (size_t i = sizeof(tModspec); i < sizeof(aBuf); i++) EXPECT_EQ(0xA5, aBuf[i]) << i;
}

/* LibMain returns 1 for the four reasons the loader sends and for any
** other; on Windows the DLL's entry, DllMain, which the toolchain's
** startup code calls, hands each reason to LibMain and returns TRUE. */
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

TEST(ExportPlan, ReturnsZeroWhenTheFileCannotBeOpened) {
  SetPlan(WorkedExample());
  std::string zMissing = TestPath("no_such_dir/out.pln");
  EXPECT_EQ(0, ExportPlan(zMissing.c_str()));
  EXPECT_FALSE(PathExists(zMissing));
  EXPECT_EQ(0, ExportPlan(BRIVANTO_TEST_WORKDIR));  /* a directory */
  EXPECT_EQ(0, ExportPlan(""));
}

TEST(ExportPlan, RefusesANullPathWithoutAskingTheHost) {
  SetPlan(WorkedExample());
  tFlsuppCall aCall[8];
  FlsuppTrace(aCall, 8);
  EXPECT_EQ(0, ExportPlan(nullptr));
  EXPECT_EQ(0, FlsuppTraceCount());
  FlsuppTrace(nullptr, 0);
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

#if !defined(_WIN32)
TEST(ExportPlan, ReturnsZeroWhenTheDiskIsFull) {
  SetPlan(WorkedExample());
  if (!PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(0, ExportPlan("/dev/full"));
  /* A plan many times the stream's buffer: writes fail while the writer
  ** runs on, not only at the close. */
  std::vector<tPlanRec> aLarge;
  for (int i = 0; i < 5000; i++) aLarge.push_back(MakeRec(7, "XX1", "", 46.5, -122.5, 1e300));
  SetPlan(aLarge);
  EXPECT_EQ(0, ExportPlan("/dev/full"));
}
#endif

TEST(ExportPlan, AsksTheHostInTheDocumentedOrder) {
  const int n = 4;
  SetPlan(WorkedExample());
  tFlsuppCall aCall[64];
  FlsuppTrace(aCall, 64);
  ASSERT_EQ(1, ExportPlan(TestPath("order.pln").c_str()));
  int32_t nCall = FlsuppTraceCount();
  FlsuppTrace(nullptr, 0);

  /* The count before the file is opened, then the writer's own calls. */
  std::vector<std::pair<int, int>> aWant = {{0, 0}, {0, 0}, {1, 0}, {1, n - 1}};
  for (int i = 0; i < n; i++) aWant.push_back({1, i});
  aWant.push_back({0, 0});
  for (int i = 0; i < n; i++) aWant.push_back({1, i});
  std::vector<std::pair<int, int>> aGot;
  for (int32_t i = 0; i < nCall && i < 64; i++) aGot.push_back({aCall[i].isItem, aCall[i].index});
  EXPECT_EQ(aWant, aGot);
}

TEST(ExportPlan, OneItemPlanFetchesItemZeroForBothEnds) {
  SetPlan({MakeRec(ID_AIRPORT, "KSEA", "", 47.45, -122.3, 429.0)});
  tFlsuppCall aCall[16];
  FlsuppTrace(aCall, 16);
  ASSERT_EQ(1, ExportPlan(TestPath("order1.pln").c_str()));
  ASSERT_EQ(7, FlsuppTraceCount());
  FlsuppTrace(nullptr, 0);
  const int aIsItem[7] = {0, 0, 1, 1, 1, 0, 1};
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(aIsItem[i], aCall[i].isItem) << i;
    EXPECT_EQ(0, aCall[i].index) << i;
  }
}

}  // namespace
