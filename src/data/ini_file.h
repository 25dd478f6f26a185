#pragma once
// A Windows-style profile (INI) file: "[Section]" lines, each followed by "key=value" lines.
//
// Section and key names match without regard to ASCII case; blanks around names and values are
// removed; the first of two equal keys wins. Values are CP874 bytes. Lines end in CR LF, LF or a
// lone CR. A file that begins with the UTF-8 byte-order mark is read as UTF-8 (its values come
// out in CP874) and written back as UTF-8 with the mark; lines nobody changed keep their bytes.
//
// Writing a key replaces its line in place, or adds it at the end of its section, or adds the
// section at the end of the file. The file is read once and written whole by save().
//
// A file that exists but cannot be taken in (unreadable, not a plain file, UTF-16, binary) reads
// as empty and is never written: what it holds is unknown, and writing the keys this program
// knows over it would lose the rest.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace blend {

struct IniReadProblem {
  enum class Kind {
    EmptyPath,       // no file named at all
    Directory,       // the path names a folder
    NotRegularFile,  // a FIFO, socket or device: reading it could block or never end
    Unreadable,      // the system refused or failed the read (rights, I/O error): see `error`
    Utf16,           // UTF-16 text (with or without a byte-order mark), which is not read
    NotText,         // NUL bytes in the text: a damaged file or no text file at all
  };
  Kind kind;
  int error = 0;  // the system's error number, for Unreadable
};

class IniFile {
 public:
  // Reads the file. Never blocks: a FIFO or device is refused without being read.
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }
  bool existedOnDisk() const { return existed_; }

  // Set when the file could not be taken in; a file that simply does not exist has no problem.
  const std::optional<IniReadProblem>& problem() const { return problem_; }

  // The value of a key, or nothing when the section or key is absent.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;

  // Line breaks in a value would split it into other lines of the file; they become blanks.
  void setValue(std::string_view section, std::string_view key, std::string_view value);

  // Writes the whole file (CR LF line ends) when anything changed. True when it was written or
  // nothing had changed; false when nothing was written: the file could not be read, its mode
  // marks it read-only (no write permission for anyone, which the program honours even where
  // the system would let it write), the system refuses the write, or the disk is full.
  //
  // A new file, and an existing one in a folder this process may write, is written under a
  // temporary name beside it and renamed into place, keeping the old file's mode and owner: a
  // crash leaves the old file or the new one, never a mix. Where renaming would lose something
  // (a folder this process may not write, a file with other hard links, an owner it cannot give
  // the new file) the file is written in place instead: first what the new content adds beyond
  // the old end (a full disk stops the write there and the old length is restored, so nothing
  // old was overwritten), then the rest over the old bytes, then cut to the new length. A crash
  // in the middle of that can leave a mix of old and new lines.
  bool save();

 private:
  enum class Encoding { Cp874, Utf8WithMark };
  struct Line {
    std::string text;     // the line as stored, in the file's encoding
    std::string section;  // CP874: the section the line belongs to, as written in its header
    std::string key;      // CP874: empty unless the line is "key=value"
    std::string value;    // CP874
  };

  void parse(std::string_view content);
  std::string stored(std::string_view cp874) const;  // a line as the file's encoding holds it
  // Who owns the file being replaced and its mode, which the new file takes over.
  struct Ownership {
    unsigned uid, gid, mode;
  };
  static bool replaceWhole(const std::filesystem::path& target, const std::string& content,
                           const Ownership* keep);
  static bool writeInPlace(int fd, const std::string& content);

  std::filesystem::path path_;
  std::vector<Line> lines_;
  Encoding encoding_ = Encoding::Cp874;
  std::optional<IniReadProblem> problem_;
  bool existed_ = false;
  bool dirty_ = false;
};

}  // namespace blend
