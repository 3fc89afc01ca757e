/*
** test_fuzz_cases.cpp - the fuzzer's checks, run by the test suite.
**
** Every seed of the fuzz corpus goes through RunFuzzInput here, so the
** edge cases (NaN, infinities, 1e300, denormals, extreme kinds, texts with
** no NUL) are checked by every build, the sanitized ones included, without
** libFuzzer. Inputs the fuzzer ever reports are added to the regression
** table below. The checks themselves are shown to reject faulty files.
*/
#include <gtest/gtest.h>

#include "fuzz_check.h"
#include "test_util.h"

namespace {

TEST(FuzzSeeds, EverySeedPassesEveryCheck) {
  std::vector<tFuzzSeed> aSeed = FuzzSeeds();
  ASSERT_FALSE(aSeed.empty());
  for (const tFuzzSeed &Seed : aSeed) {
    EXPECT_EQ("", RunFuzzInput(Seed.aData.data(), Seed.aData.size(), BRIVANTO_TEST_WORKDIR))
        << Seed.zName;
  }
}

TEST(FuzzSeeds, DecodeCountsAndPadsRecords) {
  std::vector<tPlanRec> aPlan = WorkedExample();
  std::vector<uint8_t> aData = EncodeFuzzInput(9, aPlan);
  aData.resize(aData.size() - 10);  /* the last record cut short */
  tFuzzPlan Plan;
  DecodeFuzzInput(aData.data(), aData.size(), &Plan);
  EXPECT_EQ(9, Plan.nCount);
  ASSERT_EQ(9u, Plan.aRec.size());
  EXPECT_EQ(0, memcmp(&aPlan[2], &Plan.aRec[2], sizeof(tPlanRec)));
  EXPECT_EQ(0, memcmp(&aPlan[3], &Plan.aRec[3], sizeof(tPlanRec) - 10));
  tPlanRec Zero;
  memset(&Zero, 0, sizeof(Zero));
  EXPECT_EQ(0, memcmp(&Zero, &Plan.aRec[8], sizeof(tPlanRec)));

  DecodeFuzzInput(EncodeFuzzInput(INT32_MAX, aPlan).data(), 4, &Plan);
  EXPECT_EQ((size_t)FUZZ_MAX_ITEMS, Plan.aRec.size());
  DecodeFuzzInput(EncodeFuzzInput(-7, aPlan).data(), 4 + sizeof(tPlanRec), &Plan);
  EXPECT_EQ(-7, Plan.nCount);
  EXPECT_TRUE(Plan.aRec.empty());
}

/* Returns z with its first zFrom replaced by zTo, or "" if zFrom is absent
** (which no check accepts). */
std::string Replace(const std::string &z, const std::string &zFrom, const std::string &zTo) {
  size_t i = z.find(zFrom);
  if (i == std::string::npos) return "";
  return z.substr(0, i) + zTo + z.substr(i + zFrom.size());
}

TEST(FuzzChecks, RejectAFaultyPlanFile) {
  std::vector<tPlanRec> aPlan = WorkedExample();
  const std::string zGood = ReadText(DataPath("worked_example.pln"));
  ASSERT_EQ("", CheckPlanFile(aPlan.data(), 4, zGood));
  const std::string zLast = "waypoint.2=KPDX, A, N45* 35.25', W122* 36.00', +000030.00,\n";
  const struct {
    const char *zWhat;
    std::string zFile;
  } aCase[] = {
      {"a waypoint line missing", Replace(zGood, zLast, "")},
      {"a waypoint line too many", Replace(zGood, zLast, zLast + zLast)},
      {"a wrong type letter", Replace(zGood, "SEA, V,", "SEA, A,")},
      {"an item of another kind not commented out", Replace(zGood, ";waypoint.1=XX1", "waypoint.1=XX1")},
      {"a gap in the numbering", Replace(zGood, "waypoint.2=KPDX", "waypoint.3=KPDX")},
      {"a wrong hemisphere", Replace(zGood, "N45* 35.25', W122* 36.00', +000030.00\n", "S45* 35.25', W122* 36.00', +000030.00\n")},
      {"minutes off by two hundredths", Replace(zGood, "N47* 26.10'", "N47* 26.12'")},
      {"minutes with a third decimal", Replace(zGood, "N47* 26.10'", "N47* 26.100'")},
      {"degrees carried", Replace(zGood, "N46* 30.00'", "N47* 30.00'")},
      {"a wrong altitude", Replace(zGood, "+012000.00,", "+012001.00,")},
      {"an altitude not zero-filled", Replace(zGood, "+000429.00\n", "+429.00\n")},
      {"the wrong flight type", Replace(zGood, "type=VFR", "type=IFR")},
      {"the wrong cruising altitude", Replace(zGood, "cruising_altitude=12000", "cruising_altitude=11500")},
      {"a name too long for its line", Replace(zGood, "PORTLAND INTL", std::string(400, 'P'))},
      {"a name read past its field", Replace(zGood, "=PORTLAND INTL\n", "=PORTLAND INTLX\n")},
      {"the closing line missing", zGood.substr(0, zGood.rfind(";created"))},
      {"bytes after the closing line", zGood + "x"},
      {"no line end at the end", zGood.substr(0, zGood.size() - 1)},
      {"CR LF line ends", Replace(zGood, "[flightplan]\n", "[flightplan]\r\n")},
  };
  for (const auto &c : aCase) {
    ASSERT_FALSE(c.zFile.empty()) << "the fault was not planted: " << c.zWhat;
    EXPECT_NE("", CheckPlanFile(aPlan.data(), 4, c.zFile)) << c.zWhat;
  }
}

TEST(FuzzChecks, RejectAFaultyDump) {
  tPlanRec Rec = MakeRec(ID_AIRPORT, "KSEA", "SEATTLE-TACOMA INTL", 47.5, -122.25, 1e300);
  Rec.reserved[0] = -42;
  std::string zPath = TestPath("fuzz_dump.txt");
  FILE *out = fopen(zPath.c_str(), "w");
  ASSERT_NE(nullptr, out);
  DebugPlanRecord(out, &Rec);
  fclose(out);
  const std::string zGood = ReadText(zPath);
  ASSERT_EQ("", CheckPlanDump(&Rec, zGood));
  const std::string aBad[] = {
      Replace(zGood, "Id=KSEA\n", "Id=KSEAX\n"),
      Replace(zGood, "lat=47.500000\n", "lat=47.500001\n"),
      Replace(zGood, "reserved=-42\n", ""),
      Replace(zGood, "long=", "lon="),
      zGood + "**********\n",
  };
  for (const std::string &z : aBad) {
    ASSERT_FALSE(z.empty()) << "a fault was not planted";
    EXPECT_NE("", CheckPlanDump(&Rec, z)) << z;
  }
}

TEST(FuzzChecks, ReportAFailedExport) {
  std::vector<uint8_t> aData = EncodeFuzzInput(4, WorkedExample());
  std::string zMissing = TestPath("no_such_dir");
  std::string zWhy = RunFuzzInput(aData.data(), aData.size(), zMissing.c_str());
  EXPECT_NE(std::string::npos, zWhy.find("ExportPlan returned 0, want 1")) << zWhy;
}

}  // namespace
