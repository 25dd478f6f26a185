#pragma once
// The line side of the simulator: cutting the byte stream into frames, handing them to the
// plant, injecting faults and timing the replies.
//
// What the station sends:
//   requests      STX, the address of an indicator or the I/O box, a command letter: their
//                 length follows from the letter (R 6, F 6, Z 5, O 13, G 26, W 6 bytes), never
//                 from a CR or LF inside, since a set-point checksum may be either. An unknown
//                 letter runs to CR LF. An address byte is any control byte (a device that is
//                 not there gets no answer) or the address of a device the plant has.
//   "B" frames    pass-through to the label printer or the remote display: "B", the address,
//                 then data, which may hold any byte (the display line starts with STX). The
//                 station pauses at least 0.1 s after each, so a quiet line ends them.
//   other bytes   printer lines sent without the pass-through head, which may begin with STX
//                 too; they also end on a quiet line and go to the label printer.
//
// The station's own bytes can come closer than its pauses say: a terminal hands over what
// arrived in one piece, and a fault may cut a frame short or put a byte of noise on the line.
// So a request that begins inside anything else ends it there: a frame that a request cuts
// short is dropped, a pass-through frame before it is whole, and bare bytes before it are noise
// (a printer line is always followed by the station's pause). A request head is STX, an address
// and a command letter the bus knows, which none of the station's printer or display data hold.
// A frame the line leaves unfinished for kQuietGap is dropped.

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plant.h"

namespace plantsim {

constexpr double kQuietGap = 0.05;  // s of silence that ends a pass-through frame or a broken one
// The most the framer holds of one unfinished frame: far more than any frame of the station (a
// label line is a few hundred bytes). A longer run is noise, not a frame: it is dropped with
// everything that follows it until the line has been quiet for kQuietGap, so a flood costs
// neither memory nor time and the first request after it is answered at once.
constexpr std::size_t kMaxFrame = 64 * 1024;

struct Frame {
  // Stray: bare bytes that a request followed at once, dropped as noise.
  enum Kind { Addressed, PassThrough, Bare, Broken, Stray } kind;
  std::string bytes;
  double arrived = 0;    // when its first byte came
  std::size_t more = 0;  // a Broken run of noise: the bytes dropped beyond those in `bytes`
};

class Framer {
 public:
  // `addresses`: where the plant has a device that takes requests (indicators, the I/O box);
  // `passThrough`: the addresses of the label printer and the remote display.
  explicit Framer(std::set<int> addresses = {}, std::set<int> passThrough = {})
      : addresses_(std::move(addresses)), passThrough_(std::move(passThrough)) {}

  void feed(std::string_view bytes, double now);
  // The frames complete at `now`, in order; frames that end on a quiet line come out once it
  // has been quiet long enough.
  std::vector<Frame> take(double now);
  bool pending() const { return !buffer_.empty(); }
  // Bytes held for a frame not complete yet; never more than kMaxFrame.
  std::size_t buffered() const { return buffer_.size(); }

 private:
  // Moves the frames that are complete after `quiet` seconds of silence to ready_.
  void cut(double quiet);
  // Moves the first `length` bytes of the buffer out as a frame of `kind`.
  void takeFrame(Frame::Kind kind, std::size_t length);
  bool isAddress(char byte) const;
  // Where the first request head at or after `from` begins; npos when there is none.
  std::size_t requestAt(std::size_t from) const;
  // Where a pass-through frame that follows the end of a line at or after `from` begins: the
  // station pauses between two, but a terminal read late hands both over in one piece.
  std::size_t passThroughAt(std::size_t from) const;
  // When the byte at `offset` of the buffer came.
  double arrival(std::size_t offset) const;

  std::set<int> addresses_;
  std::set<int> passThrough_;
  std::string buffer_;
  // The feeds the buffer's bytes came in: the offset of each one's first byte, and when.
  std::vector<std::pair<std::size_t, double>> feeds_;
  std::vector<Frame> ready_;
  std::optional<Frame> noise_;  // an overlong run being dropped until the line is quiet
  double lastByte_ = 0;
};

// Faults by bus address.
struct Fault {
  double silent = 0;   // chance that the device neither acts nor answers
  double garble = 0;   // chance that its reply comes with a wrong first byte and weight
  double shorten = 0;  // chance that its reply loses the byte before its end mark
  double late = 0;     // seconds its replies are held back
  double pieces = 0;   // its replies come in two halves this many seconds apart (0: whole)
  // The faults hold from this time on the plant's clock, until the second (never ending when
  // negative): a device falls silent for a while and comes back.
  double from = 0;
  double until = -1;
  bool activeAt(double now) const { return now >= from && (until < 0 || now < until); }
};

struct BusConfig {
  std::map<int, Fault> faults;
  // Hold each exchange back for its time on the line: seconds per byte (0 = as fast as the
  // terminal goes).
  double byteTime = 0;
};

class Bus {
 public:
  Bus(Plant& plant, BusConfig config, unsigned seed = 1);

  // Where things go: log lines with the time they tell of (a received frame's arrival, a
  // reply's sending, else the look at the line), label printer data, display data.
  std::function<void(double at, const std::string&)> log;
  std::function<void(std::string_view)> printer;
  std::function<void(std::string_view)> display;

  void receive(std::string_view bytes, double now);
  // Moves the plant on, handles the frames that are complete and gives the bytes due on the
  // line by `now`.
  std::string service(double now);
  // When the next held-back reply is due, if any; the framer's pending frames also want a look
  // soon after the line goes quiet.
  std::optional<double> nextDue() const;
  // Bytes the line side holds for a frame not complete yet (at most kMaxFrame).
  std::size_t buffered() const { return framer_.buffered(); }

 private:
  void handle(const Frame& frame, double now);
  bool chance(double p);
  void note(double at, const std::string& text);

  Plant& plant_;
  BusConfig config_;
  Framer framer_;
  std::mt19937 random_;
  std::multimap<double, std::string> due_;  // replies by due time
};

// "02 01 52" for the log.
std::string hex(std::string_view bytes);

// The bytes as text for the log: printable ASCII as it is, anything else as \xNN.
std::string printable(std::string_view bytes);

}  // namespace plantsim
