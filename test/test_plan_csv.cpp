/*
** test_plan_csv.cpp - the stand-in host's CSV plan reader.
*/
#include <gtest/gtest.h>

#include "plan_csv.h"
#include "test_util.h"

namespace {

/* Writes zText to a scratch CSV file and returns its path. */
std::string WriteCsv(const char *zName, const char *zText) {
  std::string zPath = TestPath(zName);
  // Binary mode keeps the line ends exactly as given, so "\r\n" and "\n" reach the reader
  // unchanged. If the open fails the path is still returned, and the failure shows up in the
  // caller's checks.
  FILE *out = fopen(zPath.c_str(), "wb");
  if (out) {
    fputs(zText, out);
    fclose(out);
  }
  return zPath;
}

TEST(PlanCsv, ReadsTheBundledSample) {
  std::vector<tPlanRec> aPlan;
  char zErr[512] = "";
  ASSERT_EQ(1, ReadPlanCsv(BRIVANTO_SAMPLE_PLAN, &aPlan, zErr, sizeof(zErr))) << zErr;
  std::vector<tPlanRec> aWant = WorkedExample();
  // Stops the test on a mismatch, since the loop below indexes aPlan by the size of aWant.
  ASSERT_EQ(aWant.size(), aPlan.size());
  for (size_t i = 0; i < aWant.size(); i++) {
    // Compares whole records, so the bytes after each text's NUL and fields with no CSV column,
    // such as freq, must match too.
    EXPECT_EQ(0, memcmp(&aWant[i], &aPlan[i], sizeof(tPlanRec))) << "item " << i;
  }
}

// Both texts are at their limit, 5 characters for the id and 30 for the name; the next test goes
// one character over each.
TEST(PlanCsv, AcceptsNumbersNamesBlanksAndCrLf) {
  std::string zPath = WriteCsv("ok.csv",
                               "navtype,id,name,lat,lon,alt\r\n"
                               "\r\n"
                               "# a comment\r\n"
                               " 22 , ABCDE , " "123456789012345678901234567890" " , -1e1 , 2 , -3.5\r\n"
                               "STAR_VOR,,,0,0,0\r\n");
  std::vector<tPlanRec> aPlan;
  char zErr[512] = "";
  ASSERT_EQ(1, ReadPlanCsv(zPath.c_str(), &aPlan, zErr, sizeof(zErr))) << zErr;
  // Of the five lines only two make records: the header, the blank line and the comment make none.
  ASSERT_EQ(2u, aPlan.size());
  /* Fields of the packed record are compared as copies: gtest binds its
  ** arguments to references, which a packed field cannot align. */
  EXPECT_EQ(22, (int32_t)aPlan[0].navtype);
  EXPECT_STREQ("ABCDE", aPlan[0].Id);
  EXPECT_STREQ("123456789012345678901234567890", aPlan[0].Name);
  EXPECT_EQ(-10.0, (double)aPlan[0].lat);
  EXPECT_EQ(2.0, (double)aPlan[0].lon);
  EXPECT_EQ(-3.5, (double)aPlan[0].alt);
  EXPECT_EQ(STAR_VOR, (int32_t)aPlan[1].navtype);
  // An empty id is accepted as an empty text, whereas an empty number is an error.
  EXPECT_STREQ("", aPlan[1].Id);
}

TEST(PlanCsv, RejectsBadInputNamingFileAndLine) {
  const struct {
    const char *zBody;   /* file text after the header */
    const char *zWhere;  /* expected ":line:" in the message */
    const char *zWhat;   /* expected words of the message */
  } aCase[] = {
      {"4,KSEA,X,1,2\n", ":2:", "expected 6 fields, found 5"},
      {"4,KSEA,X,1,2,3,4\n", ":2:", "expected 6 fields, found 7"},
      {"4,A,,1,2,3\n4,KSEA,X,1,2,3ft\n", ":3:", "alt \"3ft\" is not a number"},
      {"4,KSEA,X,north,2,3\n", ":2:", "lat \"north\""},
      {"4,KSEA,X,1,,3\n", ":2:", "lon \"\""},
      {"4,KSEATT,X,1,2,3\n", ":2:", "longer than 5"},
      {"4,K,1234567890123456789012345678901,1,2,3\n", ":2:", "longer than 30"},
      {"ID_NOPE,K,X,1,2,3\n", ":2:", "navtype \"ID_NOPE\""},
      {"99999999999,K,X,1,2,3\n", ":2:", "navtype"},
      {"4,K,X,1e999,2,3\n", ":2:", "lat"},
  };
  for (const auto &c : aCase) {
    std::string zText = std::string("navtype,id,name,lat,lon,alt\n") + c.zBody;
    std::string zPath = WriteCsv("bad.csv", zText.c_str());
    std::vector<tPlanRec> aPlan;
    char zErr[512] = "";
    EXPECT_EQ(0, ReadPlanCsv(zPath.c_str(), &aPlan, zErr, sizeof(zErr))) << c.zBody;
    EXPECT_NE(nullptr, strstr(zErr, "bad.csv")) << zErr;
    EXPECT_NE(nullptr, strstr(zErr, c.zWhere)) << zErr;
    EXPECT_NE(nullptr, strstr(zErr, c.zWhat)) << zErr;
    // Holds even for the case whose first record is good and whose second fails: a failed read
    // hands over no partial plan.
    EXPECT_TRUE(aPlan.empty());
  }
}

TEST(PlanCsv, RejectsAMissingHeaderOrFile) {
  std::vector<tPlanRec> aPlan;
  char zErr[512] = "";
  std::string zPath = WriteCsv("nohead.csv", "4,KSEA,X,1,2,3\n");
  EXPECT_EQ(0, ReadPlanCsv(zPath.c_str(), &aPlan, zErr, sizeof(zErr)));
  EXPECT_NE(nullptr, strstr(zErr, "nohead.csv:1: expected the header")) << zErr;
  zPath = WriteCsv("empty.csv", "");
  EXPECT_EQ(0, ReadPlanCsv(zPath.c_str(), &aPlan, zErr, sizeof(zErr)));
  EXPECT_NE(nullptr, strstr(zErr, "expected the header")) << zErr;
  // With no line read, the message goes straight from the file name to the reason, without a line
  // number.
  EXPECT_EQ(0, ReadPlanCsv(TestPath("absent.csv").c_str(), &aPlan, zErr, sizeof(zErr)));
  EXPECT_NE(nullptr, strstr(zErr, "absent.csv: cannot open")) << zErr;
}

}  // namespace
