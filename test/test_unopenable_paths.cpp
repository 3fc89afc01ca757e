/*
** test_unopenable_paths.cpp - ExportPlan on paths it cannot open, on
** Linux and under Wine alike: a missing folder, a folder, a path through a
** plain file, the empty path, names and paths too long (the table is
** UnopenablePaths in file_faults.h). Each must give 0, leave no handle
** open, leave the folder around it exactly as it was, and ask the host
** for nothing after the plan's count: a failed open writes and closes
** nothing, and reads no item. The empty path
** is relative to the current folder, so the test runs in a folder of its
** own, which its snapshot covers.
*/
#include <gtest/gtest.h>

#include "file_faults.h"
#include "test_util.h"

namespace {

TEST(UnopenablePaths, GiveZeroAndLeaveTheFolderAsItWas) {
  tScratchDir Scratch("faults");
  ASSERT_NE("", Scratch.zPath) << "cannot make a scratch folder";
  std::string zRoot = Scratch.zPath;
  ASSERT_TRUE(MakeFolder(zRoot + "/folder"));
  ASSERT_TRUE(PutFile(zRoot + "/folder/inside.txt", "inside\n"));
  ASSERT_TRUE(PutFile(zRoot + "/plain.txt", "plain\n"));
  SetPlan(WorkedExample());

  std::map<std::string, std::string> aBefore = Snapshot(zRoot);
  ASSERT_EQ(3u, aBefore.size());
  tInFolder InRoot(zRoot);
  ASSERT_TRUE(InRoot.isIn) << "cannot change to " << zRoot;
  for (const tUnopenablePath &c : UnopenablePaths(zRoot)) {
    int nOpen = OpenHandleCount();
    int32_t iResult, nCall;
    tFlsuppCall aCall[1];
    {
      tCallTrace<8> Trace;
      iResult = ExportPlan(c.zPath.c_str());
      nCall = Trace.Count();
      aCall[0] = Trace.aCall[0];
    }
    EXPECT_EQ(0, iResult) << c.zWhat;
    EXPECT_EQ(nOpen, OpenHandleCount()) << c.zWhat << ": handles open";
    EXPECT_EQ(1, nCall) << c.zWhat << ": calls to the host, the count alone wanted";
    if (nCall >= 1) {
      EXPECT_EQ(0, aCall[0].isItem) << c.zWhat << ": the first call is not the count";
    }
    EXPECT_EQ(aBefore, Snapshot(zRoot)) << c.zWhat << " left the folder changed";
  }
}

}  // namespace
