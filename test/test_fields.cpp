/*
** test_fields.cpp - the fixed fields' short ways at the edges of their
** room.
**
** A line's room always takes its fields at their widest, so no export
** reaches a put whose room is cut short of a field; the puts of
** plan_fields.h keep their contract there all the same, and a short way
** taken where the room is too short for it would write past the room.
** PutAltitude is called here straight, at every room from none to past its
** widest field, for the altitudes either side of its short way's end (a
** million feet) and the ends of the 32-bit range: the text is the one
** snprintf writes, cut at the room as snprintf cuts it, and no byte past
** the room is touched. Runs on every platform (the unit suite, and under
** Wine).
*/
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "plan_fields.h"
#include "test_util.h"

namespace {

/* Returns the bits of d. */
uint64_t BitsOf(double d) {
  uint64_t iBits;
  memcpy(&iBits, &d, sizeof(iBits));
  return iBits;
}

/* The altitude field at every room from 0 to ALTITUDE_FIELD_MAX + 2, which
** holds ALTITUDE_FIELD_SHORT - 1, ALTITUDE_FIELD_SHORT and the rooms past
** it, for altitudes with six digits (the short way, 999999 the largest)
** and seven or more (the long way from 1000000 on), of either sign,
** fractions truncated, and those that saturate. Each is the text of
** "%0+7d.00" for the row's whole feet, cut at the room; the bytes from the
** room on keep their fill. */
TEST(PlanFields, AltitudeFieldAtEveryRoomAsSnprintfCuts) {
  const struct {
    double dAlt;   /* the altitude, feet */
    int32_t iAlt;  /* its whole feet as the field has them */
  } aCase[] = {
      {0.0, 0},
      {45000.9, 45000},
      {-0.5, 0},
      {-1000.0, -1000},
      {999999.0, 999999},
      {999999.9, 999999},
      {-999999.0, -999999},
      {1000000.0, 1000000},
      {-1000000.0, -1000000},
      {1000001.0, 1000001},
      {2147483647.0, INT32_MAX},
      {2147483648.0, INT32_MAX},
      {-2147483648.0, INT32_MIN},
  };
  const char kFill = 0x5A;
  for (const auto &c : aCase) {
    char sWant[32];
    int nWant = snprintf(sWant, sizeof(sWant), "%0+7d.00", (int)c.iAlt);
    ASSERT_LE(nWant, ALTITUDE_FIELD_MAX);
    for (int nRoom = 0; nRoom <= ALTITUDE_FIELD_MAX + 2; nRoom++) {
      char aBuf[ALTITUDE_FIELD_MAX + 8];
      memset(aBuf, kFill, sizeof(aBuf));
      char *zEnd = PutAltitude(aBuf, aBuf + nRoom, BitsOf(c.dAlt));
      int nTake = nWant < nRoom ? nWant : nRoom;
      ASSERT_EQ(nTake, zEnd - aBuf) << c.dAlt << " in a room of " << nRoom;
      EXPECT_EQ(std::string(sWant, (size_t)nTake), std::string(aBuf, (size_t)nTake))
          << c.dAlt << " in a room of " << nRoom;
      for (size_t i = (size_t)nRoom; i < sizeof(aBuf); i++) {
        ASSERT_EQ(kFill, aBuf[i]) << c.dAlt << " in a room of " << nRoom
                                  << " wrote byte " << i;
      }
    }
  }
}

}  // namespace
