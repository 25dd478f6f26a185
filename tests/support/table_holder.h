#pragma once
// Another station for a test: a process of its own that opens a table exclusively and keeps it
// until the object goes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "data/table/dbf_table.h"
#include "support/scripted_errors.h"

namespace blend::test {

// Another station: a process that opens a table exclusively and keeps it until it is ended.
class Holder {
 public:
  explicit Holder(const std::filesystem::path& table) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      ScriptedErrors quiet;
      Table t(quiet);
      const char answer = t.open(table, OpenMode::Exclusive) ? 'r' : 'x';
      (void)!::write(fds[1], &answer, 1);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char answer = 0;
    held_ = ::read(fds[0], &answer, 1) == 1 && answer == 'r';
    ::close(fds[0]);
  }
  ~Holder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

}  // namespace blend::test
