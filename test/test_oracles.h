/*
** test_oracles.h - what the tests hold the module's output to, written
** once: the type letter of each item kind (and that the kinds
** test_values.h names for items without letters have none), a double's
** neighbours (the double of a bit pattern is test_values.h's), the exact
** "%.2f" of a double by integer arithmetic of its own, and a text with its
** CR LF line ends made LF. The fields and lines made of them are
** reference_lines.h's, which includes this. The test programs, the fuzz
** checks, the state host and the number check include it; it needs
** nothing of the module but the record's integer types.
*/
#ifndef TEST_ORACLES_H
#define TEST_ORACLES_H

#include <stdint.h>
#include <string.h>

#include <string>

#include "expected_texts.h"
#include "test_values.h"

/* Returns the type letter a waypoint line of an item of kind navtype
** carries, or NULL for a kind FS2000 does not know (its line is written
** as a comment with the letter U). The host's codes are written here as
** numbers, not by plan_source.h's names, so that a wrong code there shows. */
constexpr const char *ExpectedTypeLetter(int32_t navtype) {
  const struct {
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

/* The kinds test_values.h names for items without letters have none. */
static_assert(ExpectedTypeLetter(KIND_UNLISTED) == NULL &&
                  ExpectedTypeLetter(KIND_UNLISTED_GAP) == NULL &&
                  ExpectedTypeLetter(KIND_PAST_LISTED) == NULL &&
                  ExpectedTypeLetter(KIND_NEGATIVE) == NULL,
              "a KIND_ constant for an unlisted kind is a listed one");
/* The kinds the random plans draw from take in the highest listed one. */
static_assert(ExpectedTypeLetter(KIND_DRAWN_END - 3) != NULL &&
                  ExpectedTypeLetter(KIND_DRAWN_END - 2) == NULL &&
                  ExpectedTypeLetter(KIND_DRAWN_END - 1) == NULL,
              "KIND_DRAWN_END is not two past the highest listed kind");

/* Returns the double iStep doubles above the positive dValue (below it
** for a negative iStep): its bit pattern moved by iStep. */
inline double StepDouble(double dValue, int64_t iStep) {
  uint64_t iBits;
  memcpy(&iBits, &dValue, sizeof(iBits));
  return FromBits(iBits + (uint64_t)iStep);
}

/* Returns the magnitude of the finite double dValue in hundredths, rounded
** half to even as "%.2f" rounds in the default mode, or -1 for a NaN, an
** infinity or a magnitude of 2^53 and more. Its own way, from the bits:
** the magnitude is iMant / 2^iShift, so the hundredths are iMant * 100
** divided by 2^iShift, with the remainder against the divisor's other
** part deciding the rounding. iMant * 100 stays below 2^60 and 2^iShift
** fits 64 bits up to a shift of 63, so no wider type is needed; from a
** shift of 64 on, the magnitude times 100 is below 2^60 / 2^64, less
** than half, and rounds to 0. */
inline int64_t ExactHundredths(double dValue) {
  uint64_t iBits;
  memcpy(&iBits, &dValue, sizeof(iBits));
  uint32_t iField = (uint32_t)(iBits >> 52) & 0x7FFu;
  uint64_t iMant = iBits & ((UINT64_C(1) << 52) - 1);
  /* A denormal's (and zero's) lowest bit is worth 2^-1074. */
  int32_t iShift = 1074;
  if (iField != 0) {
    iMant |= UINT64_C(1) << 52;
    iShift = 1075 - (int32_t)iField;
  }
  if (iField == 0x7FFu || iShift < 0) return -1;
  if (iShift >= 64) return 0;
  uint64_t iNum = iMant * 100;
  uint64_t iDiv = UINT64_C(1) << iShift;
  uint64_t iQuot = iNum / iDiv;
  uint64_t iRem = iNum % iDiv;
  /* Past the half rounds up, exactly the half to the even quotient. */
  if (iRem > iDiv - iRem || (iRem == iDiv - iRem && (iQuot & 1))) iQuot++;
  return (int64_t)iQuot;
}

/* Returns the text "%.2f" writes for the finite double dValue below 2^53
** in magnitude, in the C locale, from ExactHundredths: "-" for a set sign
** bit (-0.00 too), the whole part, ".", two decimals; "" for any other
** value. */
inline std::string ExactHundredthsText(double dValue) {
  int64_t iHundredths = ExactHundredths(dValue);
  if (iHundredths < 0) return "";
  uint64_t iBits;
  memcpy(&iBits, &dValue, sizeof(iBits));
  std::string z = iBits >> 63 ? "-" : "";
  z += std::to_string(iHundredths / 100);
  z += '.';
  z += (char)('0' + iHundredths % 100 / 10);
  z += (char)('0' + iHundredths % 10);
  return z;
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
