#include "ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "cp874.h"
#include "text_util.h"

namespace blend {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that an error the close reports (a deferred network write) is seen.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::optional<std::string> readAll(int fd, int& error) {
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return content;
    } else if (errno != EINTR) {
      error = errno;
      return std::nullopt;
    }
  }
}

bool writeAllAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

// UTF-16 shows itself by its byte-order mark, or without one by the zero byte that goes with
// each ASCII character ("[" is 5B 00 or 00 5B).
bool looksLikeUtf16(std::string_view content) {
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF")) return true;
  return content.size() >= 2 && (content[0] == '\0') != (content[1] == '\0');
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
  using Kind = IniReadProblem::Kind;
  if (path_.empty()) {
    problem_ = IniReadProblem{Kind::EmptyPath};
    return;
  }
  // Looked at before it is opened: opening a device can do things (a serial port raises its
  // lines), and a FIFO would wait for a writer.
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    // Nothing there (or a file where a folder should be): the completion makes the file. Any
    // other failure (a folder that may not be searched, an I/O error) leaves it unknown whether
    // a file is there, so it is not taken for a missing one.
    if (errno != ENOENT && errno != ENOTDIR) problem_ = IniReadProblem{Kind::Unreadable, errno};
    return;
  }
  existed_ = true;
  if (S_ISDIR(st.st_mode)) {
    problem_ = IniReadProblem{Kind::Directory};
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    problem_ = IniReadProblem{Kind::NotRegularFile};
    return;
  }
  // Non-blocking and checked again once open, for a file swapped for a FIFO in between.
  FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    problem_ = IniReadProblem{Kind::Unreadable, errno};
    return;
  }
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    problem_ = IniReadProblem{S_ISDIR(st.st_mode) ? Kind::Directory : Kind::NotRegularFile};
    return;
  }
  int error = 0;
  const std::optional<std::string> content = readAll(fd.get(), error);
  if (!content) {
    problem_ = IniReadProblem{Kind::Unreadable, error};
    return;
  }
  if (looksLikeUtf16(*content)) {
    problem_ = IniReadProblem{Kind::Utf16};
    return;
  }
  if (content->find('\0') != std::string::npos) {
    problem_ = IniReadProblem{Kind::NotText};
    return;
  }
  parse(*content);
}

void IniFile::parse(std::string_view content) {
  if (content.starts_with(kUtf8Mark)) {
    encoding_ = Encoding::Utf8WithMark;
    content.remove_prefix(kUtf8Mark.size());
  }
  std::string section;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = content.size();
    std::string text(content.substr(pos, end - pos));
    pos = end + (content.substr(end, 2) == "\r\n" ? 2 : 1);

    const std::string decoded = encoding_ == Encoding::Utf8WithMark ? utf8ToCp874(text) : text;
    Line line{std::move(text), section, {}, {}};
    const std::string trimmed = trim(decoded);
    if (!trimmed.empty() && trimmed.front() == '[') {
      const std::size_t close = trimmed.find(']');
      section = trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      line.section = section;
    } else if (const std::size_t eq = decoded.find('=');
               eq != std::string::npos && trimmed[0] != ';') {
      line.key = trim(decoded.substr(0, eq));
      line.value = trim(decoded.substr(eq + 1));
    }
    lines_.push_back(std::move(line));
  }
}

std::string IniFile::stored(std::string_view cp874) const {
  return encoding_ == Encoding::Utf8WithMark ? cp874ToUtf8(cp874) : std::string(cp874);
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  for (const Line& line : lines_)
    if (!line.key.empty() && equalsIgnoringCase(line.section, section) &&
        equalsIgnoringCase(line.key, key))
      return line.value;
  return std::nullopt;
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
  std::string clean(value);
  for (char& c : clean)
    if (c == '\r' || c == '\n') c = ' ';

  // Where the section's lines end (after its last non-blank line), if the section exists.
  std::optional<std::size_t> insertAt;
  std::string sectionName;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Line& line = lines_[i];
    if (!equalsIgnoringCase(line.section, section)) continue;
    sectionName = line.section;
    if (!line.key.empty() && equalsIgnoringCase(line.key, key)) {
      if (line.value == clean && existed_) return;  // rewriting it would change nothing
      dirty_ = true;
      line.value = clean;
      line.text = stored(line.key + "=" + clean);
      return;
    }
    if (!trim(line.text).empty()) insertAt = i + 1;
  }
  dirty_ = true;
  const std::string keyLine = std::string(key) + "=" + clean;
  if (insertAt) {
    Line line{stored(keyLine), sectionName, std::string(key), clean};
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*insertAt), std::move(line));
    return;
  }
  if (!lines_.empty() && !trim(lines_.back().text).empty()) lines_.push_back({"", "", {}, {}});
  const std::string header = "[" + std::string(section) + "]";
  lines_.push_back({stored(header), std::string(section), {}, {}});
  lines_.push_back({stored(keyLine), std::string(section), std::string(key), clean});
}

bool IniFile::replaceWhole(const std::filesystem::path& target, const std::string& content,
                           const Ownership* keep) {
  std::filesystem::path temp = target;
  temp += ".tmp";
  ::unlink(temp.c_str());  // left by a station that died while writing
  // A new file gets the mode the process's umask gives; a replaced one its old mode and owner.
  FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           keep ? 0600 : 0666));
  if (fd.get() < 0) return false;
  bool ok = true;
  if (keep) {
    // The owner first: changing it clears the set-id bits that the mode then puts back.
    if (keep->uid != ::geteuid() || keep->gid != ::getegid())
      ok = ::fchown(fd.get(), keep->uid, keep->gid) == 0;
    ok = ok && ::fchmod(fd.get(), keep->mode) == 0;
  }
  ok = ok && writeAllAt(fd.get(), content, 0) && ::fsync(fd.get()) == 0;
  ok = fd.close() && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself lasts once the folder is on disk too.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

bool IniFile::writeInPlace(int fd, const std::string& content) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const auto oldSize = static_cast<std::size_t>(st.st_size);
  const std::string_view bytes(content);
  if (bytes.size() > oldSize &&
      !writeAllAt(fd, bytes.substr(oldSize), static_cast<off_t>(oldSize))) {
    // The disk is full (or the write failed otherwise) before an old byte was touched.
    [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(oldSize));
    return false;
  }
  if (!writeAllAt(fd, bytes.substr(0, std::min(bytes.size(), oldSize)), 0)) return false;
  if (bytes.size() < oldSize && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
    return false;
  return ::fsync(fd) == 0;
}

bool IniFile::save() {
  if (!dirty_) return true;
  if (problem_) return false;
  std::string content = encoding_ == Encoding::Utf8WithMark ? std::string(kUtf8Mark) : "";
  for (const Line& line : lines_) content += line.text + "\r\n";

  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT || !replaceWhole(path_, content, nullptr)) return false;
  } else {
    if (!S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & 0222) == 0) return false;  // marked read-only: it stays as it is
    // Written where it really is: renaming over a symbolic link would replace the link.
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path_, ec);
    if (ec) return false;
    // Whether this process may write the file itself, asked of the system (rights, ACLs, a
    // read-only mount): a folder it may write must not let it replace a file it may not.
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    const Ownership keep{st.st_uid, st.st_gid, st.st_mode & 07777u};
    const bool replaced = st.st_nlink == 1 && replaceWhole(target, content, &keep);
    if (!replaced && !writeInPlace(fd.get(), content)) return false;
    if (!fd.close() && !replaced) return false;
  }
  existed_ = true;
  dirty_ = false;
  return true;
}

}  // namespace blend
