/*
 * Sets the machine's date and time from a date plus hours, minutes and seconds.
 * SystemClockSetter::set turns them into local time with mktime, then sets the real-time clock
 * directly when running as root, or otherwise runs timedatectl without a shell. A refusal's reason
 * is kept in why_ for notAllowedText. setClockDate keeps the current time of day and changes only
 * the date; setClockTime keeps today's date.
 */
#include "clock_setter.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

extern char** environ;

namespace blend {
namespace {

bool validTime(int h, int m, int s) { return h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60; }

// Runs a program without a shell; its exit status, or -1.
int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  // args is taken by value so data() gives the writable char* that posix_spawnp's argv needs.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A signal interrupting the wait is retried so the child's exit status is still collected.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal answers -1, like a program that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ClockSetter::Result SystemClockSetter::set(Date date, int hours, int minutes, int seconds) {
  if (date.empty() || !validTime(hours, minutes, seconds)) return Result::Impossible;
  std::tm local{};
  local.tm_year = date.year() - 1900;
  local.tm_mon = date.month() - 1;
  local.tm_mday = date.day();
  local.tm_hour = hours;
  local.tm_min = minutes;
  local.tm_sec = seconds;
  // -1 leaves daylight saving to mktime, which also rejects a date such as 31 February through its
  // -1 result.
  local.tm_isdst = -1;
  const time_t when = std::mktime(&local);
  if (when == static_cast<time_t>(-1)) return Result::Impossible;
  // Only root may call clock_settime; any other user goes through the time service.
  if (::geteuid() == 0) {
    const timespec ts{when, 0};
    if (::clock_settime(CLOCK_REALTIME, &ts) == 0) return Result::Set;
    why_ = std::strerror(errno);
    return Result::NotAllowed;
  }
  // The time service asks its own policy (and refuses while the clock is kept by network time).
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(),
                date.day(), hours, minutes, seconds);
  const int status = run({"timedatectl", "--no-ask-password", "set-time", text});
  if (status == 0) return Result::Set;
  why_ = status < 0 ? "timedatectl is not available" : "timedatectl refused";
  return Result::NotAllowed;
}

ClockSetter::Result setClockDate(Clock& clock, ClockSetter& setter, Date date) {
  if (date.empty()) return ClockSetter::Result::Impossible;
  const double now = clock.secondsSinceMidnight();
  const int whole = static_cast<int>(std::floor(now));
  // For example, 45296.7 seconds gives whole 45296, which is 12:34:56.
  return setter.set(date, whole / 3600, whole / 60 % 60, whole % 60);
}

ClockSetter::Result setClockTime(Clock& clock, ClockSetter& setter, int hours, int minutes,
                                 int seconds) {
  if (!validTime(hours, minutes, seconds)) return ClockSetter::Result::Impossible;
  return setter.set(clock.today(), hours, minutes, seconds);
}

std::string notAllowedText(const ClockSetter& setter) {
  std::string text =
      "เครื่องนี้ไม่อนุญาตให้โปรแกรมตั้งวันที่และเวลา (ต้องเป็นผู้ดูแลระบบ หรือบริการเวลาของระบบต้องยอมให้ตั้ง) "
      "วันที่และเวลาของเครื่องยังเป็นค่าเดิม";
  if (!setter.why().empty()) text += " [" + setter.why() + "]";
  return text;
}

}  // namespace blend
