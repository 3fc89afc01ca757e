/*
** test_loader.cpp - the module as the host reaches it: loaded by path, its
** operations found by name and called through function pointers.
*/
#include <gtest/gtest.h>

#include "module_loader.h"
#include "test_util.h"

namespace {

TEST(LoadedModule, ExportsItsOperationsAndWritesTheExample) {
  tModule Mod;
  char zErr[512];
  ASSERT_EQ(1, LoadModule(BRIVANTO_MODULE_PATH, &Mod, zErr, sizeof(zErr))) << zErr;

  tModspec ModSpec;
  memset(&ModSpec, 0, sizeof(ModSpec));
  Mod.xModuleSpec(&ModSpec);
  EXPECT_EQ(-1, ModSpec.Limits);
  EXPECT_STREQ(EXPECTED_DESC, ModSpec.Desc);
  EXPECT_STREQ(EXPECTED_FILTER, ModSpec.Filter);
  EXPECT_STREQ(EXPECTED_FNAME, ModSpec.Fname);

  /* The module reads the plan from the same flsupp the test fills. */
  SetPlan(WorkedExample());
  std::string zPath = TestPath("loaded.pln");
  EXPECT_EQ(1, Mod.xExportPlan(zPath.c_str()));
  EXPECT_EQ(ReadText(DataPath("worked_example.pln")), ReadText(zPath));
  EXPECT_EQ(0, Mod.xExportPlan(TestPath("no_such_dir/x.pln").c_str()));
  UnloadModule(&Mod);

  /* A second load after the unload works the same. */
  ASSERT_EQ(1, LoadModule(BRIVANTO_MODULE_PATH, &Mod, zErr, sizeof(zErr))) << zErr;
  EXPECT_EQ(1, Mod.xExportPlan(zPath.c_str()));
  UnloadModule(&Mod);
}

TEST(LoadedModule, ReportsAMissingModule) {
  tModule Mod;
  char zErr[512] = "";
  EXPECT_EQ(0, LoadModule(TestPath("no_such_module.so").c_str(), &Mod, zErr, sizeof(zErr)));
  EXPECT_NE(0u, strlen(zErr));
  EXPECT_EQ(nullptr, Mod.hLib);
}

}  // namespace
