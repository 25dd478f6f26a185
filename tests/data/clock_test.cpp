// The wall clock sped up for a demonstration on a sped-up plant: only a plain number above 1
// changes it, and then its waits and the readings that measure them move together.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "data/clock.h"

namespace blend {
namespace {

TEST(SystemClock, RunsFasterOnlyForAPlainNumberAboveOne) {
  const struct {
    const char* text;
    double speed;
  } cases[] = {{"20", 20}, {"2.5", 2.5}, {"1", 1}, {"0.5", 1}, {"-3", 1}, {"", 1},
               {"fast", 1}, {"20x", 1}, {"inf", 1}, {"nan", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    setenv("BLENDCTL_CLOCK_SPEED", c.text, 1);
    EXPECT_EQ(SystemClock().speed(), c.speed);
  }
  unsetenv("BLENDCTL_CLOCK_SPEED");
  EXPECT_EQ(SystemClock().speed(), 1);
}

TEST(SystemClock, ASpedUpWaitLastsItsTimeOnTheClockAndLessInRealTime) {
  setenv("BLENDCTL_CLOCK_SPEED", "100", 1);
  SystemClock clock;
  unsetenv("BLENDCTL_CLOCK_SPEED");
  const auto realStart = std::chrono::steady_clock::now();
  const double mark = clock.monotonicSeconds();
  clock.sleep(5);
  EXPECT_GE(secondsSince(clock, mark), 5);
  // 50 ms of real time; a whole 5 s would mean the speed was not applied to the wait.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count(), 4);
}

}  // namespace
}  // namespace blend
