/*
** test_roundtrip.cpp - random plans written and read back.
**
** A small reader of its own (sscanf and strtol, nothing of the writer's)
** parses each written file and checks it against the plan: the section
** keys, the VFR/IFR choice, every waypoint's number, kind, position to the
** hundredth of a minute and altitude.
*/
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <map>
#include <random>

#include "test_util.h"

namespace {

/* A position read back: hemisphere, degrees and minutes. */
struct ReadPos {
  char cHemi = 0;
  long iDeg = -1;
  double dMin = -1;
};

/* Parses position text such as "N47* 27.00'"; returns false if malformed. */
bool ParsePos(const std::string &z, ReadPos *p) {
  char cEnd = 0;
  int nUsed = 0;
  if (sscanf(z.c_str(), "%c%ld* %lf%c%n", &p->cHemi, &p->iDeg, &p->dMin, &cEnd, &nUsed) != 4)
    return false;
  return cEnd == '\'' && (size_t)nUsed == z.size();
}

/* Parses an altitude field such as "+000429.00" into *pAlt. */
bool ParseAlt(const std::string &z, long *pAlt) {
  if (z.size() < 10 || (z[0] != '+' && z[0] != '-')) return false;
  if (z.compare(z.size() - 3, 3, ".00") != 0) return false;
  std::string zNum = z.substr(0, z.size() - 3);
  char *zEnd = nullptr;
  *pAlt = strtol(zNum.c_str(), &zEnd, 10);
  return *zEnd == 0;
}

/* Checks that position text z is what the plan's value v should give. */
void ExpectPos(double v, bool isLat, const std::string &z) {
  ReadPos p;
  ASSERT_TRUE(ParsePos(z, &p)) << z;
  EXPECT_EQ(v < 0 ? (isLat ? 'S' : 'W') : (isLat ? 'N' : 'E'), p.cHemi) << z;
  double a = fabs(v);
  EXPECT_EQ((long)floor(a), p.iDeg) << v << " " << z;
  EXPECT_NEAR((a - floor(a)) * 60.0, p.dMin, 0.005 + 1e-9) << v << " " << z;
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
  static const std::map<int32_t, std::string> aLetter = {
      {1, "N"},  {3, "V"},   {4, "A"},   {9, "I"},  {11, "I"}, {12, "I"}, {13, "JA"},
      {14, "VA"}, {15, "V"}, {16, "N"},  {17, "I"}, {20, "V"}, {21, "N"}, {22, "I"}};
  auto it = aLetter.find(k);
  return it == aLetter.end() ? "" : it->second;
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
  std::uniform_int_distribution<int> nItem(1, 40), kind(-2, 24), pick(0, 9);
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
    EXPECT_EQ((long)dMax, strtol(aKey["cruising_altitude"].c_str(), nullptr, 10));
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
      long iAlt = 0;
      ASSERT_TRUE(ParseAlt(aField[3], &iAlt)) << aField[3];
      EXPECT_EQ((long)e.second->alt, iAlt);
    }

    /* One waypoint line per item, numbered without gaps. */
    long iNext = 0;
    for (size_t i = 0; i < aPlan.size(); i++) {
      const tPlanRec &Rec = aPlan[i];
      std::string z = aLine[11 + i];
      std::string zLetter = LetterOf(Rec.navtype);
      bool isComment = z[0] == ';';
      EXPECT_EQ(zLetter.empty(), isComment) << z;
      if (isComment) z = z.substr(1);
      ASSERT_EQ(0u, z.find("waypoint.")) << z;
      ASSERT_EQ(',', z.back()) << z;
      char *zEnd = nullptr;
      long iNum = strtol(z.c_str() + 9, &zEnd, 10);
      ASSERT_EQ('=', *zEnd) << z;
      EXPECT_EQ(isComment ? iNext - 1 : iNext, iNum) << z;
      if (!isComment) iNext++;
      std::vector<std::string> aField = SplitFields(std::string(zEnd + 1, z.size() - (zEnd + 1 - z.c_str()) - 1));
      ASSERT_EQ(5u, aField.size()) << z;
      EXPECT_EQ(Rec.Id, aField[0]);
      EXPECT_EQ(zLetter.empty() ? "U" : zLetter, aField[1]);
      ExpectPos(Rec.lat, true, aField[2]);
      ExpectPos(Rec.lon, false, aField[3]);
      long iAlt = 0;
      ASSERT_TRUE(ParseAlt(aField[4], &iAlt)) << aField[4];
      EXPECT_EQ((long)Rec.alt, iAlt);
    }
    EXPECT_EQ(0u, aLine[11 + aPlan.size()].find(";created using ** brivanto v0.32b6 ** "));
    EXPECT_EQ(12 + aPlan.size(), aLine.size());
  }
}

}  // namespace
