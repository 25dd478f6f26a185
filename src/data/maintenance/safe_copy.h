#pragma once
// Copies that are either complete or not there: the bytes go to a temporary file beside the
// destination, are flushed to the drive, read back and checked, and only then renamed over the
// destination. Whatever fails on the way (a full disk, a drive that refuses writes, a short
// read), the destination and the source are as they were and the temporary file is gone. A copy
// killed half-way leaves TARGET.part<pid>, which the next copy into that folder removes once
// its writer is gone (data/table/temporary_files.h).
//
// A copy is written as it is made (CopyBeside), a piece at a time, so that copying a table of a
// million records holds no more of it in memory than a piece: what is read back is checked
// against a checksum of what was written, and the first bytes (a table's header, written again
// at the end with its count) byte for byte.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace blend {

// A 64-bit checksum of a stream of bytes, the same however the stream is cut into pieces.
class StreamSum {
 public:
  void add(std::string_view bytes);
  std::uint64_t value() const;

 private:
  void stripe(const char* p);
  std::uint64_t lanes_[4] = {0x9E3779B185EBCA87ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL,
                             0x85EBCA77C2B2AE63ULL};
  char pending_[32] = {};
  std::size_t pendingLength_ = 0;
  std::uint64_t total_ = 0;
};

// One copy being written beside its destination.
class CopyBeside {
 public:
  CopyBeside() = default;
  ~CopyBeside();  // a copy neither put in place nor kept goes
  CopyBeside(const CopyBeside&) = delete;
  CopyBeside& operator=(const CopyBeside&) = delete;

  // Makes the temporary file beside `target` (removing what killed copies left in that folder;
  // a file put back over another keeps that file's mode and owner). Its first `headLength`
  // bytes are left for the head that finish() writes (a table's header, which knows its count
  // only at the end). False with the reason.
  bool begin(const std::filesystem::path& target, std::string& why, std::size_t headLength = 0);
  // The next bytes of the copy, after the head (kept in a buffer of about 1 MiB and written as
  // it fills).
  bool append(std::string_view bytes, std::string& why);
  // Writes the head (exactly headLength bytes), flushes the file to the drive and reads it all
  // back: the head must come back as written and the rest as its checksum says. On failure the
  // file is removed.
  bool finish(std::string_view head, std::string& why);
  // Renames the finished copy over its destination and flushes the folder.
  bool putInPlace(std::string& why);
  // The temporary file (for a caller that puts it in place itself).
  const std::filesystem::path& temp() const { return temp_; }
  // Leaves the finished file to the caller, who puts it in place or removes it.
  std::filesystem::path release();
  void discard();

 private:
  bool flushBuffer(std::string& why);

  std::filesystem::path target_, temp_;
  int fd_ = -1;
  std::string buffer_;
  std::size_t headLength_ = 0;
  std::uint64_t written_ = 0;  // bytes in the file, the head's room included
  StreamSum sum_;
  bool finished_ = false;
};

// A whole file's bytes; false with the reason when it cannot be read completely.
bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::string& why);

// Writes `bytes` to a temporary file beside `target`, flushes and reads it back. On success
// `temp` names it (for putInPlace or discardTemp); on failure it is removed and `why` says why.
bool writeVerified(const std::filesystem::path& target, const std::string& bytes,
                   std::filesystem::path& temp, std::string& why);

// Renames the verified temporary file over `target` and flushes the folder.
bool putInPlace(const std::filesystem::path& temp, const std::filesystem::path& target,
                std::string& why);

void discardTemp(const std::filesystem::path& temp);

}  // namespace blend
