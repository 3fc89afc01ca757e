/*
** test_plan_sizes.cpp - the size table of plan_sizes.h, which the tests of
** failed writes run over: its exact cases must come out at the sizes they
** were made for, or the page and buffer edges would go untested.
*/
#include <gtest/gtest.h>

#include "plan_sizes.h"
#include "test_util.h"

namespace {

TEST(PlanSizes, ExactCasesHaveTheirSize) {
  /* The tables of failing writes rely on these sizes. */
  std::vector<tSizeCase> aCase = PlanSizeCases();
  int nExact = 0;
  for (const tSizeCase &c : aCase) {
    if (c.nWantedBytes) {
      nExact++;
      EXPECT_EQ(c.nWantedBytes, c.nBytes) << c.zWhat;
    }
  }
  EXPECT_EQ(12, nExact);
}

}  // namespace
