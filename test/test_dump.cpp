/*
** test_dump.cpp - the diagnostic dump of one plan item.
*/
#include <gtest/gtest.h>

#include "test_util.h"

namespace {

/* Dumps Rec into a scratch file and returns the text, line ends made LF. */
std::string Dump(const tPlanRec &Rec) {
  std::string zPath = TestPath("dump.txt");
  FILE *out = fopen(zPath.c_str(), "w");
  if (!out) return "<cannot open>";
  DebugPlanRecord(out, &Rec);
  fclose(out);
  return ReadText(zPath);
}

TEST(DebugPlanRecord, WritesEveryFieldInOrder) {
  tPlanRec Rec = MakeRec(ID_AIRPORT, "KSEA", "SEATTLE-TACOMA INTL", 47.5, -122.25, 429.0);
  Rec.freq = 118.3;
  Rec.magdev = -17.5;
  Rec.approach = 1;
  Rec.range = 2;
  Rec.windVel = 3;
  Rec.windheading = 4;
  Rec.heading = 5;
  Rec.dist = 6;
  Rec.Tdist = 7;
  Rec.ete = 8;
  Rec.Tete = 9;
  Rec.fuel = 10;
  Rec.Tfuel = 11;
  Rec.headingXXX = 12;
  Rec.correctedheading = 13;
  Rec.correctedvelocity = 14.125;
  Rec.reserved[0] = -42;
  Rec.reserved[1] = 99;
  Rec.reserved[2] = 98;
  EXPECT_EQ(
      "**********\n"
      "navtype=4\n"
      "lat=47.500000\n"
      "long=-122.250000\n"
      "alt=429.000000\n"
      "freq=118.300000\n"
      "Id=KSEA\n"
      "Name=SEATTLE-TACOMA INTL\n"
      "magdev=-17.500000\n"
      "approach=1.000000\n"
      "range=2.000000\n"
      "windVel=3.000000\n"
      "windheading=4.000000\n"
      "heading=5.000000\n"
      "dist=6.000000\n"
      "Tdist=7.000000\n"
      "ete=8.000000\n"
      "Tete=9.000000\n"
      "fuel=10.000000\n"
      "Tfuel=11.000000\n"
      "headingXXX=12.000000\n"
      "correctedheading=13.000000\n"
      "correctedvelocity=14.125000\n"
      "reserved=-42\n"
      "**********\n",
      Dump(Rec));
}

TEST(DebugPlanRecord, EmptyAndUnterminatedTexts) {
  tPlanRec Rec = MakeRec(ID_VOR, "SEA", "", 0, 0, 0);
  std::string z = Dump(Rec);
  EXPECT_NE(std::string::npos, z.find("\nName=\n")) << z;

  /* No NUL in either field, and none right after it: Name follows Id, and
  ** magdev, all 'Z' bytes, follows Name. */
  Rec = UnterminatedRec(ID_VOR, 'I', 'M', 0, 0, 0);
  z = Dump(Rec);
  EXPECT_NE(std::string::npos, z.find("\nId=IIIIII\n")) << z;
  EXPECT_NE(std::string::npos, z.find("\nName=" + std::string(31, 'M') + "\n")) << z;
}

}  // namespace
