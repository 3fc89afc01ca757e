/*
** test_oracles.h - what the tests hold the module's output to, written
** once: the type letter of each item kind, the double of a bit pattern,
** and a text with its CR LF line ends made LF. The test programs, the
** fuzz checks, the state host and the number check include it; it needs
** nothing of the module but the record's integer types.
*/
#ifndef TEST_ORACLES_H
#define TEST_ORACLES_H

#include <stdint.h>
#include <string.h>

#include <string>

#include "expected_texts.h"

/* Returns the type letter a waypoint line of an item of kind navtype
** carries, or NULL for a kind FS2000 does not know (its line is written
** as a comment with the letter U). */
inline const char *ExpectedTypeLetter(int32_t navtype) {
  static const struct {
    int32_t navtype;      /* the host's item kind */
    const char *zLetter;  /* FS2000's letter for it */
  } aLetter[] = {
      {1, "N"},   /* ID_NDB */     {3, "V"},   /* ID_VOR */
      {4, "A"},   /* ID_AIRPORT */ {9, "I"},   /* ID_GPS */
      {11, "I"},  /* ID_TOC */     {12, "I"},  /* ID_BOD */
      {13, "JA"}, /* ID_JROUTE */  {14, "VA"}, /* ID_VAWY */
      {15, "V"},  /* SID_VOR */    {16, "N"},  /* SID_NDB */
      {17, "I"},  /* SID_FIX */    {20, "V"},  /* STAR_VOR */
      {21, "N"},  /* STAR_NDB */   {22, "I"},  /* STAR_FIX */
  };
  for (const auto &Row : aLetter) {
    if (Row.navtype == navtype) return Row.zLetter;
  }
  return NULL;
}

/* Returns the double whose bit pattern is iBits. */
inline double FromBits(uint64_t iBits) {
  double d;
  memcpy(&d, &iBits, sizeof(d));
  return d;
}

/* Returns s with every CR that directly precedes an LF removed: a file's
** text as LF line ends give it. */
inline std::string DropCrBeforeLf(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

#endif /* TEST_ORACLES_H */
