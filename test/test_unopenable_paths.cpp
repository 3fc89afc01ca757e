/*
** test_unopenable_paths.cpp - ExportPlan on paths it cannot open, on
** Linux and under Wine alike: a missing folder, a folder, a path through a
** plain file, the empty path, names and paths too long (the table is
** UnopenablePaths in file_faults.h). Each must give 0, leave no handle
** open, and leave the folder around it exactly as it was. The empty path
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
    EXPECT_EQ(0, ExportPlan(c.zPath.c_str())) << c.zWhat;
    EXPECT_EQ(nOpen, OpenHandleCount()) << c.zWhat << ": handles open";
    EXPECT_EQ(aBefore, Snapshot(zRoot)) << c.zWhat << " left the folder changed";
  }
}

}  // namespace
