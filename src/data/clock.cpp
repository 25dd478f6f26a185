/*
 * Implements the clock in two layers. The base class turns time-of-day readings into a
 * forward-only count and formats them. The wall clock reads local time from the system clock and
 * measures waits on the steady clock, scaled by the optional speed factor.
 */
#include "clock.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <thread>

namespace blend {
namespace {

std::tm localNow(double* fraction) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  if (fraction) {
    // This is the part of the current second that to_time_t dropped. For example, a reading at
    // 12:00:05.37 gives a tm for 12:00:05 and a fraction of 0.37.
    const auto sinceSecond = now - std::chrono::system_clock::from_time_t(t);
    *fraction = std::chrono::duration<double>(sinceSecond).count();
  }
  return tm;
}

}  // namespace

std::string Clock::timeOfDay() {
  // Truncating to whole seconds means 3725.67 prints as 01:02:05; the % 24 keeps the hour within a
  // day.
  const int total = static_cast<int>(secondsSinceMidnight());
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", total / 3600 % 24, total / 60 % 60,
                total % 60);
  return buffer;
}

double Clock::monotonicSeconds() {
  const double now = secondsSinceMidnight();
  // A reading below the one before means the clock passed midnight.
  if (lastTimeOfDay_ >= 0 && now < lastTimeOfDay_) days_ += 86400;
  lastTimeOfDay_ = now;
  return days_ + now;
}

SystemClock::SystemClock() {
  const char* text = std::getenv("BLENDCTL_CLOCK_SPEED");
  if (!text) return;
  char* end = nullptr;
  const double speed = std::strtod(text, &end);
  // Anything but a plain number above 1 (empty, words, nan, inf) leaves real time.
  if (end != text && *end == '\0' && std::isfinite(speed) && speed > 1) speed_ = speed;
}

Date SystemClock::today() {
  const std::tm tm = localNow(nullptr);
  return Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

double SystemClock::secondsSinceMidnight() {
  double fraction = 0;
  const std::tm tm = localNow(&fraction);
  const double seconds = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + fraction;
  // For example, 3725.678 becomes 372567 and then 3725.67; the digits past hundredths are cut off,
  // never rounded up.
  return static_cast<int>(seconds * 100) / 100.0;  // hundredths, as the station counts
}

double SystemClock::monotonicSeconds() {
  return speed_ *
         std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep(double seconds) {
  // With speed 4, sleep(2) waits 0.5 real seconds while monotonicSeconds advances by 2. Waits
  // measured on it therefore still see their full time.
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds / speed_));
}

}  // namespace blend
