/*
** test_roundtrip.cpp - random plans written and read back.
**
** A small reader of its own parses each written file and checks it against
** the plan: the section keys, the VFR/IFR choice, every waypoint's number,
** kind, position to the hundredth of a minute and altitude. It reads digits
** one by one and nothing else (no sscanf, strtod or strtol, which follow
** the process's locale as printf does), so a decimal comma or a grouped
** number in the file is a fault here, whatever the locale. Of the file's
** grammar it takes from the harness's reference (reference_lines.h) only
** how many digits the minutes' whole part is zero-filled to
** (REF_MINUTES_WHOLE_MIN), and renders nothing.
**
** What it alone catches among the three readers of written files: it runs
** on both platforms, so it alone reads back random plans that the DLL
** writes under Wine. The fuzz checker (fuzz/fuzz_check.cpp, Linux only)
** alone holds every line of any record to the harness's reference
** (reference_lines.h: glibc's printf and exact arithmetic); the
** expected file (test/data/worked_example.pln.in) alone pins the literal
** bytes, CR LF included.
*/
#include <gtest/gtest.h>

#include <math.h>

#include <map>
#include <random>

#include "test_util.h"

namespace {

/* A text being read and the position of the next byte. */
struct tReader {
  const std::string *pz;  /* the text */
  size_t iAt;             /* next byte to read */
};

/* Consumes the byte c if it stands next; returns whether it did. */
bool ReadByte(tReader *pR, char c) {
  if (pR->iAt >= pR->pz->size() || (*pR->pz)[pR->iAt] != c) return false;
  pR->iAt++;
  return true;
}

/* Consumes one or more decimal digits into *pValue (at most 18, so the
** value cannot overflow) and their count into *pnDigit; returns false if no
** digit stands next or there are too many. */
bool ReadDigits(tReader *pR, long long *pValue, int *pnDigit) {
  long long v = 0;
  int n = 0;
  while (pR->iAt < pR->pz->size() && (*pR->pz)[pR->iAt] >= '0' && (*pR->pz)[pR->iAt] <= '9') {
    if (++n > 18) return false;
    v = v * 10 + ((*pR->pz)[pR->iAt] - '0');
    pR->iAt++;
  }
  *pValue = v;
  *pnDigit = n;
  return n > 0;
}

/* Consumes a whole number zero-filled to nMin digits and no further
** (for 1: "0", "7", "122", not "07"; for 2: "07", "122", not "7" or
** "007"), with a leading "-" if isSigned; returns false if malformed. */
bool ReadFilled(tReader *pR, bool isSigned, int nMin, long long *pValue) {
  bool isNeg = isSigned && ReadByte(pR, '-');
  size_t iFrom = pR->iAt;
  int n = 0;
  if (!ReadDigits(pR, pValue, &n) || n < nMin) return false;
  if (n > nMin && (*pR->pz)[iFrom] == '0') return false;
  if (isNeg) *pValue = -*pValue;
  return true;
}

/* Consumes a whole number with no leading zero, as ReadFilled does with
** nMin 1. */
bool ReadWhole(tReader *pR, bool isSigned, long long *pValue) {
  return ReadFilled(pR, isSigned, 1, pValue);
}

/* Returns whether the reader has consumed the whole text. */
bool AtEnd(const tReader &r) { return r.iAt == r.pz->size(); }

/* A position read back: hemisphere, degrees and minutes in hundredths. */
struct ReadPos {
  char cHemi = 0;
  long long iDeg = -1;
  long long iHundredths = -1;
};

/* Parses position text such as "N47* 27.00'": a hemisphere letter, whole
** degrees, "* ", the minutes' whole part zero-filled to
** REF_MINUTES_WHOLE_MIN digits and no further, a point and two decimals,
** an apostrophe; returns false if malformed. */
bool ParsePos(const std::string &z, ReadPos *p) {
  tReader r = {&z, 0};
  if (z.empty() || !strchr("NSEW", z[0])) return false;
  p->cHemi = z[0];
  r.iAt = 1;
  long long iMin = 0, iFrac = 0;
  int nFrac = 0;
  if (!ReadWhole(&r, false, &p->iDeg) || !ReadByte(&r, '*') || !ReadByte(&r, ' ') ||
      !ReadFilled(&r, false, REF_MINUTES_WHOLE_MIN, &iMin) || !ReadByte(&r, '.') || !ReadDigits(&r, &iFrac, &nFrac) ||
      nFrac != 2 || !ReadByte(&r, '\'') || !AtEnd(r)) {
    return false;
  }
  p->iHundredths = iMin * 100 + iFrac;
  return true;
}

/* Parses an altitude field such as "+000429.00" (a sign, at least six
** digits, ".00") into *pAlt. */
bool ParseAlt(const std::string &z, long long *pAlt) {
  tReader r = {&z, 0};
  bool isNeg = ReadByte(&r, '-');
  if (!isNeg && !ReadByte(&r, '+')) return false;
  int n = 0;
  if (!ReadDigits(&r, pAlt, &n) || n < 6 || (n > 6 && z[1] == '0')) return false;
  if (!ReadByte(&r, '.') || !ReadByte(&r, '0') || !ReadByte(&r, '0') || !AtEnd(r)) return false;
  if (isNeg) *pAlt = -*pAlt;
  return true;
}

/* Parses the whole text z as a whole number (a "-" allowed); returns
** false if malformed. */
bool ParseWhole(const std::string &z, long long *pValue) {
  tReader r = {&z, 0};
  return ReadWhole(&r, true, pValue) && AtEnd(r);
}

/* Checks that position text z is what the plan's value v should give: the
** hemisphere of its sign, the whole degrees, and the minutes rounded to
** the hundredth (6000 times the fraction is exact in long double). */
void ExpectPos(double v, bool isLat, const std::string &z) {
  ReadPos p;
  ASSERT_TRUE(ParsePos(z, &p)) << z;
  EXPECT_EQ(v < 0 ? (isLat ? 'S' : 'W') : (isLat ? 'N' : 'E'), p.cHemi) << z;
  double a = fabs(v);
  EXPECT_EQ((long long)floor(a), p.iDeg) << v << " " << z;
  long double ldHundredths = ((long double)a - (long double)floor(a)) * 6000.0L;
  long double ldOff = ldHundredths - (long double)p.iHundredths;
  EXPECT_LE(fabsl(ldOff), 0.5L + 1e-9L) << v << " " << z;
}

/* Splits s at ", " separators. */
std::vector<std::string> SplitFields(const std::string &s) {
  std::vector<std::string> a;
  size_t i = 0;
  for (;;) {
    size_t j = s.find(", ", i);
    a.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 2;
  }
  return a;
}

/* Returns the letter a kind should get, or "" for a kind without one. */
std::string LetterOf(int32_t k) {
  const char *zLetter = ExpectedTypeLetter(k);
  return zLetter ? zLetter : "";
}

/* Returns a random text of up to nMax characters drawn from zAlphabet. */
std::string RandomText(std::mt19937 &rng, size_t nMax, const char *zAlphabet) {
  size_t nAlpha = strlen(zAlphabet);
  std::string z(std::uniform_int_distribution<size_t>(0, nMax)(rng), ' ');
  for (char &c : z) c = zAlphabet[std::uniform_int_distribution<size_t>(0, nAlpha - 1)(rng)];
  return z;
}

/* Returns a random plan of 1 to 40 items. */
std::vector<tPlanRec> RandomPlan(std::mt19937 &rng) {
  std::uniform_int_distribution<int> nItem(1, 40), kind(-2, KIND_DRAWN_END - 1), pick(0, 9);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), alt(-2000, 45000);
  std::vector<tPlanRec> a(nItem(rng));
  for (tPlanRec &Rec : a) {
    std::string zId = RandomText(rng, 5, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    std::string zName = RandomText(rng, 30, "ABCDEFGHIJKLMNOPQRSTUVWXYZ -/");
    double dAlt = pick(rng) == 0 ? 18000.0 : alt(rng);
    Rec = MakeRec(kind(rng), zId.c_str(), zName.c_str(), lat(rng), lon(rng), dAlt);
  }
  return a;
}

TEST(RoundTrip, RandomPlansReadBackAsWritten) {
  std::mt19937 rng(20261222);
  for (int iPlan = 0; iPlan < 300; iPlan++) {
    std::vector<tPlanRec> aPlan = RandomPlan(rng);
    SetPlan(aPlan);
    std::vector<std::string> aLine = SplitLines(RunWriter("roundtrip.pln"));
    SCOPED_TRACE("plan " + std::to_string(iPlan));

    /* Section keys, in order, up to the waypoint lines. */
    ASSERT_GE(aLine.size(), 11 + aPlan.size() + 1);
    std::map<std::string, std::string> aKey;
    const char *azKey[] = {"title", "description", "type", "routetype",
                           "cruising_altitude", "departure_id", "departure_name",
                           "destination_id", "destination_name", "alternate_name"};
    EXPECT_EQ("[flightplan]", aLine[0]);
    for (int i = 0; i < 10; i++) {
      size_t iEq = aLine[1 + i].find('=');
      ASSERT_NE(std::string::npos, iEq) << aLine[1 + i];
      EXPECT_EQ(azKey[i], aLine[1 + i].substr(0, iEq));
      aKey[azKey[i]] = aLine[1 + i].substr(iEq + 1);
    }
    const tPlanRec &Dept = aPlan.front();
    const tPlanRec &Dest = aPlan.back();
    double dMax = 0;
    for (const tPlanRec &Rec : aPlan) dMax = Rec.alt > dMax ? Rec.alt : dMax;
    EXPECT_EQ(std::string(Dept.Id) + " to " + Dest.Id, aKey["title"]);
    EXPECT_EQ(std::string(Dept.Id) + ", " + Dest.Id, aKey["description"]);
    EXPECT_EQ(dMax >= 18000.0 ? "IFR" : "VFR", aKey["type"]);
    EXPECT_EQ(dMax >= 18000.0 ? "3" : "2", aKey["routetype"]);
    long long iCruise = -1;
    EXPECT_TRUE(ParseWhole(aKey["cruising_altitude"], &iCruise)) << aKey["cruising_altitude"];
    EXPECT_EQ((long long)dMax, iCruise);
    EXPECT_EQ(Dept.Name, aKey["departure_name"]);
    EXPECT_EQ(Dest.Name, aKey["destination_name"]);
    EXPECT_EQ("", aKey["alternate_name"]);
    const std::pair<const char *, const tPlanRec *> aEnd[] = {{"departure_id", &Dept},
                                                              {"destination_id", &Dest}};
    for (const auto &e : aEnd) {
      std::vector<std::string> aField = SplitFields(aKey[e.first]);
      ASSERT_EQ(4u, aField.size()) << aKey[e.first];
      EXPECT_EQ(e.second->Id, aField[0]);
      ExpectPos(e.second->lat, true, aField[1]);
      ExpectPos(e.second->lon, false, aField[2]);
      long long iAlt = 0;
      ASSERT_TRUE(ParseAlt(aField[3], &iAlt)) << aField[3];
      EXPECT_EQ((long long)e.second->alt, iAlt);
    }

    /* One waypoint line per item, numbered without gaps. */
    long long iNext = 0;
    for (size_t i = 0; i < aPlan.size(); i++) {
      const tPlanRec &Rec = aPlan[i];
      std::string z = aLine[11 + i];
      std::string zLetter = LetterOf(Rec.navtype);
      bool isComment = z[0] == ';';
      EXPECT_EQ(zLetter.empty(), isComment) << z;
      if (isComment) z = z.substr(1);
      ASSERT_EQ(0u, z.find("waypoint.")) << z;
      ASSERT_EQ(',', z.back()) << z;
      size_t iEq = z.find('=');
      ASSERT_NE(std::string::npos, iEq) << z;
      long long iNum = 0;
      ASSERT_TRUE(ParseWhole(z.substr(9, iEq - 9), &iNum)) << z;
      EXPECT_EQ(isComment ? iNext - 1 : iNext, iNum) << z;
      if (!isComment) iNext++;
      std::vector<std::string> aField = SplitFields(z.substr(iEq + 1, z.size() - iEq - 2));
      ASSERT_EQ(5u, aField.size()) << z;
      EXPECT_EQ(Rec.Id, aField[0]);
      EXPECT_EQ(zLetter.empty() ? "U" : zLetter, aField[1]);
      ExpectPos(Rec.lat, true, aField[2]);
      ExpectPos(Rec.lon, false, aField[3]);
      long long iAlt = 0;
      ASSERT_TRUE(ParseAlt(aField[4], &iAlt)) << aField[4];
      EXPECT_EQ((long long)Rec.alt, iAlt);
    }
    EXPECT_EQ(0u, aLine[11 + aPlan.size()].find(EXPECTED_CLOSING_START));
    EXPECT_EQ(12 + aPlan.size(), aLine.size());
  }
}

}  // namespace
