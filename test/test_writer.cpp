/*
** test_writer.cpp - the plan file writer: position and altitude text, the
** VFR/IFR choice, type letters, waypoint numbering and the whole file.
** Position texts are checked against the bound the file format promises
** (POSITION_TEXT_BOUND, reference_lines.h), never against the module's
** own buffer size; lines the tests compute are reference_lines.h's. Every
** number the writers put in a line is checked against printf at each edge
** of their digit counts (kNumberEdge), through ExportPlan on every
** platform; so are the minutes' hundredths without the division
** (SixtyFoldHundredths) at every tie, its window's edges and the ends of
** the short way; the positions taken from their bits (BitsHundredths) at
** the ends of that way's range and its window, against the chain of
** doubles; TruncToInt32 at the edges of its powers of two; the type
** letter of every kind from -1 to 26 and at the ends of the 32-bit range;
** and PutPosition and PutMinutes cut at every room. The tables of texts
** here are literal: with the whole-degree positions of expected_texts.h
** and reference_lines.h, they are what a change of a field's text edits.
*/
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <stdint.h>

#include "module_x87.h"
#include "test_util.h"

namespace {

struct PositionCase {
  double dValue;       /* decimal degrees */
  int isLat;           /* latitude or longitude */
  const char *zText;   /* expected position text */
};

/* Position texts of positions whose degrees fit in 32 bits: the same on
** every platform, and on Linux the text glibc's "%s%d* %0.2f'" writes in
** the C locale, so the table cannot drift from it. */
TEST(DeciToMin, WritesHemisphereDegreesAndMinutes) {
  const PositionCase aCase[] = {
      {47.45, 1, "N47* 27.00'"},     {-122.3, 0, "W122* 18.00'"},
      {-0.5, 1, "S0* 30.00'"},       {151.25, 0, "E151* 15.00'"},
      {0.0, 1, "N0* 0.00'"},         {0.0, 0, "E0* 0.00'"},
      {45.5875, 1, "N45* 35.25'"},   {-122.31, 0, "W122* 18.60'"},
      {47.435, 1, "N47* 26.10'"},    {-90.0, 1, "S90* 0.00'"},
      {180.0, 0, "E180* 0.00'"},     {-45.0, 0, "W45* 0.00'"},
      {0.1, 1, "N0* 6.00'"},         {-0.0, 1, "N0* 0.00'"},
      {-0.0, 0, "E0* 0.00'"},        {4.9e-324, 1, "N0* 0.00'"},
      /* The least values either side of 0, and 0, each way: the letter
      ** and the sign bit follow "below 0". */
      {-4.9e-324, 1, "S0* 0.00'"},   {-4.9e-324, 0, "W0* 0.00'"},
      {4.9e-324, 0, "E0* 0.00'"},
      /* Degrees at the edges of the computed lengths below 1000 (9, 10,
      ** 99, 100, 999) and the first past them (1000), each way. */
      {9.5, 0, "E9* 30.00'"},        {-10.5, 1, "S10* 30.00'"},
      {99.25, 0, "E99* 15.00'"},     {-100.25, 0, "W100* 15.00'"},
      {999.75, 0, "E999* 45.00'"},   {-1000.75, 0, "W1000* 45.00'"},
      /* Minutes that round up to 60 are not carried into the degrees. */
      {47.99999, 1, "N47* 60.00'"},
      /* 0.125 / 60 degrees: the minutes come out just below the tie. */
      {10.0 + 0.125 / 60.0, 1, "N10* 0.12'"},
      /* 27/32 and 29/32 of a degree: minutes of exactly 50.625 and 54.375,
      ** ties that round to the even hundredth. */
      {45.84375, 1, "N45* 50.62'"},  {-45.90625, 0, "W45* 54.38'"},
      /* Near both ends of the 32-bit range of degrees. */
      {2147483646.5, 0, "E2147483646* 30.00'"},
      {-2147483646.75, 0, "W2147483646* 45.00'"},
  };
  for (const PositionCase &c : aCase) {
    char sText[POSITION_TEXT_BOUND];
    DeciToMin(c.dValue, c.isLat, sText);
    EXPECT_STREQ(c.zText, sText) << c.dValue << " isLat=" << c.isLat;
#if !defined(_WIN32)
    char sPrintf[POSITION_TEXT_BOUND];
    PrintfPosition(c.dValue, c.isLat, sPrintf);
    EXPECT_STREQ(c.zText, sPrintf) << "the table row disagrees with glibc";
#endif
  }
}

/* Exports a one-item plan at dLat, dLon through ExportPlan, which sets the
** module's floating-point state itself, and puts the two position texts
** of its waypoint line in *pzLat and *pzLon; returns 0 if the export or
** the line is not as it must be. */
int ExportedPositions(double dLat, double dLon, std::string *pzLat, std::string *pzLon) {
  SetPlan({MakeRec(ID_VOR, "P", "", dLat, dLon, 0.0)});
  std::string zPath = TestPath("exported_positions.pln");
  if (ExportPlan(zPath.c_str()) != 1) return 0;
  std::vector<std::string> a = LinesStarting(ReadText(zPath), "waypoint.0=P, V, ");
  if (a.size() != 1) return 0;
  /* "waypoint.0=P, V, <lat>, <lon>, +000000.00,": no position text holds
  ** ", ". */
  std::string z = a[0].substr(TEXT_LEN("waypoint.0=P, V, "));
  size_t iLatEnd = z.find(", ");
  size_t iLonEnd = iLatEnd == std::string::npos ? iLatEnd : z.find(", ", iLatEnd + 2);
  if (iLonEnd == std::string::npos || z.substr(iLonEnd) != ", +000000.00,") return 0;
  *pzLat = z.substr(0, iLatEnd);
  *pzLon = z.substr(iLatEnd + 2, iLonEnd - iLatEnd - 2);
  return 1;
}

/* Degrees past the 32-bit range saturate (NaN counts as 0), and however
** long the minutes grow, the text keeps to the bound the file format
** promises, 127 characters and the NUL, and writes no byte past it; long
** texts are cut to exactly that many, as snprintf cuts them. On Linux
** every text is the one "%s%d* %0.2f'" writes in the C locale. Each row is
** written by DeciToMin called here and by ExportPlan, whose waypoint line
** must hold the same texts: only ExportPlan sets the module's
** floating-point state. */
TEST(DeciToMin, OutOfRangeTextIsBoundedAndAsPrintf) {
  const struct {
    double dValue;       /* decimal degrees */
    const char *zText;   /* longitude text; for a latitude N and S instead */
    int isCut;           /* 1: zText is the start of a 127-character text */
  } aCase[] = {
      {1e300, "E2147483647* 6000000000000001028796677600562", 1},
      {-1e300, "W2147483647* 6000000000000001028796677600562", 1},
      {1e304, "E2147483647* 5999999999999999635521315033218", 1},
      {DBL_MAX, "E2147483647* inf'", 0},
      {-DBL_MAX, "W2147483647* inf'", 0},
      {kInf, "E2147483647* inf'", 0},
      {-kInf, "W2147483647* inf'", 0},
      {kQuietNaN, "E0* nan'", 0},
      {kNegQuietNaN, "E0* -nan'", 0},
      {2147483648.0, "E2147483647* 60.00'", 0},
      {-2147483649.0, "W2147483647* 120.00'", 0},
      {4294967296.5, "E2147483647* 128849018970.00'", 0},
      {1e10, "E2147483647* 471150981180.00'", 0},
      {1e18, "E2147483647* 59999999871150981120.00'", 0},
      /* From 2^53 + 2^31 degrees on, the difference with the saturated
      ** degrees is no longer a double, and the x87 at 64-bit precision
      ** keeps it whole where 53 bits (SSE's, printf's, the module's under
      ** ExportPlan) round it: each of these comes out otherwise at 64
      ** bits. 9007203549708288 is 2^53 + 2^32. */
      {1e16, "E2147483647* 599999871150981120.00'", 0},
      {-1.2345678901234568e16, "W2147483647* 740740605225055232.00'", 0},
      {9007203549708288.0, "E2147483647* 540432084133478400.00'", 0},
      {1.2005e19, "E2147483647* 720299999871150850048.00'", 0},
  };
  for (const auto &c : aCase) {
    std::string azExported[2];  /* ExportPlan's longitude and latitude */
    ASSERT_TRUE(ExportedPositions(c.dValue, c.dValue, &azExported[1], &azExported[0]))
        << c.dValue;
    for (int isLat = 0; isLat <= 1; isLat++) {
      std::string zWant = c.zText;
      if (isLat) zWant[0] = zWant[0] == 'E' ? 'N' : 'S';
      unsigned char aBuf[POSITION_TEXT_BOUND + 64];
      memset(aBuf, 0x5A, sizeof(aBuf));
      {
        tModuleX87 InModuleState;
        DeciToMin(c.dValue, isLat, (char *)aBuf);
      }
      for (size_t i = POSITION_TEXT_BOUND; i < sizeof(aBuf); i++) {
        ASSERT_EQ(0x5A, aBuf[i]) << "wrote past the buffer for " << c.dValue;
      }
      std::string zText((char *)aBuf, strnlen((char *)aBuf, POSITION_TEXT_BOUND));
      ASSERT_LT(zText.size(), (size_t)POSITION_TEXT_BOUND) << "no NUL for " << c.dValue;
      const struct {
        const char *zBy;           /* who wrote it */
        const std::string *pzGot;  /* the text */
      } aText[] = {{"DeciToMin", &zText}, {"ExportPlan", &azExported[isLat]}};
      for (const auto &t : aText) {
        if (c.isCut) {
          EXPECT_EQ((size_t)POSITION_TEXT_BOUND - 1, t.pzGot->size()) << t.zBy << ": " << *t.pzGot;
          EXPECT_EQ(0u, t.pzGot->find(zWant)) << t.zBy << ": " << *t.pzGot;
        } else {
          EXPECT_EQ(zWant, *t.pzGot) << t.zBy << ": " << c.dValue;
        }
      }
#if !defined(_WIN32)
      char sPrintf[POSITION_TEXT_BOUND];
      PrintfPosition(c.dValue, isLat, sPrintf);
      EXPECT_EQ(std::string(sPrintf), zText) << c.dValue;
#endif
    }
  }
}

/* Exports aPlan through ExportPlan into the test file zName and expects
** its waypoint lines to be azWant, line by line. */
void ExpectWaypointLines(const std::vector<tPlanRec> &aPlan,
                         const std::vector<std::string> &azWant, const char *zName) {
  SetPlan(aPlan);
  std::string zPath = TestPath(zName);
  ASSERT_EQ(1, ExportPlan(zPath.c_str()));
  std::vector<std::string> aLine = LinesStarting(ReadText(zPath), "waypoint.");
  ASSERT_EQ(azWant.size(), aLine.size());
  for (size_t i = 0; i < azWant.size(); i++) EXPECT_EQ(azWant[i], aLine[i]);
}

/* Returns a latitude of iDeg whole degrees whose minutes, by the position
** text's own steps in double precision (PrintfPosition's, in the module's
** x87 state on 32-bit x86), are exactly dMinutes; NaN when none is found.
** The steps are undone one by one, each over the 129 doubles nearest its
** quotient: the division by 100, the product with 60, the product with
** 100; the latitude found is then checked by the steps themselves. */
double LatitudeWithMinutes(int32_t iDeg, double dMinutes) {
  tModuleX87 InModuleState;
  const int64_t kNear = 64;
  for (int64_t i = -kNear; i <= kNear; i++) {
    volatile double dSixtyFold = StepDouble(100.0 * dMinutes, i);
    if (dSixtyFold / 100.0 != dMinutes) continue;
    for (int64_t j = -kNear; j <= kNear; j++) {
      volatile double dHundredFold = StepDouble(dSixtyFold / 60.0, j);
      if (60.0 * dHundredFold != dSixtyFold) continue;
      for (int64_t k = -kNear; k <= kNear; k++) {
        volatile double dLat = iDeg + StepDouble(dHundredFold / 100.0, k);
        volatile double dStep = 100.0 * (dLat - PrintfDegrees(dLat));
        dStep = 60.0 * dStep;
        dStep = dStep / 100.0;
        if (PrintfDegrees(dLat) == iDeg && dStep == dMinutes) return dLat;
      }
    }
  }
  return kQuietNaN;
}

/* Minutes at the edges of the short way reach the file through ExportPlan
** as they come out of the module's functions (test_numbers.cpp's
** MinutesHundredths table): latitudes chosen so that their minutes are
** exactly the smallest double of the binades of shift 64, 62 and 60 (and
** two inside that of 64: the double above its smallest, and the minutes
** of 47.000005 degrees), the largest a latitude gives of those of shift
** 64, 63 and 61 (the two doubles above it come from none), the ties
** 0.125, 0.375 and 50.625 (also past 47 degrees) and the doubles beside
** them, and the double below 60. Each latitude's minutes are checked to
** be that double, and its text is the reference's (RefPositionOf,
** reference_lines.h: the exact "%0.2f" of the minutes) on every platform;
** on Linux glibc's too. */
TEST(DeciToMin, MinutesAtTheShortWaysEdgesThroughExportPlan) {
  const struct {
    int32_t iDeg;    /* whole degrees */
    uint64_t iBits;  /* the minutes' bits */
  } aCase[] = {
      {0, UINT64_C(0x3F30000000000000)},  /* 2^-12: shift 64 */
      {0, UINT64_C(0x3F30000000000001)},
      {47, UINT64_C(0x3F33A92A30700000)}, /* 47.000005 */
      {0, UINT64_C(0x3F3FFFFFFFFFFFFD)},  /* below 2^-11 */
      {0, UINT64_C(0x3F4FFFFFFFFFFFFD)},  /* below 2^-10: shift 63 */
      {0, UINT64_C(0x3F50000000000000)},  /* 2^-10: shift 62 */
      {0, UINT64_C(0x3F6FFFFFFFFFFFFD)},  /* below 2^-8: shift 61 */
      {0, UINT64_C(0x3F70000000000000)},  /* 2^-8: shift 60 */
      {0, UINT64_C(0x3FBFFFFFFFFFFFFD)},  /* below 0.125 */
      {0, UINT64_C(0x3FC0000000000000)},  /* 0.125 */
      {0, UINT64_C(0x3FC0000000000001)},
      {0, UINT64_C(0x3FD7FFFFFFFFFFFF)},  /* below 0.375 */
      {0, UINT64_C(0x3FD8000000000000)},  /* 0.375 */
      {0, UINT64_C(0x3FD8000000000001)},
      {0, UINT64_C(0x40494FFFFFFFFFFF)},  /* below 50.625 */
      {0, UINT64_C(0x4049500000000000)},  /* 50.625 */
      {47, UINT64_C(0x4049500000000000)},
      {0, UINT64_C(0x4049500000000001)},
      {0, UINT64_C(0x404DFFFFFFFFFFFF)},  /* below 60 */
  };
  std::vector<tPlanRec> aPlan;
  std::vector<std::string> azWant;
  for (const auto &c : aCase) {
    double dMinutes = FromBits(c.iBits);
    double dLat = LatitudeWithMinutes(c.iDeg, dMinutes);
    ASSERT_FALSE(dLat != dLat) << "no latitude of " << c.iDeg
                               << " degrees has the minutes " << std::hexfloat << dMinutes;
    std::string zLat = RefPositionOf('N', c.iDeg, dMinutes);
    aPlan.push_back(MakeRec(ID_VOR, "M", "", dLat, 0.0, 0.0));
    azWant.push_back(RefWaypointLine("", (int32_t)azWant.size(), "M", "V",
                                     RefPlace(zLat, RefPositionText(0.0, 0),
                                              RefAltitudeField(0))));
#if !defined(_WIN32)
    char sPrintf[POSITION_TEXT_BOUND];
    PrintfPosition(dLat, 1, sPrintf);
    EXPECT_EQ(zLat, sPrintf) << "the oracle disagrees with glibc";
#endif
  }
  ExpectWaypointLines(aPlan, azWant, "minutes_edges.pln");
}

/* Returns what the position's last step and MinutesHundredths give for the
** sixty-fold minutes dSixtyFold: the hundredths of the double nearest
** dSixtyFold / 100 (divided in the module's x87 state), -1 for minutes not
** from +0 up to below 64, by the tests' own exact arithmetic
** (ExactHundredths, test_oracles.h). */
int64_t DividedHundredths(double dSixtyFold) {
  tModuleX87 InModuleState;
  volatile double dMinutes = dSixtyFold / 100.0;
  double dRead = dMinutes;
  uint64_t iBits;
  memcpy(&iBits, &dRead, sizeof(iBits));
  if (iBits >= UINT64_C(0x4050000000000000)) return -1;
  return ExactHundredths(dRead);
}

/* SixtyFoldHundredths gives the hundredths of the division it leaves out
** but near a tie, at every edge of its way: about every half-whole number
** from 0.5 to 6399.5 (every tie of the minutes' hundredths), the tie
** itself, the doubles either side of it, those either side of the window's
** edges 2^-40 below and above it (inside the window the division
** decides, outside the bits alone; for the ties from 4096 on the window's
** edges are the tie's neighbours), and the tie's whole numbers and their
** neighbours; the doubles either side of 6400 (the end of the short way),
** of 2^-11 (the first shift of 64), of 2^12 (where the ulp becomes
** 2^-40), +0, -0, denormals, infinities and NaNs; and a million random
** doubles below 6400. Each is compared with the division rounded to a
** double and its exact hundredths. */
TEST(SixtyFoldHundredths, EveryTieWindowAndEdgeAsTheDivision) {
  std::vector<double> a;
  const double dNear = ldexp(1.0, -40);
  for (int32_t j = 0; j < 6400; j++) {
    double dTie = j + 0.5;
    for (double dAt : {dTie, dTie - dNear, dTie + dNear, (double)j, (double)(j + 1)}) {
      for (int64_t iStep = -2; iStep <= 2; iStep++) a.push_back(StepDouble(dAt, iStep));
    }
  }
  for (double dEdge : {6400.0, ldexp(1.0, -11), 4096.0, 1.0, 0.5, 6399.5}) {
    for (int64_t iStep = -3; iStep <= 3; iStep++) a.push_back(StepDouble(dEdge, iStep));
  }
  for (double dOdd : {0.0, -0.0, 4.9e-324, -4.9e-324, DBL_MIN, -1.0, -6400.0, 1e300, kInf,
                      -kInf, kQuietNaN, kNegQuietNaN, DBL_MAX}) {
    a.push_back(dOdd);
  }
  uint64_t iState = 88172645463325252u;
  for (int i = 0; i < 1000000; i++) {
    iState ^= iState << 13;
    iState ^= iState >> 7;
    iState ^= iState << 17;
    a.push_back((double)(iState >> 11) * ldexp(6400.0, -53));
  }
  for (double dSixtyFold : a) {
    ASSERT_EQ(DividedHundredths(dSixtyFold), SixtyFoldHundredths(dSixtyFold))
        << std::hexfloat << dSixtyFold;
  }
}

/* TruncToInt32 reads the whole part from the bits: the table holds the
** edges of its powers of two, 1 (the first whole one), 2^30 (a shift of
** 0) and 2^31 (where it saturates), with the doubles either side and both
** signs, the zeros, denormals, infinities and NaNs of either sign; then a
** million random bit patterns and a million random values within 2^32 go
** against PrintfDegrees, the plain comparisons and cast. */
TEST(TruncToInt32, TruncatesTowardZeroAndSaturates) {
  const double dBelowOne = StepDouble(1.0, -1);
  const double dBelow2p30 = StepDouble(1073741824.0, -1);
  const double dBelow2p31 = StepDouble(2147483648.0, -1);
  const struct {
    double d;
    int32_t i;
  } aCase[] = {
      {0.0, 0},           {-0.7, 0},           {12.9, 12},
      {-12.9, -12},       {2147483646.9, 2147483646},
      {2147483647.0, INT32_MAX},               {2147483647.5, INT32_MAX},
      {1e300, INT32_MAX}, {kInf, INT32_MAX},   {-2147483648.0, INT32_MIN},
      {-2147483648.9, INT32_MIN},              {-1e300, INT32_MIN},
      {-kInf, INT32_MIN}, {kQuietNaN, 0},
      {-0.0, 0},          {kMinDenormal, 0},   {-kMaxDenormal, 0},
      {dBelowOne, 0},     {-dBelowOne, 0},     {1.0, 1},
      {-1.0, -1},         {StepDouble(1.0, 1), 1},
      {dBelow2p30, 1073741823},                {-dBelow2p30, -1073741823},
      {1073741824.0, 1073741824},              {-1073741824.0, -1073741824},
      {StepDouble(1073741824.0, 1), 1073741824},
      {dBelow2p31, INT32_MAX},                 {-dBelow2p31, -INT32_MAX},
      {2147483648.0, INT32_MAX},               {DBL_MAX, INT32_MAX},
      {-DBL_MAX, INT32_MIN},                   {kNegQuietNaN, 0},
      {kSignalNaN, 0},    {kNegSignalNaN, 0},
      {FromBits(UINT64_C(0x7FFFFFFFFFFFFFFF)), 0},
  };
  for (const auto &c : aCase) EXPECT_EQ(c.i, TruncToInt32(c.d)) << std::hexfloat << c.d;
  uint64_t iState = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 2000000; i++) {
    iState ^= iState << 13;
    iState ^= iState >> 7;
    iState ^= iState << 17;
    double d = i % 2 ? FromBits(iState) : ldexp((double)(int64_t)iState, -31);
    ASSERT_EQ(PrintfDegrees(d), TruncToInt32(d)) << std::hexfloat << d;
  }
}

/* Returns the position text of dValue (a latitude if isLat is nonzero) by
** the chain of doubles, each step rounded to a double in the module's x87
** state, and the exact "%0.2f" of the minutes: the reference's
** (RefPositionText, reference_lines.h), for magnitudes below 2^31. */
std::string ChainPositionText(double dValue, int isLat) {
  tModuleX87 InModuleState;
  return RefPositionText(dValue, isLat);
}

/* Positions from 2^-11 up to below 2^21 degrees take their text from their
** bits (BitsHundredths), but where the low word w of 6000 times the
** fraction's first 32 bits lies from 2^31 - 6001 to 2^31 + 1. Every edge
** of that way is a row, each compared with the chain of doubles
** (ChainPositionText) through DeciToMin, on Linux with glibc too, and all
** of them through ExportPlan:
** - the doubles either side of 2^-11, 2^21 (the ends of its powers of
**   two), 1 and 2^20 (where the degrees' bits run out, a shift of 21 and
**   of 0), and 10, 100 and 1000 (the degrees' digits), and a quarter past
**   every whole degree from 0 to 1000 (each entry of the digit triples);
** - for shifts of 0, 1, 8, 13, 14 and 20 at their smallest and largest
**   degrees, and below 1 degree with the shift the fraction gives, w at
**   each multiple of 16 (as every w is) either side of the window's ends
**   and of the half: 2^31 + 16 and 2^31 - 6016 take the bits, 2^31,
**   2^31 - 16, 2^31 - 5984 and 2^31 - 6000 the chain; with the bits below
**   the first 32 all clear and all set (those make 6000 times the
**   fraction up to 6000 units of 2^-32 more than 6000 times the first 32
**   bits, which is why the window starts 6001 below the half), and four
**   whole minutes each;
** each row with both signs, as a latitude and as a longitude. Each row
** checks that its double gives the w it is meant to. */
TEST(PutPosition, BitsWayAtEveryEdgeAsTheChainOfDoubles) {
  std::vector<double> aValue;
  for (double dEdge : {ldexp(1.0, -11), ldexp(1.0, 21), 1.0, ldexp(1.0, 20), 10.0, 100.0,
                       1000.0}) {
    for (int64_t iStep = -2; iStep <= 2; iStep++) aValue.push_back(StepDouble(dEdge, iStep));
  }
  /* Every whole degree the digit triples' table holds, and the first past
  ** it. */
  for (int iDeg = 0; iDeg <= 1000; iDeg++) aValue.push_back(iDeg + 0.25);
  /* The inverse of 375 modulo 2^32, by Newton's steps. */
  uint32_t iInverse = 375;
  for (int i = 0; i < 5; i++) iInverse *= 2 - 375 * iInverse;
  ASSERT_EQ(1u, 375 * iInverse);
  const uint32_t kHalf = UINT32_C(0x80000000);
  for (uint32_t w : {kHalf + 16, kHalf, kHalf - 16, kHalf - 5984, kHalf - 6000, kHalf - 6016}) {
    /* 6000 T = 16 * 375 * T has low word w for these T, 2^28 apart. */
    uint32_t iT0 = (w / 16 * iInverse) & ((UINT32_C(1) << 28) - 1);
    for (uint32_t m : {0u, 1u, 8u, 15u}) {
      uint32_t iT = iT0 + (m << 28);
      struct {
        uint32_t iDeg;
        int iShift;
      } aAt[14];
      int nAt = 0;
      for (int iShift : {0, 1, 8, 13, 14, 20}) {
        aAt[nAt++] = {UINT32_C(1) << (20 - iShift), iShift};
        aAt[nAt++] = {(UINT32_C(1) << (21 - iShift)) - 1, iShift};
      }
      /* Below 1 degree the fraction's first bit sets the shift. */
      int iTopBit = 31;
      while (!(iT >> iTopBit)) iTopBit--;
      aAt[nAt++] = {0, 52 - iTopBit};
      for (int k = 0; k < nAt; k++) {
        int iShift = aAt[k].iShift;
        if (iShift > 31) continue;
        for (int isAllSet = 0; isAllSet < 2; isAllSet++) {
          uint64_t iBelow = isAllSet ? (UINT64_C(1) << iShift) - 1 : 0;
          uint64_t iMant = ((((uint64_t)aAt[k].iDeg << 32) | iT) << iShift) | iBelow;
          ASSERT_TRUE(iMant >> 52 == 1) << "not a double of shift " << iShift;
          double d = ldexp((double)iMant, -(32 + iShift));
          /* The row's own w, from the double: its fraction's first 32
          ** bits, times 6000. */
          double dFrac = d - aAt[k].iDeg;
          uint32_t iFirst = (uint32_t)ldexp(dFrac, 32);
          ASSERT_EQ(w, (uint32_t)(6000 * (uint64_t)iFirst)) << std::hexfloat << d;
          aValue.push_back(d);
        }
      }
    }
  }
  std::vector<tPlanRec> aPlan;
  std::vector<std::string> azWant;
  for (double dMag : aValue) {
    for (double d : {dMag, -dMag}) {
      for (int isLat = 0; isLat < 2; isLat++) {
        std::string zWant = ChainPositionText(d, isLat);
        char sGot[POSITION_TEXT_BOUND];
        {
          tModuleX87 InModuleState;
          DeciToMin(d, isLat, sGot);
        }
        ASSERT_EQ(zWant, sGot) << std::hexfloat << d;
#if !defined(_WIN32)
        char sPrintf[POSITION_TEXT_BOUND];
        PrintfPosition(d, isLat, sPrintf);
        ASSERT_EQ(zWant, sPrintf) << "the oracle disagrees with glibc at " << std::hexfloat << d;
#endif
      }
      aPlan.push_back(MakeRec(ID_VOR, "B", "", d, -d, 0.0));
      azWant.push_back(RefWaypointLine("", (int32_t)azWant.size(), "B", "V",
                                       RefPlace(ChainPositionText(d, 1),
                                                ChainPositionText(-d, 0),
                                                RefAltitudeField(0))));
    }
  }
  ExpectWaypointLines(aPlan, azWant, "bits_way_edges.pln");
}

/* Returns the single waypoint line written for a one-item plan of Rec. */
std::string OneWaypoint(const tPlanRec &Rec) {
  SetPlan({Rec});
  std::vector<std::string> a =
      LinesStarting(RunWriter("one_waypoint.pln"), "waypoint.");
  if (a.size() != 1) return "<" + std::to_string(a.size()) + " lines>";
  return a[0];
}

TEST(PlanWriter, AltitudeFieldIsSignedZeroFilledAndSaturated) {
  const struct {
    double dAlt;
    const char *zField;
  } aCase[] = {
      {429.0, "+000429.00"},       {12000.0, "+012000.00"},
      {-12.9, "-000012.00"},       {-0.7, "+000000.00"},
      {0.0, "+000000.00"},         {123456789.0, "+123456789.00"},
      {1e300, "+2147483647.00"},   {-1e300, "-2147483648.00"},
      {kQuietNaN, "+000000.00"},        {-kInf, "-2147483648.00"},
      /* Either side of both ends of the 32-bit range. */
      {2147483646.0, "+2147483646.00"}, {2147483647.0, "+2147483647.00"},
      {2147483648.0, "+2147483647.00"}, {kInf, "+2147483647.00"},
      {-2147483647.0, "-2147483647.00"}, {-2147483648.0, "-2147483648.00"},
      {-2147483649.0, "-2147483648.00"},
  };
  for (const auto &c : aCase) {
    std::string z = OneWaypoint(MakeRec(ID_VOR, "SEA", "", 1.0, 2.0, c.dAlt));
    EXPECT_EQ(std::string("waypoint.0=SEA, V, N1* 0.00', E2* 0.00', ") +
                  c.zField + ",",
              z)
        << c.dAlt;
  }
}

TEST(PlanWriter, FlightTypeFollowsHighestAltitude) {
  const struct {
    std::vector<double> adAlt;  /* altitudes of the plan's items */
    const char *zType;          /* expected type */
    const char *zRoute;         /* expected routetype */
    const char *zCruise;        /* expected cruising_altitude */
  } aCase[] = {
      {{0.0, 18000.0, 500.0}, "IFR", "3", "18000"},
      {{17999.99, 0.0}, "VFR", "2", "17999"},
      {{0.0, -5.0, -1e9}, "VFR", "2", "0"},
      {{-3.0}, "VFR", "2", "0"},
      {{1000.0, 35000.5, 2000.0}, "IFR", "3", "35000"},
      {{kQuietNaN, 1200.0, kQuietNaN}, "VFR", "2", "1200"},
      {{1e300}, "IFR", "3", "2147483647"},
      {{2147483647.0, -2147483649.0}, "IFR", "3", "2147483647"},
      {{-1e300, 2147483648.0}, "IFR", "3", "2147483647"},
      {{kInf}, "IFR", "3", "2147483647"},
      /* The highest is taken from the bits: no sign, at most +infinity's. */
      {{-0.0, kMinDenormal}, "VFR", "2", "0"},
      {{kNegQuietNaN, 500.0, -kInf}, "VFR", "2", "500"},
      {{kSignalNaN, 18000.0, kNegSignalNaN}, "IFR", "3", "18000"},
      {{FromBits(UINT64_C(0x7FFFFFFFFFFFFFFF)), 17999.0}, "VFR", "2", "17999"},
      {{DBL_MAX, kInf, 1.0}, "IFR", "3", "2147483647"},
      {{StepDouble(18000.0, -1), -18000.0}, "VFR", "2", "17999"},
  };
  for (const auto &c : aCase) {
    std::vector<tPlanRec> aPlan;
    for (double d : c.adAlt) aPlan.push_back(MakeRec(ID_GPS, "WP", "", 0, 0, d));
    SetPlan(aPlan);
    std::string z = RunWriter("flight_type.pln");
    EXPECT_NE(std::string::npos, z.find(std::string("\ntype=") + c.zType + "\n"))
        << z;
    EXPECT_NE(std::string::npos,
              z.find(std::string("\nroutetype=") + c.zRoute + "\n"))
        << z;
    EXPECT_NE(std::string::npos,
              z.find(std::string("\ncruising_altitude=") + c.zCruise + "\n"))
        << z;
  }
}

TEST(PlanWriter, SaturatesDegreesAndAltitudesOnEveryLine) {
  /* Degrees and altitudes at and past both ends of the 32-bit range, in
  ** the departure, destination and waypoint lines alike. The minutes are
  ** those past the saturated degrees, exact for these whole numbers. */
  SetPlan({MakeRec(ID_VOR, "D", "", -2147483649.0, 2147483648.0, -2147483649.0),
           MakeRec(ID_NDB, "M", "", 2147483647.0, -2147483648.0, -1e300),
           MakeRec(ID_GPS, "A", "", -kInf, kInf, kInf)});
  std::string z = RunWriter("saturation.pln");
  const char *azWant[] = {
      "\ntype=IFR\n", "\ncruising_altitude=2147483647\n",
      "\ndeparture_id=D, S2147483647* 120.00', E2147483647* 60.00', -2147483648.00\n",
      "\ndestination_id=A, S2147483647* inf', E2147483647* inf', +2147483647.00\n",
      "\nwaypoint.0=D, V, S2147483647* 120.00', E2147483647* 60.00', -2147483648.00,\n",
      "\nwaypoint.1=M, N, N2147483647* 0.00', W2147483647* 60.00', -2147483648.00,\n",
      "\nwaypoint.2=A, I, S2147483647* inf', E2147483647* inf', +2147483647.00,\n",
  };
  for (const char *zWant : azWant) EXPECT_NE(std::string::npos, z.find(zWant)) << zWant << " in\n" << z;
}

TEST(PlanWriter, TypeLetterOfEveryKind) {
  /* Every listed kind and those around them, and the extremes. */
  std::vector<int32_t> aKind = {INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1};
  /* The table's kinds 0 to 24, -1 (the largest unsigned) and the two past
  ** its end, 25 and 26. */
  for (int32_t k = -1; k <= 26; k++) aKind.push_back(k);
  for (int32_t navtype : aKind) {
    const tPlanRec Rec = MakeRec(navtype, "X", "", 0, 0, 0);
    SetPlan({Rec});
    std::vector<std::string> a = SplitLines(RunWriter("letters.pln"));
    std::string zWant = RefWaypointLineOf(Rec, ExpectedTypeLetter(navtype) ? 0 : -1);
    /* The waypoint line stands right after "alternate_name=". */
    ASSERT_GE(a.size(), 13u);
    EXPECT_EQ(zWant, a[11]) << "navtype " << navtype;
  }
}

TEST(PlanWriter, CommentedOutItemsKeepTheNumberingGapless) {
  SetPlan({MakeRec(KIND_UNLISTED_GAP, "K7", "", 0, 0, 0),
           MakeRec(ID_AIRPORT, "A1", "", 0, 0, 0), MakeRec(KIND_UNLISTED, "K2", "", 0, 0, 0),
           MakeRec(KIND_NEGATIVE, "K4", "", 0, 0, 0), MakeRec(ID_NDB, "N1", "", 0, 0, 0),
           MakeRec(KIND_PAST_LISTED, "K23", "", 0, 0, 0)});
  std::vector<std::string> a = LinesStarting(RunWriter("numbering.pln"), "");
  std::vector<std::string> aWay;
  for (const std::string &z : a) {
    if (z.find("waypoint.") != std::string::npos) aWay.push_back(z.substr(0, z.find(',')));
  }
  const std::vector<std::string> aWant = {
      ";waypoint.-1=K7", "waypoint.0=A1", ";waypoint.0=K2",
      ";waypoint.0=K4",  "waypoint.1=N1", ";waypoint.1=K23"};
  EXPECT_EQ(aWant, aWay);
}

/* The worked example byte for byte. The reference obeys the line-end rule
** (every waypoint line ends in "," with no space before it, the
** departure_id and destination_id lines in ".00" with no comma), so the
** comparison holds the writer to it too. */
TEST(PlanWriter, WritesTheSeattlePortlandExampleExactly) {
  SetPlan(WorkedExample());
  std::string zWant = ReadText(DataPath("worked_example.pln"));
  int nWaypoint = 0, nEnd = 0;
  for (const std::string &z : SplitLines(zWant)) {
    if (z.find("waypoint.") != std::string::npos) {
      nWaypoint++;
      EXPECT_EQ(',', z.back()) << z;
      EXPECT_NE(' ', z[z.size() - 2]) << z;
    }
    if (z.rfind("departure_id=", 0) == 0 || z.rfind("destination_id=", 0) == 0) {
      nEnd++;
      EXPECT_EQ(".00", z.substr(z.size() - 3)) << z;
    }
  }
  EXPECT_EQ(4, nWaypoint);
  EXPECT_EQ(2, nEnd);
  EXPECT_EQ(zWant, RunWriter("example.pln"));
}

TEST(PlanWriter, OneItemPlanIsBothDepartureAndDestination) {
  SetPlan({MakeRec(ID_AIRPORT, "KSEA", "", 47.45, -122.3, 429.0)});
  std::string z = RunWriter("one_item.pln");
  EXPECT_NE(std::string::npos, z.find("\ntitle=KSEA to KSEA\n"));
  EXPECT_NE(std::string::npos, z.find("\ndeparture_name=\n"));
  EXPECT_NE(std::string::npos, z.find("\ndestination_id=KSEA, N47* 27.00', W122* 18.00', +000429.00\n"));
  std::vector<std::string> a = LinesStarting(z, "waypoint.");
  ASSERT_EQ(1u, a.size());
  EXPECT_EQ("waypoint.0=KSEA, A, N47* 27.00', W122* 18.00', +000429.00,", a[0]);
}

TEST(PlanWriter, ReadsIdAndNameNoFurtherThanTheirFields) {
  /* Id and Name fill their fields with no NUL, and the byte after each is
  ** not a NUL either (Name follows Id; magdev, filled with 'Z', follows
  ** Name), so a read past a field shows in the text of every line that
  ** writes it. */
  tPlanRec Dept = UnterminatedRec(ID_AIRPORT, 'I', 'M', 1.0, 1.0, 100.0);
  tPlanRec Dest = UnterminatedRec(ID_VOR, 'J', 'N', 2.0, 3.0, 200.0);
  SetPlan({Dept, Dest});
  const std::string zI(6, 'I'), zJ(6, 'J'), zM(31, 'M'), zN(31, 'N');
  const std::vector<std::string> aWant = {
      "[flightplan]",
      "title=" + zI + " to " + zJ,
      "description=" + zI + ", " + zJ,
      "type=VFR",
      "routetype=2",
      "cruising_altitude=200",
      "departure_id=" + zI + ", N1* 0.00', E1* 0.00', +000100.00",
      "departure_name=" + zM,
      "destination_id=" + zJ + ", N2* 0.00', E3* 0.00', +000200.00",
      "destination_name=" + zN,
      "alternate_name=",
      "waypoint.0=" + zI + ", A, N1* 0.00', E1* 0.00', +000100.00,",
      "waypoint.1=" + zJ + ", V, N2* 0.00', E3* 0.00', +000200.00,",
  };
  std::vector<std::string> aLine = SplitLines(RunWriter("unterminated.pln"));
  ASSERT_EQ(aWant.size() + 1, aLine.size());
  for (size_t i = 0; i < aWant.size(); i++) EXPECT_EQ(aWant[i], aLine[i]) << "line " << i + 1;
  EXPECT_EQ(0u, aLine.back().find(EXPECTED_CLOSING_START)) << aLine.back();
}

/* The first 114 digits of the minutes past the saturated degrees of
** 1e300: all that a 127-character position text holds of them after its
** letter, degrees and "* ". */
const char *const zMinutes1e300Cut =
    "6000000000000001028796677600562391635296810598601223792500021489580155"
    "09470394164636974368747678648594301762115235";

TEST(PlanWriter, LongestWaypointLinesFillTheirBound) {
  /* Every field at the widest a small plan gives it: Ids of six bytes
  ** with no NUL, two 127-character position texts (-1e300 degrees), the
  ** altitude field of -2147483648, the letters "JA" and "VA", and the
  ** commented line of an item without letters, numbered -1. */
  SetPlan({UnterminatedRec(KIND_UNLISTED, 'C', 'M', -1e300, -1e300, -1e300),
           UnterminatedRec(ID_JROUTE, 'J', 'M', -1e300, -1e300, -1e300),
           UnterminatedRec(ID_VAWY, 'V', 'M', -1e300, -1e300, -1e300)});
  std::string zPath = TestPath("longest_lines.pln");
  ASSERT_EQ(1, ExportPlan(zPath.c_str()));
  const std::string zTail = std::string(", S2147483647* ") + zMinutes1e300Cut +
                            ", W2147483647* " + zMinutes1e300Cut + ", -2147483648.00,";
  const std::vector<std::string> aWant = {
      ";waypoint.-1=CCCCCC, U" + zTail,
      "waypoint.0=JJJJJJ, JA" + zTail,
      "waypoint.1=VVVVVV, VA" + zTail,
  };
  /* The waypoint lines stand right after "alternate_name=". */
  std::vector<std::string> aLine = SplitLines(ReadText(zPath));
  ASSERT_EQ(15u, aLine.size());
  for (size_t i = 0; i < aWant.size(); i++) EXPECT_EQ(aWant[i], aLine[11 + i]) << "waypoint line " << i;
  /* WAYPOINT_LINE_SIZE sums each field at its widest: it is the "JA"
  ** line with its line end, the comment prefix before it and its number
  ** at the longest a 32-bit integer can be ("-2147483648" for "0"). No
  ** line is that long: a commented item has the one letter U, an item
  ** with two letters no ";", and no number is below -1. */
  EXPECT_EQ((size_t)WAYPOINT_LINE_SIZE,
            TEXT_LEN(";") + aLine[12].size() + LINE_END_MAX + (INT_TEXT_MAX - TEXT_LEN("0")));
}

TEST(PlanWriter, WidestNumberedWaypointLinesAreWrittenWhole) {
  /* No plan a test can serve reaches the numbers of a billion items and
  ** more, so the lines are written directly: the widest fields with the
  ** widest numbers, commented and not, each 306 bytes with "\n" (307 with
  ** CR LF). A line given less room than it takes comes out cut. */
  tPlanRec JRec = UnterminatedRec(ID_JROUTE, 'J', 'M', -1e300, -1e300, -1e300);
  tPlanRec CRec = UnterminatedRec(KIND_UNLISTED, 'C', 'M', -1e300, -1e300, -1e300);
  const std::string zTail = std::string(", S2147483647* ") + zMinutes1e300Cut +
                            ", W2147483647* " + zMinutes1e300Cut + ", -2147483648.00," +
                            PLAN_LINE_END;
  const struct {
    const tPlanRec *pRec;
    int32_t iNumber;
    const char *zComment;
    const char *zLetter;
    std::string zWant;
  } aCase[] = {
      {&JRec, INT32_MAX, "", "JA", "waypoint.2147483647=JJJJJJ, JA" + zTail},
      {&JRec, 1000000000, "", "JA", "waypoint.1000000000=JJJJJJ, JA" + zTail},
      {&CRec, INT32_MAX, ";", "U", ";waypoint.2147483647=CCCCCC, U" + zTail},
      {&CRec, -1, ";", "U", ";waypoint.-1=CCCCCC, U" + zTail},
  };
  std::string zPath = TestPath("widest_numbers.pln");
  for (const auto &c : aCase) {
    ASSERT_EQ(1, WriteLinesWith(zPath, [&](tPlanOut *OutFile) {
      PrintWayPoint(OutFile, c.pRec, c.iNumber, c.zComment, c.zLetter);
    })) << zPath;
    EXPECT_EQ(c.zWant, ReadBytes(zPath)) << c.iNumber;
  }
  EXPECT_EQ(306u + LINE_END_MAX - 1, aCase[0].zWant.size());
  EXPECT_EQ(aCase[0].zWant.size(), aCase[2].zWant.size());
}

/* The edges of the number writers: 0, every power of ten from 1 to 10^9
** and the values either side of it (the digit counts of DigitCount, the
** pairs of StoreUint, the zeros of PutDigits, the altitude's short way below
** a million feet), and the top of the 32-bit range and one past it. Each
** row is written with either sign: -2^31 is INT32_MIN, and 2^31
** saturates. */
const int64_t kNumberEdge[] = {
    0,          1,          2,          9,          10,
    11,         99,         100,        101,        999,
    1000,       1001,       9999,       10000,      10001,
    99999,      100000,     100001,     999999,     1000000,
    1000001,    9999999,    10000000,   10000001,   99999999,
    100000000,  100000001,  999999999,  1000000000, 1000000001,
    2147483646, 2147483647, 2147483648,
};

/* Every number an export writes, at every edge of kNumberEdge, is the one
** printf writes: the cruising altitude ("%d"), the altitude field of the
** departure_id, destination_id and waypoint lines (RefAltitudeField) and
** the degrees of both positions (PrintfPosition, reference_lines.h: a
** latitude of a half degree past the row, a longitude of the row's whole
** degrees, whose minutes are exact, so MinGW's printf writes them as
** glibc's does). Each row is a one-item plan of its own, written by
** ExportPlan, its lines compared whole with the reference's. */
TEST(PlanWriter, NumbersAtEveryDigitCountAsPrintf) {
  for (int64_t iEdge : kNumberEdge) {
    for (int isNeg = 0; isNeg <= 1; isNeg++) {
      double dValue = isNeg ? -(double)iEdge : (double)iEdge;
      double dLat = isNeg ? dValue - 0.5 : dValue + 0.5;
      SetPlan({MakeRec(ID_VOR, "E", "", dLat, dValue, dValue)});
      std::string zPath = TestPath("number_edges.pln");
      ASSERT_EQ(1, ExportPlan(zPath.c_str())) << dValue;
      std::vector<std::string> aLine = SplitLines(ReadText(zPath));
      ASSERT_EQ(13u, aLine.size()) << dValue;
      int32_t iAlt = PrintfDegrees(dValue);
      char sLat[POSITION_TEXT_BOUND];
      char sLon[POSITION_TEXT_BOUND];
      PrintfPosition(dLat, 1, sLat);
      PrintfPosition(dValue, 0, sLon);
      std::string zPlace = RefPlace(sLat, sLon, RefAltitudeField(iAlt));
      EXPECT_EQ("cruising_altitude=" + std::to_string(dValue > 0 ? iAlt : 0), aLine[5]);
      EXPECT_EQ(RefEndLine("departure", "E", zPlace), aLine[6]);
      EXPECT_EQ(RefEndLine("destination", "E", zPlace), aLine[8]);
      EXPECT_EQ(RefWaypointLine("", 0, "E", "V", zPlace), aLine[11]);
    }
  }
}

/* Every waypoint number at every edge of kNumberEdge is the one printf
** writes. A plan reaches the numbers -1 to about 10^5 through the export:
** one plan of a commented first item (-1) and 100,002 more (0 to 100,001)
** writes every number of up to six digits' edges, and each of its lines
** is checked. The numbers beyond, up to INT32_MAX, and those below -1,
** down to INT32_MIN, which no plan a test can serve reaches (PrintWayPoints
** numbers from -1 up), go through PrintWayPoint directly, as in
** WidestNumberedWaypointLinesAreWrittenWhole, the negative ones commented
** out. */
TEST(PlanWriter, WaypointNumbersAtEveryDigitCountAsPrintf) {
  const int32_t kLastNumber = 100001;
  const std::string zZero = RefPlaceOf(0.0, 0.0, 0.0);
  std::vector<tPlanRec> aPlan(1, MakeRec(KIND_UNLISTED, "C", "", 0, 0, 0));
  aPlan.resize((size_t)kLastNumber + 2, MakeRec(ID_NDB, "W", "", 0, 0, 0));
  SetPlan(aPlan);
  std::string zPath = TestPath("waypoint_numbers.pln");
  ASSERT_EQ(1, ExportPlan(zPath.c_str()));
  std::vector<std::string> aLine = SplitLines(ReadText(zPath));
  ASSERT_EQ(aPlan.size() + 12, aLine.size());
  EXPECT_EQ(RefWaypointLine(";", -1, "C", "U", zZero), aLine[11]);
  for (int32_t iNumber = 0; iNumber <= kLastNumber; iNumber++) {
    ASSERT_EQ(RefWaypointLine("", iNumber, "W", "N", zZero), aLine[12 + (size_t)iNumber]);
  }

  tPlanRec Rec = MakeRec(ID_NDB, "W", "", 0, 0, 0);
  std::string zWant;
  ASSERT_EQ(1, WriteLinesWith(zPath, [&](tPlanOut *OutFile) {
    for (int64_t iEdge : kNumberEdge) {
      for (int64_t iNumber : {iEdge, -iEdge}) {
        if (iNumber >= -1 && iNumber <= kLastNumber) continue;
        if (iNumber > INT32_MAX) continue;
        const char *zComment = iNumber < 0 ? ";" : "";
        PrintWayPoint(OutFile, &Rec, (int32_t)iNumber, zComment, "N");
        zWant += RefWaypointLine(zComment, (int32_t)iNumber, "W", "N", zZero) + "\n";
      }
    }
  })) << zPath;
  EXPECT_EQ(zWant, ReadText(zPath));
}

/* PutPosition cuts the position text at its room as snprintf cuts it,
** writes no byte past it and never more than POSITION_TEXT_MAX, for every
** room from none to one more than the text (and past POSITION_TEXT_MAX
** for a text that reaches it): the short way takes a room of
** POSITION_SHORT_MAX (the widest short text, ten digits of degrees and
** five of minutes) and more, the long way and PutDigits' cut any room
** below. Every row's whole text is also written by DeciToMin, and on
** Linux by glibc. */
TEST(PutPosition, CutsAtEveryRoomAndWritesNoFurther) {
  const std::string zLong = std::string("E2147483647* ") + zMinutes1e300Cut;
  const struct {
    double dValue;      /* decimal degrees, as a longitude */
    std::string zText;  /* the whole text */
  } aCase[] = {
      {0.0, "E0* 0.00'"},
      {-10.5, "W10* 30.00'"},
      {1000000000.5, "E1000000000* 30.00'"},
      {-2147483646.75, "W2147483646* 45.00'"},
      {2147483647.9999998, "E2147483647* 60.00'"},
      {1e10, "E2147483647* 471150981180.00'"},
      {kQuietNaN, "E0* nan'"},
      {1e300, zLong},
  };
  for (const auto &c : aCase) {
    char sWhole[POSITION_TEXT_BOUND];
    {
      tModuleX87 InModuleState;
      DeciToMin(c.dValue, 0, sWhole);
    }
    EXPECT_EQ(c.zText, sWhole) << c.dValue;
#if !defined(_WIN32)
    PrintfPosition(c.dValue, 0, sWhole);
    EXPECT_EQ(c.zText, sWhole) << "the table row disagrees with glibc";
#endif
    int nLast = (int)c.zText.size() + 1;
    if (nLast >= POSITION_TEXT_MAX) nLast = POSITION_TEXT_MAX + 2;
    for (int nRoom = 0; nRoom <= nLast; nRoom++) {
      char aBuf[POSITION_TEXT_BOUND + 16];
      memset(aBuf, 0x5A, sizeof(aBuf));
      char *zEnd;
      {
        tModuleX87 InModuleState;
        zEnd = PutPosition(aBuf, aBuf + nRoom, ToBits(c.dValue), 0);
      }
      EXPECT_EQ(c.zText.substr(0, (size_t)nRoom), std::string(aBuf, zEnd))
          << c.dValue << " in " << nRoom;
      for (size_t i = (size_t)(zEnd - aBuf); i < sizeof(aBuf); i++) {
        ASSERT_EQ(0x5A, aBuf[i]) << c.dValue << " in " << nRoom;
      }
    }
  }
}

/* PutMinutes cuts the text at its room as snprintf cuts, and writes no
** byte past it, for every room from none to one more than the text: the
** short text goes straight into a room of MINUTES_SHORT_MAX and more and
** is made aside in a smaller one; the long text is cut by RealBitsText's
** copy. */
TEST(PutMinutes, CutsAtEveryRoomAndWritesNoFurther) {
  const struct {
    double dMinutes;    /* the minutes written */
    const char *zText;  /* their whole text */
  } aCase[] = {
      {0.0, "0.00"},        {9.994, "9.99"},        {9.996, "10.00"},
      {63.99, "63.99"},     {63.999, "64.00"},      {64.0, "64.00"},
      {1234.5, "1234.50"},
  };
  for (const auto &c : aCase) {
    int nText = (int)strlen(c.zText);
    for (int nRoom = 0; nRoom <= nText + 1; nRoom++) {
      char aBuf[32];
      memset(aBuf, 0x5A, sizeof(aBuf));
      char *zEnd = PutMinutes(aBuf, aBuf + nRoom, c.dMinutes);
      std::string zWant = std::string(c.zText).substr(0, (size_t)nRoom);
      EXPECT_EQ(zWant, std::string(aBuf, zEnd)) << c.dMinutes << " in " << nRoom;
      for (size_t i = (size_t)(zEnd - aBuf); i < sizeof(aBuf); i++) {
        ASSERT_EQ(0x5A, aBuf[i]) << c.dMinutes << " in " << nRoom;
      }
    }
  }
}

/* The Id's length is found in two words (IdLength): each length from 0 to
** 6, the first NUL in either word and at each of its bytes, the bytes a
** zero byte's borrow reaches (0x01, 0x00 after 0x01) and those with the
** top bit set (0x80, 0xFF) before and after the NUL, with the Name's
** first bytes (read in the same words) zero and not. The line's Id is the
** bytes before the first NUL, six at most. */
TEST(PlanWriter, IdOfEveryLengthAndByteToItsFirstNul) {
  const unsigned char aaId[][PLAN_ID_WIDTH] = {
      {0, 0, 0, 0, 0, 0},          {'A', 0, 'z', 'z', 'z', 'z'},
      {'A', 'B', 0, 'z', 'z', 'z'}, {'A', 'B', 'C', 0, 'z', 'z'},
      {'A', 'B', 'C', 'D', 0, 'z'}, {'A', 'B', 'C', 'D', 'E', 0},
      {'A', 'B', 'C', 'D', 'E', 'F'}, {0, 'B', 'C', 'D', 'E', 'F'},
      {1, 1, 1, 1, 1, 1},          {1, 0, 1, 0, 1, 0},
      {'A', 'B', 'C', 'D', 1, 0},   {0x80, 0x01, 0xFF, 0, 0x80, 0xFF},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x80, 0x80, 0x80, 0x80, 0, 0x80},
      {1, 2, 3, 4, 5, 0},          {0x7F, 0x80, 0x01, 0xFE, 0x81, 0x01},
  };
  for (const auto &aId : aaId) {
    for (const char *zName : {"", "NN"}) {
      tPlanRec Rec = MakeRec(ID_VOR, "", zName, 1.0, 2.0, 0.0);
      memcpy(Rec.Id, aId, sizeof(Rec.Id));
      std::string zId;
      for (size_t i = 0; i < sizeof(Rec.Id) && aId[i]; i++) zId += (char)aId[i];
      EXPECT_EQ(RefWaypointLineOf(Rec, 0), OneWaypoint(Rec))
          << zId.size() << " bytes, Name \"" << zName << "\"";
    }
  }
}

/* The reference's two ways agree (reference_lines.h): printf's formats,
** which the benchmarks' formatting floor writes with, and the texts the
** tests and the fuzz checks compute, for a hundred thousand positions
** of the globe drawn at random and on every tie of the hundredths (k/32
** of a degree, k odd) and whole degree, each with both signs and as
** latitude and longitude, and for the waypoint and departure_id lines of
** each. Both ways run in the module's x87 state. */
TEST(Reference, PrintfFormatsAndTextsAgree) {
  std::vector<double> aValue = {0.0, -0.0, 90.0, 180.0, 47.45, 45.84375};
  uint64_t iState = 0x2545F4914F6CDD1Du;
  for (int i = 0; i < 100000; i++) {
    iState ^= iState << 13;
    iState ^= iState >> 7;
    iState ^= iState << 17;
    aValue.push_back((double)(iState >> 11) * ldexp(180.0, -53));
  }
  for (int iDeg = 0; iDeg < 180; iDeg++) {
    aValue.push_back(iDeg);
    for (int k = 1; k < 32; k += 2) aValue.push_back(iDeg + k / 32.0);
  }
  int32_t iNumber = 0;
  for (double dMag : aValue) {
    for (double d : {dMag, -dMag}) {
      char sLat[POSITION_TEXT_BOUND];
      char sLon[POSITION_TEXT_BOUND];
      {
        tModuleX87 InModuleState;
        PrintfPosition(d, 1, sLat);
        PrintfPosition(-d, 0, sLon);
      }
      ASSERT_EQ(ChainPositionText(d, 1), sLat) << std::hexfloat << d;
      ASSERT_EQ(ChainPositionText(-d, 0), sLon) << std::hexfloat << -d;
      int32_t iAlt = PrintfDegrees(d * 250.0);
      const std::string zPlace = RefPlace(sLat, sLon, RefAltitudeField(iAlt));
      char sLine[1024];
      snprintf(sLine, sizeof(sLine), REF_WAYPOINT_START REF_PLACE_FORMAT REF_WAYPOINT_END,
               ";", (int)iNumber, REF_ID_WIDTH, "ABCDEFG", "JA", sLat, sLon, (int)iAlt);
      ASSERT_EQ(RefWaypointLine(";", iNumber, "ABCDEFG", "JA", zPlace), sLine) << d;
      snprintf(sLine, sizeof(sLine), REF_END_START REF_PLACE_FORMAT, "departure",
               REF_ID_WIDTH, "KSEA", sLat, sLon, (int)iAlt);
      ASSERT_EQ(RefEndLine("departure", "KSEA", zPlace), sLine) << d;
      iNumber++;
    }
  }
}

/* RefMinutesOfFixed makes a "%.2f" text the minutes' text: zeros before a
** whole part shorter than REF_MINUTES_WHOLE_MIN digits, nothing else
** changed, and a text that does not start with a digit left as it is. */
TEST(Reference, MinutesOfFixedZeroFillsTheWholePartAlone) {
  for (const char *zFixed : {"0.00", "5.00", "9.99", "10.00", "63.99", "123.45",
                             "59999999871150981120.00"}) {
    const std::string z = zFixed;
    const size_t nWhole = z.find('.');
    const size_t nFill = nWhole < REF_MINUTES_WHOLE_MIN ? REF_MINUTES_WHOLE_MIN - nWhole : 0;
    EXPECT_EQ(std::string(nFill, '0') + z, RefMinutesOfFixed(z)) << z;
  }
  for (const char *zOther : {"nan", "-nan", "inf", "-inf", "-0.00", "-7.50", ""}) {
    EXPECT_EQ(zOther, RefMinutesOfFixed(zOther));
  }
}

TEST(PlanWriter, FieldsOutsideTheSixUsedChangeNothing) {
  std::vector<tPlanRec> aPlan = WorkedExample();
  SetPlan(aPlan);
  std::string zPlain = RunWriter("plain.pln");
  for (tPlanRec &Rec : aPlan) {
    unsigned char *p = (unsigned char *)&Rec;
    for (size_t i = offsetof(tPlanRec, freq); i < offsetof(tPlanRec, Id); i++) p[i] = 0xFF;
    for (size_t i = offsetof(tPlanRec, magdev); i < sizeof(Rec); i++) p[i] = (unsigned char)(i * 37);
    /* Bytes after the NUL of Id and Name are the host's too. */
    size_t nId = strlen(Rec.Id), nName = strlen(Rec.Name);
    for (size_t i = nId + 1; i < sizeof(Rec.Id); i++) Rec.Id[i] = 'z';
    for (size_t i = nName + 1; i < sizeof(Rec.Name); i++) Rec.Name[i] = 'z';
  }
  SetPlan(aPlan);
  EXPECT_EQ(zPlain, RunWriter("noisy.pln"));
}

}  // namespace
