/*
 * Simulates the serial line of the plant: bytes come in through Bus::receive, where the Framer
 * buffers them with their arrival times and cuts them into frames (STX requests, pass-through
 * frames headed by 'B', bare printer bytes, stray or broken runs) as soon as their end is known or
 * after a quiet gap. Bus::service advances the plant to the given time, handles every ready frame
 * and returns the queued replies whose send time has come. Requests are answered by the plant, and
 * configured faults per address may silence, garble, shorten, delay or split the reply. nextDue
 * tells the caller when service next has output, and the log, printer and display hooks are only
 * called when set.
 */
#include "bus.h"

#include "display.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace plantsim {
namespace {

// Length of an STX frame by its command letter; 0 when it runs to CR LF.
std::size_t frameLength(char letter) {
  // Lengths count the whole frame, STX, address and letter included. Only letters listed here let
  // requestAt see the start of a new request.
  switch (letter) {
    case 'R':
      return 6;
    case 'F':
      return 6;
    case 'Z':
      return 5;
    case 'O':
      return 13;
    case 'G':
      return 26;
    case 'W':
      return 6;
    default:
      return 0;
  }
}

// Where the plant has a device that takes requests.
std::set<int> requestAddresses(const PlantConfig& plant) {
  // The I/O box always takes requests. Indicator addresses of zero or below are skipped, and the
  // set drops duplicates.
  std::set<int> addresses{plant.ioBox};
  for (int address : plant.indicator)
    if (address > 0) addresses.insert(address);
  return addresses;
}

}  // namespace

std::string printable(std::string_view bytes) {
  std::string out;
  char text[8];
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // A backslash is escaped too, so every "\x" in the output marks an escape; "A\r" becomes
    // "A\x0D".
    if (b >= 0x20 && b < 0x7F && c != '\\') {
      out += c;
    } else {
      std::snprintf(text, sizeof text, "\\x%02X", b);
      out += text;
    }
  }
  return out;
}

// Bytes are joined by single spaces, so "\x02A" gives "02 41"; empty input gives an empty string.
std::string hex(std::string_view bytes) {
  std::string out;
  char text[4];
  for (char c : bytes) {
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned char>(c));
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

// ---- Framer -----------------------------------------------------------------------------------

void Framer::feed(std::string_view bytes, double now) {
  // Returning here leaves lastByte_ untouched, so an empty feed does not shorten the silence
  // measured next time.
  if (bytes.empty()) return;
  cut(now - lastByte_);  // a silence before these bytes ends what ends on a quiet line
  lastByte_ = now;
  while (!bytes.empty()) {
    // While an overlong run is held, further bytes are only counted; only a quiet gap in cut
    // releases it.
    if (noise_) {
      noise_->more += bytes.size();
      return;
    }
    // One byte past the bound at the most, so that an overlong run shows.
    const std::size_t room = kMaxFrame + 1 - buffer_.size();
    // Each chunk records the buffer offset it starts at and its time, which arrival uses to date a
    // frame by its first byte.
    feeds_.emplace_back(buffer_.size(), now);
    buffer_ += bytes.substr(0, room);
    bytes.remove_prefix(std::min(room, bytes.size()));
    // A zero gap takes only frames whose end is already known.
    cut(0);
    if (buffer_.size() > kMaxFrame) {
      constexpr std::size_t kShown = 16;  // enough of it for the log
      // The first 16 bytes are kept for the log and the rest counted in more, so handle reports
      // bytes.size() + more as the total.
      noise_ = Frame{Frame::Broken, buffer_.substr(0, kShown), arrival(0), buffer_.size() - kShown};
      buffer_.clear();
      feeds_.clear();
    }
  }
}

std::vector<Frame> Framer::take(double now) {
  // The silence since the last byte may end a frame that only ends on a quiet line.
  cut(now - lastByte_);
  return std::exchange(ready_, {});
}

bool Framer::isAddress(char byte) const {
  const auto b = static_cast<unsigned char>(byte);
  // Every control byte below 0x20 is accepted as an address, besides the configured ones.
  return b < 0x20 || addresses_.contains(b);
}

std::size_t Framer::requestAt(std::size_t from) const {
  // The bound at + 2 < size means an STX whose letter has not yet arrived is not taken as a
  // request start.
  for (std::size_t at = buffer_.find(STX, from); at != std::string::npos && at + 2 < buffer_.size();
       at = buffer_.find(STX, at + 1)) {
    if (isAddress(buffer_[at + 1]) && frameLength(buffer_[at + 2]) > 0) return at;
  }
  return std::string::npos;
}

std::size_t Framer::passThroughAt(std::size_t from) const {
  for (std::size_t at = buffer_.find("\r\nB", from); at != std::string::npos && at + 3 < buffer_.size();
       at = buffer_.find("\r\nB", at + 1)) {
    // The returned offset is that of 'B', so the CR LF stays at the end of the frame before it.
    if (passThrough_.contains(static_cast<unsigned char>(buffer_[at + 3]))) return at + 2;
  }
  return std::string::npos;
}

double Framer::arrival(std::size_t offset) const {
  // When no feed starts at or before offset, the time of the last byte is used.
  double at = lastByte_;
  for (const auto& [first, when] : feeds_) {
    if (first > offset) break;
    at = when;
  }
  return at;
}

void Framer::takeFrame(Frame::Kind kind, std::size_t length) {
  ready_.push_back({kind, buffer_.substr(0, length), arrival(0)});
  buffer_.erase(0, length);
  // The feeds that began inside the frame are gone; the one the rest begins in starts at 0.
  std::size_t keep = 0;
  while (keep + 1 < feeds_.size() && feeds_[keep + 1].first <= length) ++keep;
  feeds_.erase(feeds_.begin(), feeds_.begin() + static_cast<std::ptrdiff_t>(keep));
  for (auto& [first, when] : feeds_) first = first > length ? first - length : 0;
  if (buffer_.empty()) feeds_.clear();
}

void Framer::cut(double quiet) {
  // An overlong run is released only once the line has gone quiet, so its tail is counted rather
  // than framed.
  if (noise_ && quiet >= kQuietGap) {
    ready_.push_back(std::move(*noise_));
    noise_.reset();
  }
  while (!buffer_.empty()) {
    // Searching from 1 keeps the frame at the head from being found as its own successor.
    const std::size_t next = requestAt(1);
    if (buffer_[0] == STX && (buffer_.size() < 2 || isAddress(buffer_[1]))) {
      // A request, or the start of one.
      std::size_t length = 0;
      if (buffer_.size() >= 3) {
        length = frameLength(buffer_[2]);
        if (length == 0) {
          // A request with no fixed length runs to its CR LF, which is included.
          const std::size_t end = buffer_.find("\r\n", 3);
          if (end != std::string::npos) length = end + 2;
        }
      }
      // A new request starting inside this one cuts it short.
      if (next != std::string::npos && (length == 0 || next < length)) {
        takeFrame(Frame::Broken, next);  // cut short by the request that follows
        continue;
      }
      if (length > 0 && buffer_.size() >= length) {
        takeFrame(Frame::Addressed, length);
        continue;
      }
      // An unfinished request waits for more bytes; only a quiet gap drops it.
      if (quiet >= kQuietGap) takeFrame(Frame::Broken, buffer_.size());
      break;
    }
    // A pass-through frame, or printer bytes without the head: they end on a quiet line, or
    // where a request begins.
    const bool passThrough = buffer_[0] == 'B' && buffer_.size() >= 2;
    if (const std::size_t following = passThrough ? passThroughAt(2) : std::string::npos;
        following != std::string::npos && (next == std::string::npos || following < next)) {
      takeFrame(Frame::PassThrough, following);
      continue;
    }
    if (next != std::string::npos) {
      // Bytes too short to hold a 'B' head and its address are treated as stray.
      takeFrame(passThrough && next >= 2 ? Frame::PassThrough : Frame::Stray, next);
      continue;
    }
    if (quiet >= kQuietGap)
      takeFrame(passThrough ? Frame::PassThrough : Frame::Bare, buffer_.size());
    break;
  }
}

// ---- Bus --------------------------------------------------------------------------------------

Bus::Bus(Plant& plant, BusConfig config, unsigned seed)
    : plant_(plant),
      config_(std::move(config)),
      framer_(requestAddresses(plant.config()), {plant.config().printer, plant.config().display}),
      random_(seed) {}

void Bus::note(double at, const std::string& text) {
  if (log) log(at, text);
}

bool Bus::chance(double p) {
  // Probabilities of 0 or 1 decide without drawing from random_.
  if (p <= 0) return false;
  if (p >= 1) return true;
  return std::uniform_real_distribution<double>(0, 1)(random_) < p;
}

void Bus::receive(std::string_view bytes, double now) {
  framer_.feed(bytes, now);
}

std::string Bus::service(double now) {
  // The plant is advanced first so its answers reflect the current time.
  plant_.advanceTo(now);
  for (const Frame& frame : framer_.take(now)) handle(frame, now);

  std::string out;
  // due_ is ordered by send time, so the loop stops at the first reply not yet due.
  while (!due_.empty() && due_.begin()->first <= now) {
    note(now, "TX " + hex(due_.begin()->second));
    out += due_.begin()->second;
    due_.erase(due_.begin());
  }
  return out;
}

std::optional<double> Bus::nextDue() const {
  std::optional<double> next;
  if (!due_.empty()) next = due_.begin()->first;
  return next;
}

void Bus::handle(const Frame& frame, double now) {
  const PlantConfig& plant = plant_.config();
  // Log lines for what was received carry the frame's arrival time; lines about the reply carry
  // now.
  const double at = frame.arrived;
  switch (frame.kind) {
    case Frame::Broken:
      if (frame.more > 0)
        note(at, "RX " + hex(frame.bytes) + " ...   (" +
                     std::to_string(frame.bytes.size() + frame.more) +
                     " bytes without a frame end dropped)");
      else
        note(at, "RX " + hex(frame.bytes) + "   (unfinished frame dropped)");
      return;
    case Frame::Stray:
      note(at, "RX " + hex(frame.bytes) + "   (stray bytes before a request dropped)");
      return;
    case Frame::Bare:
      note(at, "RX " + hex(frame.bytes) + "   (label printer, no head: \"" +
                   printable(frame.bytes) + "\")");
      if (printer) printer(frame.bytes);
      return;
    case Frame::PassThrough: {
      const int address = static_cast<unsigned char>(frame.bytes[1]);
      const std::string_view data = std::string_view(frame.bytes).substr(2);
      if (address == plant.printer) {
        note(at, "RX " + hex(frame.bytes) + "   (label printer: \"" + printable(data) + "\")");
        if (printer) printer(data);
      } else if (address == plant.display) {
        note(at, "RX " + hex(frame.bytes) + "   (remote display)");
        note(at, "remote display: " + describeDisplayLine(data));
        if (display) display(data);
      } else {
        note(at, "RX " + hex(frame.bytes) + "   (pass-through to no device)");
      }
      return;
    }
    case Frame::Addressed:
      break;
  }

  note(at, "RX " + hex(frame.bytes));
  const int address = static_cast<unsigned char>(frame.bytes[1]);
  const auto found = config_.faults.find(address);
  // A fault counts only when it is configured for this address and active now.
  const Fault fault =
      found == config_.faults.end() || !found->second.activeAt(now) ? Fault{} : found->second;
  if (chance(fault.silent)) {
    note(now, "device " + std::to_string(address) + " silent");
    return;
  }
  std::vector<std::string> notes;
  std::string reply = plant_.answer(frame.bytes, notes);
  for (const std::string& n : notes) note(now, n);
  if (reply.empty()) return;

  if (chance(fault.garble)) {
    reply[0] = '?';
    // Example: an 8-byte reply gets '#' at 2 to 5; at most bytes 2 to 9 are overwritten, and the
    // end mark stays intact.
    for (std::size_t i = 2; i + 2 < reply.size() && i < 10; ++i) reply[i] = '#';
    note(now, "reply of device " + std::to_string(address) + " garbled");
  }
  if (chance(fault.shorten)) {
    // The byte before the end mark (CR LF of an indicator, ETX of the I/O box) is lost.
    const std::size_t endMark = reply.ends_with("\r\n") ? 2 : 1;
    reply.erase(reply.size() - endMark - 1, 1);
    note(now, "reply of device " + std::to_string(address) + " one byte short");
  }
  // A 6-byte request and a 10-byte reply at a byteTime of 1 ms delay the reply by 16 ms plus
  // fault.late.
  const double lineTime = config_.byteTime * static_cast<double>(frame.bytes.size() + reply.size());
  if (fault.pieces > 0 && reply.size() > 1) {
    // A 7-byte reply is split into 3 and 4 bytes, the second sent fault.pieces later.
    const std::size_t half = reply.size() / 2;
    due_.emplace(now + fault.late + lineTime, reply.substr(0, half));
    due_.emplace(now + fault.late + lineTime + fault.pieces, reply.substr(half));
    note(now, "reply of device " + std::to_string(address) + " in two pieces");
    return;
  }
  due_.emplace(now + fault.late + lineTime, std::move(reply));
}

}  // namespace plantsim
