#pragma once
// Setting the computer's clock, where the station may: as root directly, otherwise through the
// system's time service (timedatectl), which decides by its own policy. Tests give their own
// setter, so that no test ever changes the machine's clock.

#include <string>

#include "data/clock.h"
#include "data/date.h"

namespace blend {

class ClockSetter {
 public:
  enum class Result {
    Set,
    Impossible,  // no such day or time: the clock refused it
    NotAllowed,  // this station may not set the clock; why() says what the system answered
  };
  virtual ~ClockSetter() = default;
  // Sets the local date and time of day together.
  virtual Result set(Date date, int hours, int minutes, int seconds) = 0;
  virtual std::string why() const { return {}; }
};

class SystemClockSetter : public ClockSetter {
 public:
  Result set(Date date, int hours, int minutes, int seconds) override;
  std::string why() const override { return why_; }

 private:
  std::string why_;
};

// What DTSET does when a field is left: the date typed with the time of day the station's clock
// has now, or the time typed with today's date. Nothing else is changed: a date the clock
// refuses leaves the time as it was, and the other way round.
ClockSetter::Result setClockDate(Clock& clock, ClockSetter& setter, Date date);
ClockSetter::Result setClockTime(Clock& clock, ClockSetter& setter, int hours, int minutes,
                                 int seconds);

// The message for a station that may not set the clock (UTF-8).
std::string notAllowedText(const ClockSetter& setter);

}  // namespace blend
