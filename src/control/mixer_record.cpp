/*
 * Writes MixerRecord as fixed 1024-byte text slots and reads them back. Each slot carries a
 * sequence number and an FNV-1a sum over its text. Parsing rejects anything out of the exact line
 * order. MixerRecordFile keeps two slots: read takes the valid slot with the highest sequence and
 * remembers it, and write puts sequence + 1 at the slot chosen by that number's parity, which is
 * the other one, then waits for fdatasync before counting it as written.
 */
#include "mixer_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "data/paths.h"

namespace blend {
namespace {

// First line of every slot; a slot that does not start with it is not read.
constexpr std::string_view kHead = "BLENDCTL MIXER 1";
// The order is always written as exactly 48 bytes, and a slot with any other length is refused.
constexpr std::size_t kOrderSize = 48;

// FNV-1a over the slot's lines: a torn or overwritten slot does not pass it.
std::uint64_t checkSum(std::string_view text) {
  // The 64-bit FNV offset basis and prime.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

const char* mixerWord(MixerRecord::Mixer m) {
  switch (m) {
    case MixerRecord::Mixer::Loading:
      return "LOADING";
    case MixerRecord::Mixer::Gate:
      return "GATE";
    case MixerRecord::Mixer::Empty:
      break;
  }
  return "EMPTY";
}

// Reads "WORD rest\n" off the front of `text`; the rest of the line, or nothing.
std::optional<std::string_view> line(std::string_view& text, std::string_view word) {
  // The word must be followed by a space, so "H1" does not match a line "H10 ..."; a line without
  // a closing newline gives nothing. On success the line is consumed from `text`.
  if (!text.starts_with(word) || text.size() <= word.size() || text[word.size()] != ' ')
    return std::nullopt;
  text.remove_prefix(word.size() + 1);
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(0, end);
  text.remove_prefix(end + 1);
  return rest;
}

template <typename T>
std::optional<T> numberIn(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be the number: "12a" and an empty field both give nothing.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string systemReason(int error) {
  return std::strerror(error);
}

}  // namespace

std::filesystem::path mixerRecordPath(const Settings& settings) {
  return nativePath(settings.CDRV2, "MIXSTATE.DAT");
}

bool MixerRecord::idle() const {
  if (mixer != Mixer::Empty) return false;
  for (const Hopper& h : hoppers)
    if (h.emptying) return false;
  return true;
}

std::string mixerSlotText(const MixerRecord& r, std::uint64_t sequence) {
  // Cut or padded with blanks, so "ABC" becomes ABC and 45 blanks. Read back, the order keeps
  // those blanks.
  std::string order = r.order.substr(0, kOrderSize);
  order.resize(kOrderSize, ' ');
  std::string text(kHead);
  text += "\nSEQ " + std::to_string(sequence) + "\nORDER " + order + "\nLEFT " +
          std::to_string(r.left) + "\nMIXER " + mixerWord(r.mixer) + " " +
          std::to_string(r.mixerBatch) + "\n";
  for (int n = 1; n <= 8; ++n) {
    const MixerRecord::Hopper& h = r.hoppers[n - 1];
    char weight[48] = "-";
    // Three decimals are kept; a hopper that is not emptying writes "-".
    if (h.emptying) std::snprintf(weight, sizeof weight, "%.3f", *h.emptying);
    text += "H" + std::to_string(n) + " " + std::to_string(h.done) + " " + weight + "\n";
  }
  char sum[40];
  // The sum covers everything from the head up to the newline before "SUM", the same span
  // parseMixerSlot checks.
  std::snprintf(sum, sizeof sum, "SUM %016llx\n", static_cast<unsigned long long>(checkSum(text)));
  text += sum;
  // Blanks up to 1023 bytes and a final newline make every slot exactly kMixerSlotSize long.
  text.resize(kMixerSlotSize - 1, ' ');
  text += '\n';
  return text;
}

std::optional<std::pair<MixerRecord, std::uint64_t>> parseMixerSlot(std::string_view slot) {
  if (slot.size() != kMixerSlotSize) return std::nullopt;
  const std::size_t sumAt = slot.find("\nSUM ");
  if (sumAt == std::string_view::npos) return std::nullopt;
  // sumLine starts at "SUM". line() needs the newline after the 16 hex digits, and the blank
  // padding after it is never looked at.
  std::string_view sumLine = slot.substr(sumAt + 1);
  const auto sum = line(sumLine, "SUM");
  if (!sum || sum->size() != 16) return std::nullopt;
  std::uint64_t stored = 0;
  // The 16 hex digits must parse and must equal the sum recomputed over the text before them; a
  // torn slot fails here.
  if (std::from_chars(sum->data(), sum->data() + 16, stored, 16).ec != std::errc() ||
      stored != checkSum(slot.substr(0, sumAt + 1)))
    return std::nullopt;

  std::string_view text = slot.substr(0, sumAt + 1);
  if (!text.starts_with(kHead) || text.size() <= kHead.size() || text[kHead.size()] != '\n')
    return std::nullopt;
  text.remove_prefix(kHead.size() + 1);
  MixerRecord r;
  const auto seq = line(text, "SEQ");
  const auto sequence = seq ? numberIn<std::uint64_t>(*seq) : std::nullopt;
  if (!sequence) return std::nullopt;
  const auto order = line(text, "ORDER");
  // Exactly 48 bytes, as mixerSlotText writes it.
  if (!order || order->size() != kOrderSize) return std::nullopt;
  r.order = std::string(*order);
  const auto left = line(text, "LEFT");
  const auto leftCount = left ? numberIn<int>(*left) : std::nullopt;
  if (!leftCount || *leftCount < 0) return std::nullopt;
  r.left = *leftCount;
  const auto mixer = line(text, "MIXER");
  if (!mixer) return std::nullopt;
  const std::size_t blank = mixer->find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view word = mixer->substr(0, blank);
  if (word == "EMPTY")
    r.mixer = MixerRecord::Mixer::Empty;
  else if (word == "LOADING")
    r.mixer = MixerRecord::Mixer::Loading;
  else if (word == "GATE")
    r.mixer = MixerRecord::Mixer::Gate;
  else
    return std::nullopt;
  const auto batch = numberIn<int>(mixer->substr(blank + 1));
  if (!batch || *batch < 0) return std::nullopt;
  r.mixerBatch = *batch;
  for (int n = 1; n <= 8; ++n) {
    const auto h = line(text, "H" + std::to_string(n));
    if (!h) return std::nullopt;
    const std::size_t gap = h->find(' ');
    if (gap == std::string_view::npos) return std::nullopt;
    const auto done = numberIn<int>(h->substr(0, gap));
    if (!done || *done < 0) return std::nullopt;
    r.hoppers[n - 1].done = *done;
    const std::string_view weight = h->substr(gap + 1);
    if (weight != "-") {
      const auto kg = numberIn<double>(weight);
      if (!kg) return std::nullopt;
      r.hoppers[n - 1].emptying = *kg;
    }
  }
  // Anything left between H8 and SUM makes the slot invalid.
  if (!text.empty()) return std::nullopt;
  return std::pair{std::move(r), *sequence};
}

MixerRecordFile::~MixerRecordFile() {
  // The descriptor is opened once by openForWriting and kept open for every later write.
  if (fd_ >= 0) ::close(fd_);
}

MixerRecordFile::Reading MixerRecordFile::read() {
  Reading reading;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file leaves the default state Missing; any other open failure is Unreadable with the
    // system's reason.
    if (errno == ENOENT) return reading;
    reading.state = State::Unreadable;
    reading.why = systemReason(errno);
    return reading;
  }
  // Up to two slots are read. The loop retries on EINTR and continues after short reads, and stops
  // at the end of a shorter file.
  std::string bytes(2 * kMixerSlotSize, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reading.state = State::Unreadable;
      reading.why = systemReason(errno);
      ::close(fd);
      return reading;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);

  std::optional<std::pair<MixerRecord, std::uint64_t>> best;
  // Only whole slots are parsed: a 1500-byte file yields slot 0 alone.
  for (std::size_t at = 0; at + kMixerSlotSize <= bytes.size(); at += kMixerSlotSize) {
    auto slot = parseMixerSlot(std::string_view(bytes).substr(at, kMixerSlotSize));
    // The higher sequence wins; on a tie the first slot is kept.
    if (slot && (!best || slot->second > best->second)) best = std::move(slot);
  }
  if (!best) {
    reading.state = State::Damaged;
    return reading;
  }
  reading.state = State::Known;
  reading.record = std::move(best->first);
  // Remembered so that the next write goes to the other slot.
  sequence_ = best->second;
  return reading;
}

bool MixerRecordFile::openForWriting() {
  if (fd_ >= 0) return true;
  std::error_code ec;
  const bool existed = std::filesystem::exists(path_, ec);
  // A slot is written over the older of the two: which one that is, the file says.
  if (existed && sequence_ == 0) read();
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    why_ = systemReason(errno);
    return false;
  }
  if (!existed) {
    // The new name must survive a power cut as well as its contents.
    const int dir = ::open(path_.parent_path().empty() ? "." : path_.parent_path().c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return true;
}

bool MixerRecordFile::write(const MixerRecord& record) {
  if (!openForWriting()) return false;
  const std::uint64_t sequence = sequence_ + 1;
  const std::string slot = mixerSlotText(record, sequence);
  // Odd sequences go to offset 1024 and even ones to 0: newest 7 read at 1024, so 8 is written
  // over slot 0, the older one.
  const off_t at = static_cast<off_t>((sequence % 2) * kMixerSlotSize);
  std::size_t put = 0;
  while (put < slot.size()) {
    const ssize_t n = ::pwrite(fd_, slot.data() + put, slot.size() - put, at + static_cast<off_t>(put));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is reported as no space, so the loop cannot spin without making
    // progress.
    if (n <= 0) {
      why_ = systemReason(n < 0 ? errno : ENOSPC);
      return false;
    }
    put += static_cast<std::size_t>(n);
  }
  // sequence_ advances only after the data is on the disk; after any failure the next write
  // targets the same slot again and leaves the other slot as the valid one.
  if (::fdatasync(fd_) != 0) {
    why_ = systemReason(errno);
    return false;
  }
  sequence_ = sequence;
  return true;
}

}  // namespace blend
