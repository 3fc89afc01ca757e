/*
** test_process_state.cpp - ExportPlan in the process states a host may
** leave behind: other rounding modes, a decimal-comma locale, unmasked
** floating-point exceptions with a record full of NaN, infinities and
** huge values, and on Windows a binary _fmode. Each must give the file of
** the default state byte for byte, trap nothing, and leave the caller's
** state as it was.
*/
#include <fenv.h>
#include <float.h>
#include <locale.h>
#include <stdint.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fp_state.h"
#include "test_util.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <stdlib.h>
#endif

namespace {

/* Exports the current plan to a scratch file named zName and returns
** ExportPlan's result; the bytes are in *pBytes. */
int32_t ExportTo(const char *zName, std::string *pBytes) {
  std::string zPath = TestPath(zName);
  int32_t iResult = ExportPlan(zPath.c_str());
  *pBytes = ReadBytes(zPath);
  return iResult;
}

/* The bytes of the bundled sample's plan file as this platform writes it. */
std::string ExpectedSample() {
  std::string zText = ReadText(DataPath("worked_example.pln"));
#if defined(_WIN32)
  std::string zCrlf;
  for (char c : zText) {
    if (c == '\n') zCrlf += '\r';
    zCrlf += c;
  }
  return zCrlf;
#else
  return zText;
#endif
}

/* Items whose minutes another rounding mode would change: 40 - 40 is -0
** when rounding downward, and the others lie within an ulp of a half
** hundredth of a minute. */
std::vector<tPlanRec> RoundingPlan() {
  return {MakeRec(ID_AIRPORT, "AAA", "", 40.0, -40.0, 100.0),
          MakeRec(ID_VOR, "BBB", "", 40.176583333333333, -40.198416666666667,
                  200.0),
          MakeRec(ID_VOR, "CCC", "", -40.27975, 40.28275, 300.0),
          MakeRec(ID_AIRPORT, "DDD", "", 40.198416666666667, 40.176583333333333,
                  400.0)};
}

/* The rounding mode reaches neither the arithmetic nor the text of the
** file, and the caller's mode is still set afterwards. */
TEST(ProcessState, RoundingModeChangesNothing) {
  SetPlan(RoundingPlan());
  std::string zNearest;
  ASSERT_EQ(ExportTo("numbers_rounding_nearest.pln", &zNearest), 1);
  ASSERT_NE(zNearest.find("waypoint.0=AAA, A, " EXPECTED_WHOLE_POSITION("N", 40) ", "
                           EXPECTED_WHOLE_POSITION("W", 40) ","),
            std::string::npos) << zNearest;
  ASSERT_NE(zNearest.find("N40* 10.60', W40* 11.90'"), std::string::npos)
      << zNearest;
  std::string zSample = ExpectedSample();
  ASSERT_FALSE(zSample.empty());
  int aMode[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  for (int iMode : aMode) {
    SetPlan(RoundingPlan());
    ASSERT_EQ(fesetround(iMode), 0);
    std::string zBytes;
    int32_t iResult = ExportTo("numbers_rounding.pln", &zBytes);
    int iAfter = fegetround();
    SetPlan(WorkedExample());
    std::string zSampleBytes;
    int32_t iSampleResult = ExportTo("numbers_rounding_sample.pln",
                                     &zSampleBytes);
    fesetround(FE_TONEAREST);
    EXPECT_EQ(iResult, 1);
    EXPECT_EQ(iSampleResult, 1);
    EXPECT_EQ(iAfter, iMode);
    EXPECT_EQ(zBytes, zNearest) << "rounding mode " << iMode;
    EXPECT_EQ(zSampleBytes, zSample) << "rounding mode " << iMode;
  }
}

/* A locale whose decimal point is a comma changes neither the plan file
** nor the dump. */
TEST(ProcessState, DecimalCommaLocaleChangesNothing) {
  const char *aName[] = {"German_Germany.1252", "de_DE.UTF-8", "de_DE.utf8",
                         "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"};
  const char *zFound = NULL;
  for (const char *zName : aName) {
    if (setlocale(LC_ALL, zName) && localeconv()->decimal_point[0] == ',') {
      zFound = zName;
      break;
    }
  }
  if (!zFound) {
    setlocale(LC_ALL, "C");
    GTEST_SKIP() << "no decimal-comma locale on this machine";
  }
  SetPlan(WorkedExample());
  std::string zBytes;
  int32_t iResult = ExportTo("numbers_locale.pln", &zBytes);
  tPlanRec Rec = MakeRec(ID_AIRPORT, "KSEA", "", 47.5, -122.25, 429.0);
  std::string zPath = TestPath("numbers_locale_dump.txt");
  FILE *out = fopen(zPath.c_str(), "w");
  if (out) {
    DebugPlanRecord(out, &Rec);
    fclose(out);
  }
  setlocale(LC_ALL, "C");
  EXPECT_EQ(iResult, 1);
  EXPECT_EQ(zBytes, ExpectedSample()) << "locale " << zFound;
  std::string zDump = ReadText(zPath);
  EXPECT_NE(zDump.find("\nlat=47.500000\n"), std::string::npos);
  EXPECT_NE(zDump.find("\nlong=-122.250000\n"), std::string::npos);
}

#if defined(__i386__) || defined(__x86_64__)
/* A plan whose numbers trap wherever an exception is unmasked: the
** out-of-range plan of test_values.h (NaN of both signs, quiet and
** signalling, infinities, huge values, denormals and DBL_MIN in every
** real), between two ordinary items. */
std::vector<tPlanRec> HostilePlan() {
  std::vector<tPlanRec> aPlan = ExtremePlan();
  aPlan.insert(aPlan.begin(), MakeRec(ID_AIRPORT, "KSEA", "", 47.45, -122.3, 429.0));
  aPlan.push_back(MakeRec(ID_AIRPORT, "KPDX", "", 45.5875, -122.6, 30.5));
  return aPlan;
}

/* Returns the number the waypoint line of the last item of aPlan takes:
** one for each item before it that FS2000 knows (an unknown one's comment
** line shares the number of the item after it). */
int32_t LastWaypointNumber(const std::vector<tPlanRec> &aPlan) {
  int32_t iNumber = 0;
  for (size_t i = 0; i + 1 < aPlan.size(); i++) {
    if (ExpectedTypeLetter(aPlan[i].navtype)) iNumber++;
  }
  return iNumber;
}

/* In each hostile state (fp_state.h: the exceptions a Delphi host unmasks,
** other rounding modes and precisions, the inexact flag already raised)
** ExportPlan writes the whole file exactly as in the default state, does
** not trap, and hands the control words and flags back unchanged. */
TEST(ProcessState, UnmaskedExceptionsTrapNothingAndComeBack) {
  std::vector<tPlanRec> aPlan = HostilePlan();
  SetPlan(aPlan);
  std::string zPlain;
  ASSERT_EQ(ExportTo("numbers_fpu_plain.pln", &zPlain), 1);
  std::string zLast = "\n" + RefWaypointLineOf(aPlan.back(), LastWaypointNumber(aPlan));
  ASSERT_NE(zPlain.find(zLast), std::string::npos) << zPlain;

  for (const tFpState &State : kHostileFpStates) {
    tSavedFp Own = SaveTestFp();
    EnterFpState(State);
    tFpRegs Before = ReadFpRegs();

    std::string zPath = TestPath("numbers_fpu_hostile.pln");
    int32_t iResult = ExportPlan(zPath.c_str());

    tFpRegs After = ReadFpRegs();
    RestoreTestFp(&Own);

    EXPECT_EQ(iResult, 1) << State.zWhat;
    ExpectFpStateTook(State, Before, "the hostile plan");
    ExpectFpStateBack(State, Before, After, "the hostile plan");
    EXPECT_EQ(ReadBytes(zPath), zPlain) << State.zWhat;
  }
}
#endif

#if defined(_WIN32)
/* A host that set the runtime's default file mode to binary still gets
** CR LF line ends, though a plain "w" open of its own gets LF. */
TEST(ProcessState, BinaryFmodeKeepsCrLf) {
  SetPlan(WorkedExample());
  int *pMode = __p__fmode();
  int iOld = *pMode;
  *pMode = _O_BINARY;
  std::string zProbe = TestPath("numbers_fmode_probe.txt");
  FILE *out = fopen(zProbe.c_str(), "w");
  if (out) {
    fputs("a\n", out);
    fclose(out);
  }
  std::string zBytes;
  int32_t iResult = ExportTo("numbers_fmode.pln", &zBytes);
  *pMode = iOld;
  ASSERT_EQ(ReadBytes(zProbe), "a\n") << "_fmode did not reach fopen";
  EXPECT_EQ(iResult, 1);
  EXPECT_EQ(zBytes, ExpectedSample());
}
#endif

}  // namespace
