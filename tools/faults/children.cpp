/*
 * Starts a program with posix_spawn, its environment being the given entries plus every inherited
 * entry they do not override, with standard error appended to a log and standard output either
 * sent to the same log or captured through a pipe to read its first line. The exit status is kept
 * in status_ once ended() or wait() reaps the process, and the destructor and move assignment kill
 * and reap a child not yet reaped, so none is left behind. A moved-from or unstarted object has
 * pid_ -1 and reports 255.
 */
#include "children.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace faults {
namespace {

// For example, a child ended by SIGKILL (9) gives 137; a status that is neither an exit nor a
// signal gives 255.
int statusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return 255;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::filesystem::path& log, bool output) {
  std::vector<std::string> env(environment);
  // Names are compared up to the first '=', so an inherited entry is dropped when `environment`
  // sets the same name; the given entries come first.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& mine : environment)
      replaced = replaced || mine.substr(0, mine.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  // These pointers point into env and copy, which must outlive the posix_spawn call below.
  std::vector<char*> envp, args;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy(argv);
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);

  int pipeEnds[2] = {-1, -1};
  // If the pipe cannot be made, pid_ stays -1, so firstLine() is empty and ended() reports 255.
  if (output && pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in order, so in the no-output case standard output is duplicated from the log
  // already opened on standard error.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (output)
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  else
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  // No PATH search is done, so args[0] must be a path to the program.
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (!output) return;
  ::close(pipeEnds[1]);
  // The write end was closed just above, so read() returns 0 once the child's copies close;
  // reading stops at that point, at a newline (which is not kept), or after 30 s.
  const auto start = std::chrono::steady_clock::now();
  char c;
  while (pid_ > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    pollfd fd{pipeEnds[0], POLLIN, 0};
    if (poll(&fd, 1, 1000) <= 0) continue;
    if (::read(pipeEnds[0], &c, 1) != 1 || c == '\n') break;
    firstLine_ += c;
  }
  ::close(pipeEnds[0]);
}

Child::~Child() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_), status_(other.status_), firstLine_(std::move(other.firstLine_)) {
  other.pid_ = -1;
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    pid_ = other.pid_;
    status_ = other.status_;
    firstLine_ = std::move(other.firstLine_);
    other.pid_ = -1;
  }
  return *this;
}

std::optional<int> Child::ended() {
  // A child that never started counts as ended with 255, so running() is false for it.
  if (pid_ <= 0) return status_.value_or(255);
  if (status_) return status_;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = statusOf(raw);
  return status_;
}

bool Child::running() {
  return pid_ > 0 && !ended();
}

void Child::signal(int number) {
  if (running()) ::kill(pid_, number);
}

int Child::wait() {
  if (pid_ <= 0) return status_.value_or(255);
  if (!status_) {
    int raw = 0;
    // The wait is retried when a signal interrupts it.
    while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    status_ = statusOf(raw);
  }
  return *status_;
}

}  // namespace faults
