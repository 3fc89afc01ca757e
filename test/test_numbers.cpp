/*
** test_numbers.cpp - the module's numbers against the process state.
**
** RealText and MinutesText against the texts glibc's printf writes in the
** C locale (a table of the cases that matter: ties, 60.00, zeros,
** denormals, roundings that carry from one 32-bit word of the exact
** integer arithmetic into the next, roundings decided by the one set bit
** just under the half, the smallest minutes that round up, NaN with either
** sign, infinities, DBL_MAX); and ExportPlan
** in hostile states a host may leave behind: unmasked floating-point
** exceptions with a record full of NaN, infinities and huge values, other
** rounding modes, a decimal-comma locale, and on Windows a binary _fmode.
** The expected texts are glibc's; on Linux every row is also checked
** against snprintf, so the table cannot drift from it.
*/
#include <fenv.h>
#include <float.h>
#include <locale.h>
#include <math.h>
#include <stdint.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <stdlib.h>
#endif

namespace {

/* One row of the formatter table: a value, its decimals, glibc's text. */
struct tRealCase {
  double dValue;        /* the value written */
  int32_t nDecimals;    /* decimals, as in "%.*f" */
  const char *zExpect;  /* glibc's "%.*f" text in the C locale */
};

const double dQuietNan = FromBits(UINT64_C(0x7FF8000000000000));
const double dNegNan = FromBits(UINT64_C(0xFFF8000000000000));
const double dSignalNan = FromBits(UINT64_C(0x7FF0000000000001));
const double dMinDenormal = FromBits(UINT64_C(0x0000000000000001));
const double dMaxDenormal = FromBits(UINT64_C(0x000FFFFFFFFFFFFF));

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
      {dMinDenormal, 2, "0.00"},
      {dMinDenormal, 6, "0.000000"},
      {-dMinDenormal, 6, "-0.000000"},
      {dMaxDenormal, 6, "0.000000"},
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
      {dQuietNan, 2, "nan"},
      {dNegNan, 2, "-nan"},
      {dSignalNan, 6, "nan"},
      {dNegNan, 6, "-nan"},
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

/* MinutesText gives "%0.2f" for every two-decimal row, whether its short
** way (0 <= minutes < 64) or RealText takes the value. */
TEST(MinutesText, MatchesGlibcTable) {
  for (const tRealCase &Case : RealCases()) {
    if (Case.nDecimals != 2) continue;
    char sText[REAL_TEXT_SIZE];
    MinutesText(Case.dValue, sText);
    EXPECT_STREQ(sText, Case.zExpect) << "minutes " << Case.dValue;
  }
}

/* Every hundredth from 0.00 to 63.99, and the values just beside it, give
** the same text from MinutesText as from RealText: the short way rounds as
** the exact one. */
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
      ASSERT_STREQ(sShort, sExact) << "minutes " << dValue;
    }
  }
}

/* The dump's reals are "%f" texts, NaN and infinities included. */
TEST(DebugPlanRecord, RealsAsPrintfWrites) {
  tPlanRec Rec = MakeRec(ID_AIRPORT, "KSEA", "", 47.5, -0.0, DBL_MAX);
  Rec.freq = dNegNan;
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
  ASSERT_NE(zNearest.find("waypoint.0=AAA, A, N40* 0.00', W40* 0.00',"),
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
/* The x87 control and status words and MXCSR, as a caller sees them. */
struct tFpuWords {
  uint16_t iCw;     /* x87 control word */
  uint16_t iSw;     /* x87 status word (flags; the stack top is 0) */
  uint32_t iMxcsr;  /* SSE control and status */
};

/* Returns nonzero when the processor has SSE (always on x86-64). */
int HasSse() {
#  if defined(__x86_64__)
  return 1;
#  else
  uint32_t a, b, c, d;
  __asm__ __volatile__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1u));
  return (d >> 25) & 1u;
#  endif
}

/* Reads the current words. */
tFpuWords ReadFpuWords() {
  tFpuWords Words;
  __asm__ __volatile__("fnstcw %0" : "=m"(Words.iCw));
  __asm__ __volatile__("fnstsw %0" : "=m"(Words.iSw));
  Words.iMxcsr = 0;
  if (HasSse()) __asm__ __volatile__("stmxcsr %0" : "=m"(Words.iMxcsr));
  return Words;
}

/* A plan whose numbers trap wherever an exception is unmasked: NaN of
** both signs, a signalling NaN, infinities, huge values and denormals in
** positions and altitudes, between two ordinary items. */
std::vector<tPlanRec> HostilePlan() {
  return {MakeRec(ID_AIRPORT, "KSEA", "", 47.45, -122.3, 429.0),
          MakeRec(ID_VOR, "NAN", "", dQuietNan, dNegNan, dQuietNan),
          MakeRec(ID_VOR, "SNAN", "", dSignalNan, -dSignalNan, dSignalNan),
          MakeRec(ID_NDB, "INF", "", HUGE_VAL, -HUGE_VAL, HUGE_VAL),
          MakeRec(ID_NDB, "NINF", "", -HUGE_VAL, HUGE_VAL, -HUGE_VAL),
          MakeRec(ID_GPS, "HUGE", "", 1e300, -1e300, 1e300),
          MakeRec(ID_GPS, "MAX", "", DBL_MAX, -DBL_MAX, -DBL_MAX),
          MakeRec(7, "TINY", "", dMinDenormal, -dMaxDenormal, DBL_MIN),
          MakeRec(ID_AIRPORT, "KPDX", "", 45.5875, -122.6, 30.5)};
}

/* With the exceptions a Delphi host unmasks (x87 0x1332, MXCSR 0x1900)
** and flags already raised, ExportPlan writes the whole file exactly as
** in the default state, does not trap, and hands the control words and
** flags back unchanged. */
TEST(ProcessState, UnmaskedExceptionsTrapNothingAndComeBack) {
  SetPlan(HostilePlan());
  std::string zPlain;
  ASSERT_EQ(ExportTo("numbers_fpu_plain.pln", &zPlain), 1);
  ASSERT_NE(zPlain.find("waypoint.7=KPDX, A, N45* 35.25', W122* 36.00'"),
            std::string::npos) << zPlain;

  struct {
    uint16_t iCw;
    uint32_t iMxcsr;
  } aState[] = {
      {0x1332, 0x1900},  /* Delphi / Free Pascal: IM, ZM, OM unmasked */
      {0x1B72, 0x5980},  /* upward; x87 IM, ZM, OM and SSE ZM, OM unmasked */
      {0x0C60, 0x7800},  /* toward zero, 24-bit x87; all but PE (and UM) */
  };
  for (const auto &State : aState) {
    uint8_t aSaved[28];
    uint32_t iSavedMxcsr = 0;
    __asm__ __volatile__("fnstenv %0" : "=m"(aSaved));
    if (HasSse()) __asm__ __volatile__("stmxcsr %0" : "=m"(iSavedMxcsr));

    /* Raise the inexact flag in the x87 status word and in MXCSR (both
    ** masked in every state above), then unmask the rest. */
    uint16_t iMasked = 0x037F;
    int32_t iThree = 3;
    __asm__ __volatile__("fldcw %0" : : "m"(iMasked));
    __asm__ __volatile__("fnclex\n\tfld1\n\tfidivl %0\n\tfstp %%st(0)"
                         : : "m"(iThree));
    uint32_t iMxcsr = State.iMxcsr | 0x20;  /* PE flag set */
    if (HasSse()) __asm__ __volatile__("ldmxcsr %0" : : "m"(iMxcsr));
    __asm__ __volatile__("fldcw %0" : : "m"(State.iCw));
    tFpuWords Before = ReadFpuWords();

    std::string zPath = TestPath("numbers_fpu_hostile.pln");
    int32_t iResult = ExportPlan(zPath.c_str());

    tFpuWords After = ReadFpuWords();
    __asm__ __volatile__("fldenv %0" : : "m"(aSaved));
    if (HasSse()) __asm__ __volatile__("ldmxcsr %0" : : "m"(iSavedMxcsr));

    EXPECT_EQ(iResult, 1);
    EXPECT_EQ(After.iCw, Before.iCw);
    EXPECT_EQ(After.iSw, Before.iSw);
    EXPECT_EQ(After.iMxcsr, Before.iMxcsr);
    EXPECT_EQ(ReadBytes(zPath), zPlain) << "control word " << State.iCw;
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
