#include "apps/common/TickStats.h"

#include <gtest/gtest.h>

namespace {

TEST(TickStats, WritesCountMeanP99AndMaxOfThePeriodThenForgetsThem) {
  struct Case {
    std::vector<double> ticks;
    const char* line;
  };
  const Case cases[] = {
      {{}, "ticks 0"},
      {{4.0}, "ticks 1 mean 4.00 p99 4.00 max 4.00"},
      {{1, 2, 3}, "ticks 3 mean 2.00 p99 3.00 max 3.00"},
  };
  for (const Case& c : cases) {
    apps::TickStats stats;
    for (double t : c.ticks) stats.Add(t);
    EXPECT_EQ(stats.TakeLine(), c.line);
    EXPECT_EQ(stats.TakeLine(), "ticks 0") << "a period's ticks are forgotten once written";
  }
  apps::TickStats hundred;
  for (int i = 100; i >= 1; --i) hundred.Add(i);  // the 99th of 1..100 ms is 99
  EXPECT_EQ(hundred.TakeLine(), "ticks 100 mean 50.50 p99 99.00 max 100.00");
}

}  // namespace
