#pragma once
// The one clock of the station: today's date, the time of day, seconds since midnight, waits.
// Tests use a clock they advance themselves.

#include <string>

#include "date.h"

namespace blend {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date today() = 0;
  // Seconds since midnight with hundredths; starts again from 0 at midnight.
  virtual double secondsSinceMidnight() = 0;
  // Blocks the calling thread.
  virtual void sleep(double seconds) = 0;
  // Seconds on a clock that only ever moves forward, from an arbitrary origin: what waits
  // measure, so that a wait across midnight lasts its full time. A clock that does not say
  // otherwise counts the time of day on from midnight to midnight, which holds as long as it is
  // read at least once a day.
  virtual double monotonicSeconds();

  // HH:MM:SS on a 24-hour clock.
  std::string timeOfDay();

 private:
  double lastTimeOfDay_ = -1;
  double days_ = 0;  // whole days passed since the first reading, in seconds
};

// Seconds passed since `mark`, a reading of monotonicSeconds(): how every wait is measured.
inline double secondsSince(Clock& clock, double mark) {
  return clock.monotonicSeconds() - mark;
}

// The difference of two times of day, as older code measured waits: a wait that spans midnight
// ends early with it. Waits use secondsSince() instead.
inline double elapsedSince(Clock& clock, double start) {
  const double d = clock.secondsSinceMidnight() - start;
  return d < 0 ? -d : d;
}

// The wall clock. Its waits run BLENDCTL_CLOCK_SPEED times faster when that variable holds a
// number above 1 (read once, as the clock is made): a demonstration on a plant simulator sped up
// as much then goes through its weighing and mixing times at the plant's pace. The time of day
// and the date stay the wall clock's, so the rows written record when things really happened.
class SystemClock : public Clock {
 public:
  SystemClock();
  double speed() const { return speed_; }
  Date today() override;
  double secondsSinceMidnight() override;
  void sleep(double seconds) override;
  double monotonicSeconds() override;

 private:
  double speed_ = 1;
};

}  // namespace blend
