/*
** test_fuzz_cases.cpp - the fuzzer's checks, run by the test suite.
**
** Every seed of the fuzz corpus and, in the same test, every input in
** fuzz/regressions/ (the inputs the fuzzer has reported, each kept with its
** fix) goes through RunFuzzInput here, so the edge cases (NaN, infinities,
** 1e300, denormals, extreme kinds, texts with no NUL) are checked by every
** build, the sanitized ones included, without libFuzzer. As in the fuzzer,
** ExportPlan runs with floating-point exceptions unmasked; each input runs
** in a child process, so a trap fails that input alone and is named. The
** checks themselves are shown to reject faulty files.
*/
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "fuzz_check.h"
#include "test_util.h"

namespace {

/* Runs RunFuzzInput on aData in a child process; returns its answer ("" if
** every check held), or what ended the child otherwise: a signal (SIGFPE
** for a floating-point exception the module trapped on) or an exit. */
std::string RunApart(const std::vector<uint8_t> &aData) {
  int aPipe[2];
  if (pipe(aPipe) != 0) return "<cannot make a pipe>";
  fflush(NULL);
  pid_t iPid = fork();
  if (iPid < 0) {
    close(aPipe[0]);
    close(aPipe[1]);
    return "<cannot fork>";
  }
  if (iPid == 0) {
    close(aPipe[0]);
    std::string z = RunFuzzInput(aData.data(), aData.size(), BRIVANTO_TEST_WORKDIR);
    RemoveFuzzScratch(BRIVANTO_TEST_WORKDIR);
    size_t iAt = 0;
    while (iAt < z.size()) {
      ssize_t n = write(aPipe[1], z.data() + iAt, z.size() - iAt);
      if (n <= 0) _exit(3);
      iAt += (size_t)n;
    }
    _exit(0);
  }
  close(aPipe[1]);
  std::string zGot;
  char sBuf[4096];
  ssize_t n;
  while ((n = read(aPipe[0], sBuf, sizeof(sBuf))) > 0) zGot.append(sBuf, (size_t)n);
  close(aPipe[0]);
  int iStatus = 0;
  if (waitpid(iPid, &iStatus, 0) != iPid) return "<lost the child>";
  if (WIFSIGNALED(iStatus)) {
    int iSig = WTERMSIG(iStatus);
    /* The child's scratch files stay behind when it is killed. */
    char sPath[4096];
    snprintf(sPath, sizeof(sPath), "%s/brivanto-fuzz-%ld.pln", BRIVANTO_TEST_WORKDIR, (long)iPid);
    remove(sPath);
    return "killed by signal " + std::to_string(iSig) + " (" + strsignal(iSig) + ")" +
           (iSig == SIGFPE ? ": the module trapped on an unmasked floating-point exception"
            : iSig == SIGABRT ? ": a sanitizer's report or an abort message above says why"
                              : "");
  }
  if (!WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0) {
    /* A sanitizer that catches a signal (ThreadSanitizer's FPE) exits. */
    return "the check ended with exit status " + std::to_string(WEXITSTATUS(iStatus)) +
           ": a sanitizer's report above says why";
  }
  return zGot;
}

/* Returns the inputs the fuzzer has reported, kept in fuzz/regressions/
** one file each (its README aside), by name, and puts each file's name in
** azName; fails the test if the folder cannot be read. */
std::vector<std::vector<uint8_t>> ReportedInputs(std::vector<std::string> *azName) {
  std::vector<std::vector<uint8_t>> aData;
  DIR *pDir = opendir(BRIVANTO_FUZZ_REGRESSIONS);
  EXPECT_NE(nullptr, pDir) << "no folder " << BRIVANTO_FUZZ_REGRESSIONS;
  if (!pDir) return aData;
  while (struct dirent *pEnt = readdir(pDir)) {
    std::string zName = pEnt->d_name;
    if (zName[0] != '.' && zName != "README.txt") azName->push_back(zName);
  }
  closedir(pDir);
  std::sort(azName->begin(), azName->end());
  for (const std::string &zName : *azName) {
    std::string zData = ReadBytes(std::string(BRIVANTO_FUZZ_REGRESSIONS) + "/" + zName);
    aData.push_back(std::vector<uint8_t>(zData.begin(), zData.end()));
  }
  return aData;
}

/* The seeds and, with them, every input the fuzzer has reported (none
** yet: fuzz/regressions/ holds its README only). */
TEST(FuzzSeeds, EverySeedAndReportedInputPassesEveryCheck) {
  std::vector<tFuzzSeed> aSeed = FuzzSeeds();
  ASSERT_FALSE(aSeed.empty());
  for (const tFuzzSeed &Seed : aSeed) EXPECT_EQ("", RunApart(Seed.aData)) << Seed.zName;
  std::vector<std::string> azName;
  std::vector<std::vector<uint8_t>> aReported = ReportedInputs(&azName);
  for (size_t i = 0; i < aReported.size(); i++) {
    EXPECT_EQ("", RunApart(aReported[i])) << "fuzz/regressions/" << azName[i];
  }
}

TEST(FuzzSeeds, TheHighestAltitudeSitsOnBothSidesOfTheIfrEdge) {
  /* Among the seeds, plans whose highest altitude is exactly 18000.0 and
  ** exactly 17999.99. */
  int isAt = 0, isBelow = 0;
  for (const tFuzzSeed &Seed : FuzzSeeds()) {
    tFuzzPlan Plan;
    DecodeFuzzInput(Seed.aData.data(), Seed.aData.size(), &Plan);
    double dMax = 0.0;
    for (const tPlanRec &Rec : Plan.aRec) dMax = Rec.alt > dMax ? Rec.alt : dMax;
    isAt |= dMax == 18000.0;
    isBelow |= dMax == 17999.99;
  }
  EXPECT_TRUE(isAt);
  EXPECT_TRUE(isBelow);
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
      {"minutes off by one hundredth", Replace(zGood, "N47* 26.10'", "N47* 26.09'")},
      {"minutes with a leading zero", Replace(zGood, "N47* 26.10'", "N47* 026.10'")},
      {"minutes with a decimal comma", Replace(zGood, "N47* 26.10'", "N47* 26,10'")},
      {"minutes with a sign", Replace(zGood, "N47* 26.10'", "N47* +26.10'")},
      {"degrees with a leading zero", Replace(zGood, "N47* 26.10'", "N047* 26.10'")},
      {"an altitude zero-filled too far", Replace(zGood, "+000429.00\n", "+0000429.00\n")},
      {"an altitude with a decimal comma", Replace(zGood, "+000429.00\n", "+000429,00\n")},
      {"a waypoint number with a leading zero", Replace(zGood, "waypoint.2=KPDX", "waypoint.02=KPDX")},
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
  Rec.freq = 0.0078125;    /* 7812.5 millionths: a tie, written "0.007812" */
  Rec.approach = -0.0;     /* "-0.000000" */
  Rec.range = 2.5e-7;      /* "0.000000", as 0.25 millionths round down */
  Rec.windVel = 4.9e-324;  /* the smallest denormal */
  std::string zPath = TestPath("fuzz_dump.txt");
  FILE *out = fopen(zPath.c_str(), "w");
  ASSERT_NE(nullptr, out);
  DebugPlanRecord(out, &Rec);
  fclose(out);
  const std::string zGood = ReadText(zPath);
  ASSERT_EQ("", CheckPlanDump(&Rec, zGood));
  ASSERT_NE(std::string::npos, zGood.find("\nfreq=0.007812\n")) << zGood;
  /* The 301 digits of 1e300 as a double, one of them changed. */
  size_t iAlt = zGood.find("\nalt=1");
  ASSERT_NE(std::string::npos, iAlt);
  std::string zAltDigit = zGood;
  zAltDigit[iAlt + 5 + 150] = zAltDigit[iAlt + 5 + 150] == '9' ? '8' : '9';
  const std::string aBad[] = {
      Replace(zGood, "Id=KSEA\n", "Id=KSEAX\n"),
      Replace(zGood, "lat=47.500000\n", "lat=47.500001\n"),
      Replace(zGood, "lat=47.500000\n", "lat=47,500000\n"),
      Replace(zGood, "lat=47.500000\n", "lat=047.500000\n"),
      Replace(zGood, "lat=47.500000\n", "lat=47.50000\n"),
      Replace(zGood, "lat=47.500000\n", "lat=+47.500000\n"),
      Replace(zGood, "long=-122.250000\n", "long=122.250000\n"),
      Replace(zGood, "freq=0.007812\n", "freq=0.007813\n"),
      Replace(zGood, "approach=-0.000000\n", "approach=0.000000\n"),
      Replace(zGood, "range=0.000000\n", "range=0.000001\n"),
      Replace(zGood, "windVel=0.000000\n", "windVel=-0.000000\n"),
      zAltDigit,
      Replace(zGood, "navtype=4\n", "navtype=04\n"),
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
