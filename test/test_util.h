/*
** test_util.h - helpers shared by the test files: building plan records,
** serving them through the stand-in flsupp, and reading written files.
** What the module's output is held to (the expected texts, type letters)
** is in test_oracles.h, and the lines made of them in reference_lines.h,
** which this includes; the special doubles, the
** out-of-range plan and the whole-file reader ReadBytes are in
** test_values.h, which that includes, with MakeRec, the record of the
** six fields the writer uses.
*/
#ifndef TEST_UTIL_H
#define TEST_UTIL_H

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "brivanto_test.h"
#include "flsupp.h"
#include "reference_lines.h"

/* Returns a record whose Id and Name are filled with cId and cName and
** hold no NUL, with magdev, the field after Name, filled with 'Z' bytes: a
** read past Id runs into Name, a read past Name into the 'Z's, and either
** shows as extra text. approach and the fields after it stay zero, so even
** an unbounded read stops inside the record. */
inline tPlanRec UnterminatedRec(int32_t navtype, char cId, char cName,
                                double lat, double lon, double alt) {
  tPlanRec Rec = MakeRec(navtype, "", "", lat, lon, alt);
  memset(Rec.Id, cId, sizeof(Rec.Id));
  memset(Rec.Name, cName, sizeof(Rec.Name));
  memset(&Rec.magdev, 'Z', sizeof(Rec.magdev));
  return Rec;
}

/* The four-item Seattle to Portland plan of the bundled sample. */
inline std::vector<tPlanRec> WorkedExample() {
  return {MakeRec(ID_AIRPORT, "KSEA", "SEATTLE-TACOMA INTL", 47.45, -122.3, 429.0),
          MakeRec(ID_VOR, "SEA", "", 47.435, -122.31, 12000.0),
          MakeRec(KIND_UNLISTED, "XX1", "", 46.5, -122.5, 11500.0),
          MakeRec(ID_AIRPORT, "KPDX", "PORTLAND INTL", 45.5875, -122.6, 30.5)};
}

/* Makes aPlan the stand-in's current plan. */
inline void SetPlan(const std::vector<tPlanRec> &aPlan) {
  FlsuppSetPlan(aPlan.data(), (int32_t)aPlan.size());
}

/* Records the calls the module makes to the stand-in flsupp into aCall for
** as long as it lives, and stops the recording when it goes, however its
** test returns: a failed ASSERT leaves no trace running into a dead stack
** frame during the next test. */
template <int N>
struct tCallTrace {
  tFlsuppCall aCall[N];  /* the calls recorded, in order */
  tCallTrace() { FlsuppTrace(aCall, N); }
  ~tCallTrace() { FlsuppTrace(nullptr, 0); }
  tCallTrace(const tCallTrace &) = delete;
  tCallTrace &operator=(const tCallTrace &) = delete;
  /* Returns the calls made since it started, those past its room too. */
  int32_t Count() const { return FlsuppTraceCount(); }
};

/* Returns a path for a scratch file named zName in the test's work folder. */
inline std::string TestPath(const char *zName) {
  return std::string(BRIVANTO_TEST_WORKDIR) + "/" + zName;
}

/* Returns the path of a file in the test data folder. */
inline std::string DataPath(const char *zName) {
  return std::string(BRIVANTO_TEST_DATA) + "/" + zName;
}

/* Returns the text of the file at zPath with CR LF line ends made LF. */
inline std::string ReadText(const std::string &zPath) {
  return DropCrBeforeLf(ReadBytes(zPath));
}

/* Returns 1 if a file (or folder) exists at zPath. */
inline int PathExists(const std::string &zPath) {
  FILE *in = fopen(zPath.c_str(), "rb");
  if (in) fclose(in);
  return in != nullptr;
}

/* Writes the current plan into the file zPath with the writer alone (no
** floating-point switch, no refusal of an empty plan): the module's
** WritePlanTo, which ExportPlan calls; returns 1 when every byte reached
** the file and it closed. */
inline int WriteWithWriter(const std::string &zPath) {
  return WritePlanTo(zPath.c_str());
}

/* Writes into the file zPath what fnWrite(OutFile) puts into an output
** buffer of this function's, through the module's file calls: for the
** tests that write single lines (PrintWayPoint) or run the writer on a
** stack they prepare once the file is open, where WritePlanTo's steps
** leave no room. Returns 1 when the file opened, every byte reached it
** and it closed. */
template <typename Fn>
int WriteLinesWith(const std::string &zPath, Fn fnWrite) {
  tPlanFile hFile = PlanFileOpen(zPath.c_str());
  if (hFile == PLAN_FILE_NONE) return 0;
  tPlanOut Out;
  PlanOutInit(&Out, hFile);
  fnWrite(&Out);
  int isWritten = PlanOutFlush(&Out);
  return PlanFileClose(hFile) && isWritten;
}

/* Runs the writer on the current plan into a scratch file and returns the
** text written, line ends made LF. */
inline std::string RunWriter(const char *zName) {
  std::string zPath = TestPath(zName);
  if (!WriteWithWriter(zPath)) return "<cannot write " + zPath + ">";
  return ReadText(zPath);
}

/* Splits text into its lines, without their line ends. */
inline std::vector<std::string> SplitLines(const std::string &s) {
  std::vector<std::string> a;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find('\n', i);
    if (j == std::string::npos) j = s.size();
    a.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return a;
}

/* Returns the lines of text that start with zPrefix. */
inline std::vector<std::string> LinesStarting(const std::string &s,
                                              const char *zPrefix) {
  std::vector<std::string> a;
  for (const std::string &z : SplitLines(s)) {
    if (z.compare(0, strlen(zPrefix), zPrefix) == 0) a.push_back(z);
  }
  return a;
}

#endif /* TEST_UTIL_H */
