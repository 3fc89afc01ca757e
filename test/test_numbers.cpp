/*
** test_numbers.cpp - the module's number texts against glibc's.
**
** RealText and MinutesText against the texts glibc's printf writes in the
** C locale (a table of the cases that matter: ties, 60.00, zeros,
** denormals, roundings that carry from one 32-bit word of the exact
** integer arithmetic into the next, roundings decided by the one set bit
** just under the half, the smallest minutes that round up, NaN with either
** sign, infinities, DBL_MAX), and the dump's reals. The expected texts are
** glibc's; on Linux every row is also checked against snprintf, so the
** table cannot drift from it. MinutesHundredths, PutMinutes and
** MinutesText at every edge of the short way (every shift, every tie,
** either side of 0, 60 and 64) against the exact rounding of an integer
** oracle of the tests' own (ExactHundredths, test_oracles.h) on every
** platform. PutMinutes at every room is beside PutPosition's cuts, in
** test_writer.cpp; ExportPlan in the hostile states a host may leave
** behind is in test_process_state.cpp.
*/
#include <float.h>
#include <math.h>
#include <stdint.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

/* One row of the formatter table: a value, its decimals, glibc's text. */
struct tRealCase {
  double dValue;        /* the value written */
  int32_t nDecimals;    /* decimals, as in "%.*f" */
  const char *zExpect;  /* glibc's "%.*f" text in the C locale */
};

/* DBL_MAX's exact integer digits. */
const char *const zDblMax =
    "1797693134862315708145274237317043567980705675258449965989174768031572"
    "6078002853876058955863276687817154045895351438246423432132688946418276"
    "8467546703537516986049910576551282076245490090389328944075868508455133"
    "9423045832369032229481658085593321233482747978262041447231687381771809"
    "19299881250404026184124858368";

/* 1e300's exact integer digits. */
const char *const z1e300 =
    "1000000000000000052504760255204420248704468581108159154915854115511802"
    "4579889081957863713750804478640437044438328838781769425232353604305756"
    "4479218478670698284838720092657580373783023379478809005936895323497079"
    "9945081119038967640880074652742780142494579258788820056842838115669472"
    "196386865459400540160";

/* The long texts of the table. */
const std::string zMax2Text = std::string(zDblMax) + ".00";
const std::string zMax6Text = std::string(zDblMax) + ".000000";
const std::string zMaxNeg6Text = "-" + zMax6Text;
const std::string z1e300Text = std::string(z1e300) + ".00";

/* Returns the rows of the formatter table. */
std::vector<tRealCase> RealCases() {
  return {
      /* exact ties of a hundredth round to the even digit */
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {0.625, 2, "0.62"},
      {0.875, 2, "0.88"},
      {59.125, 2, "59.12"},
      {59.375, 2, "59.38"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      /* exact ties of a millionth: 1/128 and 3/128 */
      {0.0078125, 6, "0.007812"},
      {0.0234375, 6, "0.023438"},
      /* below the last digit kept lies exactly three quarters of a unit:
      ** the half bit and the bit under it, nothing else. The kept digit is
      ** even, so the value rounds up only when the sticky range reaches the
      ** bit under the half; without it the value looks like a tie and
      ** rounds down. That bit is the top bit of the bignum's lowest word
      ** for 524288.75 and 524288.1875, a bit of the next word for the
      ** others */
      {2.75, 0, "3"},
      {524288.75, 0, "524289"},
      {0.1875, 2, "0.19"},
      {524288.1875, 2, "524288.19"},
      {0.01171875, 6, "0.011719"},
      {-0.01171875, 6, "-0.011719"},
      /* the lowest binades whose minutes round up to 0.01: the short way's
      ** shift is 60 (from 2^-8) and 59 (from 2^-7) */
      {0.005, 2, "0.01"},
      {0.00625, 2, "0.01"},
      {0.0078125, 2, "0.01"},
      /* decimal "ties" that are not exact in binary */
      {1.005, 2, "1.00"},
      {2.675, 2, "2.67"},
      {0.045, 2, "0.04"},
      {59.995, 2, "59.99"},
      {59.99500000000001, 2, "60.00"},
      {59.999, 2, "60.00"},
      {59.99999999999999, 2, "60.00"},
      {60.0, 2, "60.00"},
      {63.99999999999999, 2, "64.00"},
      {64.0, 2, "64.00"},
      {99.995, 2, "100.00"},
      /* zeros, denormals and tiny values */
      {0.0, 2, "0.00"},
      {-0.0, 2, "-0.00"},
      {-0.0, 6, "-0.000000"},
      {-0.001, 2, "-0.00"},
      {kMinDenormal, 2, "0.00"},
      {kMinDenormal, 6, "0.000000"},
      {-kMinDenormal, 6, "-0.000000"},
      {kMaxDenormal, 6, "0.000000"},
      {DBL_MIN, 6, "0.000000"},
      {1e-300, 2, "0.00"},
      {0.0000005, 6, "0.000000"},
      {0.0000005000000000000001, 6, "0.000001"},
      {0.00000095367431640625, 6, "0.000001"},
      /* rounding up carries out of the lowest 32-bit word: the value
      ** times 10^d lies just below (or, for the ties, exactly half a unit
      ** below) k * 2^32, so its lowest word before rounding is all ones;
      ** for k = 1 the carry adds a word, for k > 1 it reaches a nonzero
      ** upper word */
      {42949672.95999999, 2, "42949672.96"},         /* k = 1 */
      {85899345.91999999, 2, "85899345.92"},         /* k = 2 */
      {42949672959.99999, 2, "42949672960.00"},      /* k = 1000 */
      {2814749767106.5596, 2, "2814749767106.56"},   /* k = 65536 */
      {128849018.875, 2, "128849018.88"},            /* k = 3, a tie */
      {1202590842.875, 2, "1202590842.88"},          /* k = 28, a tie */
      {-1202590842.875, 2, "-1202590842.88"},
      {4294.9672957, 6, "4294.967296"},              /* k = 1 */
      {4294.967295999999, 6, "4294.967296"},         /* k = 1 */
      {8589.934591999998, 6, "8589.934592"},         /* k = 2 */
      {17179.869183999996, 6, "17179.869184"},       /* k = 4 */
      {281474976.7106559, 6, "281474976.710656"},    /* k = 65536 */
      {53377853.5546875, 6, "53377853.554688"},      /* k = 12428, a tie */
      {120486717.5546875, 6, "120486717.554688"},    /* k = 28053, a tie */
      {-4294.967295999999, 6, "-4294.967296"},
      /* ordinary values */
      {27.0, 2, "27.00"},
      {26.1, 2, "26.10"},
      {47.5, 6, "47.500000"},
      {-122.3, 6, "-122.300000"},
      {429.0, 6, "429.000000"},
      {0.1, 6, "0.100000"},
      {123456.7890125, 6, "123456.789012"},
      /* large values: exact integer digits */
      {1e22, 6, "10000000000000000000000.000000"},
      {1e23, 6, "99999999999999991611392.000000"},
      {9007199254740993.0, 2, "9007199254740992.00"},
      {1e300, 2, z1e300Text.c_str()},
      {DBL_MAX, 2, zMax2Text.c_str()},
      {DBL_MAX, 6, zMax6Text.c_str()},
      {-DBL_MAX, 6, zMaxNeg6Text.c_str()},
      /* values that are not finite */
      {kQuietNaN, 2, "nan"},
      {kNegQuietNaN, 2, "-nan"},
      {kSignalNaN, 6, "nan"},
      {kNegQuietNaN, 6, "-nan"},
      {HUGE_VAL, 2, "inf"},
      {-HUGE_VAL, 6, "-inf"},
  };
}

/* RealText writes every row's value as glibc's "%.*f" does. */
TEST(RealText, MatchesGlibcTable) {
  for (const tRealCase &Case : RealCases()) {
    char sText[REAL_TEXT_SIZE];
    RealText(Case.dValue, Case.nDecimals, sText);
    EXPECT_STREQ(sText, Case.zExpect)
        << "value " << Case.dValue << " with " << Case.nDecimals;
#if !defined(_WIN32)
    char sPrintf[REAL_TEXT_SIZE];
    snprintf(sPrintf, sizeof(sPrintf), "%.*f", (int)Case.nDecimals,
             Case.dValue);
    EXPECT_STREQ(sPrintf, Case.zExpect) << "the table row disagrees with glibc";
#endif
  }
}

/* MinutesText gives the minutes' text of "%0.2f" (RefMinutesOfFixed,
** reference_lines.h) for every two-decimal row, whether its short way (0 <=
** minutes < 64) or RealText takes the value. */
TEST(MinutesText, MatchesGlibcTable) {
  for (const tRealCase &Case : RealCases()) {
    if (Case.nDecimals != 2) continue;
    char sText[REAL_TEXT_SIZE];
    MinutesText(Case.dValue, sText);
    EXPECT_EQ(RefMinutesOfFixed(Case.zExpect), sText) << "minutes " << Case.dValue;
  }
}

/* Every hundredth from 0.00 to 63.99, and the values just beside it, give
** the same text from MinutesText as from RealText, made the minutes' text
** (RefMinutesOfFixed): the short way rounds as the exact one. */
TEST(MinutesText, ShortWayAgreesWithRealTextNearEveryHundredth) {
  for (int32_t n = 0; n < 6400; n++) {
    double dExact = n / 100.0;
    double aValue[3] = {nextafter(dExact, 0.0), dExact,
                        nextafter(dExact, 100.0)};
    for (double dValue : aValue) {
      char sShort[REAL_TEXT_SIZE];
      char sExact[REAL_TEXT_SIZE];
      MinutesText(dValue, sShort);
      RealText(dValue, 2, sExact);
      ASSERT_EQ(RefMinutesOfFixed(sExact), sShort) << "minutes " << dValue;
    }
  }
}

/* A significand with bits set in both of its 32-bit words: that of the
** minutes of 47.000005 degrees. */
const uint64_t kMidSignificand = UINT64_C(0x3A92A30700000);

/* Returns the minutes at the edges of MinutesHundredths' way from the
** bits, and of the short text after it:
** - the smallest and the largest double of every binade it shifts by 47
**   ([32, 64)) to 61 ([2^-9, 2^-8)), of those past it that round to 0
**   without a shift, 62 to 70, and of the lowest normal binade (1074),
**   and, in each of these binades, the double above the smallest and
**   that of kMidSignificand: the smallest and the largest of a binade
**   keep their text even when its shift is lost, these do not;
** - every tie below 64, an odd multiple of 1/8 (hundredths of exactly
**   .5: 0.125, 0.375, ..., 50.625, ..., 63.875), and the doubles either
**   side of each;
** - the doubles either side of 64 (where RealBitsText takes over), 60
**   and 0: +0, -0, the smallest denormal and its negative, the largest
**   denormal;
** - the doubles either side of 0.005, 9.995 and 63.995, where the text
**   gains a hundredth, a digit and 64.00, and of 10, the first minutes of
**   two digits. */
std::vector<double> MinutesEdges() {
  std::vector<double> a;
  for (int32_t iShift = 47; iShift <= 70; iShift++) {
    uint64_t iField = (uint64_t)(1075 - iShift);
    a.push_back(FromBits(iField << 52));
    a.push_back(FromBits((iField << 52) | 1));
    a.push_back(FromBits((iField << 52) | kMidSignificand));
    a.push_back(FromBits((iField << 52) | ((UINT64_C(1) << 52) - 1)));
  }
  a.push_back(DBL_MIN);
  a.push_back(StepDouble(2.0 * DBL_MIN, -1));
  for (int32_t j = 1; j < 64 * 8; j += 2) {
    double dTie = j / 8.0;
    for (int64_t iStep = -1; iStep <= 1; iStep++) a.push_back(StepDouble(dTie, iStep));
  }
  for (double dEdge : {64.0, 60.0, 0.005, 9.995, 63.995, 10.0}) {
    for (int64_t iStep = -1; iStep <= 1; iStep++) a.push_back(StepDouble(dEdge, iStep));
  }
  for (double dZero : {0.0, -0.0, kMinDenormal, -kMinDenormal, kMaxDenormal}) a.push_back(dZero);
  return a;
}

/* At every edge of MinutesEdges, MinutesHundredths gives the exact
** hundredths (ExactHundredths, test_oracles.h: integer arithmetic of the
** test's own, on every platform) for minutes from +0 up to below 64 and
** -1 for the rest, and PutMinutes and MinutesText the minutes' text of
** the exact "%.2f" (RefMinutesText, reference_lines.h), PutMinutes writing
** no byte after it. These are the functions the export
** runs (the chain of doubles takes MinutesHundredths near a tie, through
** SixtyFoldHundredths, and for the long minutes, through PutMinutes), and
** the windows suite runs them as the DLL's objects. On
** Linux every row is also checked against glibc's snprintf, so the
** oracle cannot drift from it. */
TEST(MinutesHundredths, EveryShiftTieAndEdgeRoundsExactly) {
  const double dSixtyFour = 64.0;
  uint64_t iSixtyFour;
  memcpy(&iSixtyFour, &dSixtyFour, sizeof(iSixtyFour));
  for (double dMinutes : MinutesEdges()) {
    std::string zWant = ExactHundredthsText(dMinutes);
    ASSERT_NE("", zWant) << dMinutes;
    const std::string zMinutes = RefMinutesText(dMinutes);
#if !defined(_WIN32)
    char sPrintf[REAL_TEXT_SIZE];
    snprintf(sPrintf, sizeof(sPrintf), "%.2f", dMinutes);
    ASSERT_EQ(zWant, sPrintf) << "the oracle disagrees with glibc for " << dMinutes;
#endif
    uint64_t iBits;
    memcpy(&iBits, &dMinutes, sizeof(iBits));
    int64_t iWant = iBits < iSixtyFour ? ExactHundredths(dMinutes) : -1;
    EXPECT_EQ(iWant, MinutesHundredths(dMinutes)) << std::hexfloat << dMinutes;

    char aBuf[REAL_TEXT_SIZE + 16];
    memset(aBuf, 0x5A, sizeof(aBuf));
    char *zEnd = PutMinutes(aBuf, aBuf + REAL_TEXT_SIZE, dMinutes);
    EXPECT_EQ(zMinutes, std::string(aBuf, zEnd)) << std::hexfloat << dMinutes;
    for (size_t i = (size_t)(zEnd - aBuf); i < sizeof(aBuf); i++) {
      ASSERT_EQ(0x5A, aBuf[i]) << "PutMinutes wrote past its text for " << dMinutes;
    }
    char sText[REAL_TEXT_SIZE];
    MinutesText(dMinutes, sText);
    EXPECT_EQ(zMinutes, sText) << std::hexfloat << dMinutes;
  }
}

/* The dump's reals are "%f" texts, NaN and infinities included. */
TEST(DebugPlanRecord, RealsAsPrintfWrites) {
  tPlanRec Rec = MakeRec(ID_AIRPORT, "KSEA", "", 47.5, -0.0, DBL_MAX);
  Rec.freq = kNegQuietNaN;
  Rec.magdev = 0.0078125;
  Rec.range = -HUGE_VAL;
  std::string zPath = TestPath("numbers_dump.txt");
  FILE *out = fopen(zPath.c_str(), "w");
  ASSERT_TRUE(out);
  DebugPlanRecord(out, &Rec);
  fclose(out);
  std::string zText = ReadText(zPath);
  EXPECT_NE(zText.find("\nlat=47.500000\n"), std::string::npos);
  EXPECT_NE(zText.find("\nlong=-0.000000\n"), std::string::npos);
  EXPECT_NE(zText.find("\nalt=" + std::string(zDblMax) + ".000000\n"),
            std::string::npos);
  EXPECT_NE(zText.find("\nfreq=-nan\n"), std::string::npos);
  EXPECT_NE(zText.find("\nmagdev=0.007812\n"), std::string::npos);
  EXPECT_NE(zText.find("\nrange=-inf\n"), std::string::npos);
  EXPECT_NE(zText.find("\napproach=0.000000\n"), std::string::npos);
}

}  // namespace
