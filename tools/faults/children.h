#pragma once
// The processes a campaign runs: started with their output going to a file, signalled, and
// looked at without waiting.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace faults {

class Child {
 public:
  Child() = default;
  // Starts `argv` with `environment` added to this process's, its output (standard output too
  // when `output` is set) appended to `log`. With `output`, the first line it prints is read
  // back (waiting up to 30 s) into firstLine().
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const std::filesystem::path& log, bool output = false);
  ~Child();
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;

  bool running();
  void signal(int number);
  // Waits for the end; the exit status, or 128 + the signal that ended it.
  int wait();
  // The status once ended, without waiting.
  std::optional<int> ended();
  const std::string& firstLine() const { return firstLine_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string firstLine_;
};

}  // namespace faults
