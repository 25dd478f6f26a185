#pragma once
// What the plant holds when no run is watching it, kept on the disk.
//
// The plant outlives the station: a run ends by the stop button, by an error, by a killed or
// crashed station or a power cut of the PC, and in every case the mixer may still hold a batch
// and a hopper may be emptying into it. The batch rows cannot say so: a row holds a hopper's
// weight before its material has gone anywhere, and nothing is written when the mixer lets a
// batch go. So the run keeps its own record, in the work directory beside the tables (the plant
// belongs to the installation, not to one station's computer), and writes it to the disk before
// the plant acts on it:
//
//   - before a hopper is told to discharge: that hopper is emptying batch b into the mixer, with
//     its settled weight, and the mixer is loading batch b;
//   - when a hopper has recorded its batch: the number of batches it has done;
//   - before the gate opens: the mixer's batch is at the gate;
//   - when the gate has closed again: one batch more has left the mixer, which is empty.
//
// The next run reads it before anything moves: the mixer finishes the batch it holds before any
// hopper discharges the next, and a hopper that was emptying is emptied and recorded, not
// weighed again. The record belongs to one order; a run of another order finds the mixer empty
// or asks the operator.
//
// The file holds two slots of 1 KiB, each a few lines of text with a sequence number and a
// check sum; a write goes to the older slot and is flushed to the disk before it returns, so a
// write cut short by a crash leaves the other slot, one step older, to be read. Both slots
// damaged, or no file, is an unknown state: the run asks the operator whether the mixer is empty.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "data/settings.h"

namespace blend {

struct MixerRecord {
  enum class Mixer { Empty, Loading, Gate };

  std::string order;  // the order's INDENT + INDENT2 (48 bytes)
  int left = 0;       // batches of the order that have left the mixer
  Mixer mixer = Mixer::Empty;
  int mixerBatch = 0;  // the batch being loaded or at the gate; 0 when empty
  struct Hopper {
    int done = 0;  // batches this hopper has emptied into the mixer and recorded
    // While it empties batch done + 1 into the mixer: the weight it had settled at.
    std::optional<double> emptying;
    bool operator==(const Hopper&) const = default;
  };
  std::array<Hopper, 8> hoppers;

  // Nothing of the order is in the mixer or on its way into it.
  bool idle() const;
  bool operator==(const MixerRecord&) const = default;
};

// Where an installation keeps it: MIXSTATE.DAT in the work directory.
std::filesystem::path mixerRecordPath(const Settings& settings);

// The record's file.
class MixerRecordFile {
 public:
  explicit MixerRecordFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~MixerRecordFile();
  MixerRecordFile(const MixerRecordFile&) = delete;
  MixerRecordFile& operator=(const MixerRecordFile&) = delete;

  enum class State { Known, Missing, Damaged, Unreadable };
  struct Reading {
    State state = State::Missing;
    MixerRecord record;  // when Known
    std::string why;     // when Unreadable: the system's reason
  };
  Reading read();

  // Writes the record and waits until it is on the disk. False (with the system's reason in
  // why()) when it could not be written; the file then still holds the record before it.
  bool write(const MixerRecord& record);
  const std::string& why() const { return why_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  bool openForWriting();

  std::filesystem::path path_;
  int fd_ = -1;
  std::uint64_t sequence_ = 0;  // of the newest slot read or written
  std::string why_;
};

// The text of one slot and its reading back; exposed for the tests of damaged files.
std::string mixerSlotText(const MixerRecord& record, std::uint64_t sequence);
std::optional<std::pair<MixerRecord, std::uint64_t>> parseMixerSlot(std::string_view slot);

inline constexpr std::size_t kMixerSlotSize = 1024;

}  // namespace blend
