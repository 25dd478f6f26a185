/*
 * Simulates the plant that a station talks to over the bus, one request frame at a time. answer
 * sends each frame by address: a 'W' frame to the I/O box sets the outputs through setOutputs, and
 * a frame to an indicator acts on its bin's hopper and is answered by indicatorReply. setOutputs
 * is where gate changes are checked for violations and where, on each gate closing, a BatchRecord
 * is written. advanceTo moves the hoppers on in time, pours what they discharge into the mixer and
 * counts mixing and gate time, and runs the watchdog. answer works at the time of the last
 * advanceTo, which it also uses for the watchdog's last request.
 */
#include "plant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plantsim {
namespace {

// The model moves in steps no longer than this; cut-offs themselves are exact within a step.
constexpr double kStep = 0.01;

// Two upper-case hex digits, used to show checksums in notes.
std::string hexByte(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", c);
  return text;
}

// Accepts decimal digits only, with no sign, so any other character gives nothing; an empty text
// gives 0.
std::optional<long> digits(std::string_view text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// Only a gate going from open to closed takes the bag away. For example, a gate closing at 12 s
// with a bagDelay of 5 leaves no bag until advanceTo reaches 17 s.
void IoBox::setOutputs(std::uint16_t outputs, double now) {
  const bool gateWasOpen = outputs_ & kGateOutput;
  outputs_ = outputs;
  if (gateWasOpen && !(outputs & kGateOutput)) {
    bag_ = false;
    bagDue_ = now + bagDelay_;
  }
}

// A due bag arrives at the first call whose time reaches it, and this also covers a firstBag that
// lies in the future.
void IoBox::advanceTo(double now) {
  if (bagDue_ && now >= *bagDue_) {
    bag_ = true;
    bagDue_.reset();
  }
}

// Always eight hoppers, reached as bins 1 to 8 through hopper(bin). Each hopper is given its own
// seed, the seed plus its index 0 to 7.
Plant::Plant(PlantConfig config, unsigned seed)
    : config_(config), io_(config.bagDelay, config.firstBag), random_(seed) {
  for (int bin = 0; bin < 8; ++bin)
    hoppers_.emplace_back(config_.hoppers[bin], config_.contents[bin], seed + bin);
}

// An empty bag carries only gate and bag. A batch lists the kg of bins 1 to 8 in order, with three
// decimals, and its sorted batch numbers.
std::string recordJson(const BatchRecord& r) {
  if (r.empty) {
    char text[64];
    std::snprintf(text, sizeof text, "{\"empty_bag\":true,\"gate\":%.3f,\"bag\":%s}", r.gate,
                  r.bag ? "true" : "false");
    return text;
  }
  std::string line = "{\"batch\":" + std::to_string(r.batch) + ",\"delivered\":[";
  char number[32];
  for (int bin = 0; bin < 8; ++bin) {
    std::snprintf(number, sizeof number, "%s%.3f", bin ? "," : "", r.delivered[bin]);
    line += number;
  }
  std::snprintf(number, sizeof number, "],\"mixing\":%.3f", r.mixing);
  line += number;
  std::snprintf(number, sizeof number, ",\"gate\":%.3f", r.gate);
  line += number;
  line += std::string(",\"bag\":") + (r.bag ? "true" : "false") + ",\"batches\":[";
  for (std::size_t i = 0; i < r.batches.size(); ++i)
    line += (i ? "," : "") + std::to_string(r.batches[i]);
  return line + "]}";
}

// Steps are never longer than kStep: going from 0 to 0.025 takes 0.01, 0.01 and 0.005. The gate is
// read once at the start of each step. The bag is advanced once, at the end, so a bag due in the
// middle appears at the final time.
void Plant::advanceTo(double now) {
  while (now_ < now) {
    const double step = std::min(kStep, now - now_);
    const bool gateOpen = io_.outputs() & kGateOutput;
    for (int bin = 0; bin < 8; ++bin) {
      Hopper& h = hoppers_[bin];
      // Read before the step, so that the step in which a discharge ends still sends its last
      // material to the mixer.
      const bool discharging = h.discharging();
      const double before = h.material();
      h.advance(step);
      if (!discharging) continue;
      inMixer_[bin] += before - h.material();
      const int batch = discharges_[bin];
      // A batch number is added only once material has really fallen, and never twice.
      if (before > h.material() &&
          std::find(inMixerBatches_.begin(), inMixerBatches_.end(), batch) == inMixerBatches_.end())
        inMixerBatches_.push_back(batch);
      // openHopperGate clears this flag, so each discharge into an open gate is reported once.
      if (gateOpen && !intoOpenGate_[bin]) {
        intoOpenGate_[bin] = true;
        violation("bin " + std::to_string(bin + 1) + " discharged into the mixer with its gate open");
      }
    }
    if (io_.outputs() & kMixerOutput) mixing_ += step;
    if (gateOpen) gateOpen_ += step;
    now_ += step;
    // Fires only while some output is on. Turning the outputs off goes through setOutputs, so an
    // open gate closes and writes its batch, and the watchdog does not fire again.
    if (config_.watchdog > 0 && io_.outputs() != 0 && now_ - lastIo_ >= config_.watchdog) {
      char text[96];
      std::snprintf(text, sizeof text, "watchdog: no request for %.1f s, outputs %04X off",
                    now_ - lastIo_, io_.outputs());
      notes_.push_back(text);
      setOutputs(0);
    }
  }
  io_.advanceTo(now_);
}

void Plant::violation(std::string what) {
  ++violationCount_;
  violations_.push_back(std::move(what));
}

void Plant::setOutputs(std::uint16_t outputs) {
  const std::uint16_t before = io_.outputs();
  // The checks below compare against the outputs from before this request, and the I/O box takes
  // the new ones only at the end.
  const bool gateOpens = !(before & kGateOutput) && (outputs & kGateOutput);
  const bool gateCloses = (before & kGateOutput) && !(outputs & kGateOutput);
  if (gateOpens) {
    bagAtGate_ = io_.inputs() & kBagInput;
    if (!bagAtGate_) violation("the gate opened without a bag");
    gateOpen_ = 0;
    for (int bin = 1; bin <= 8; ++bin)
      if (hopper(bin).discharging())
        violation("the gate opened while bin " + std::to_string(bin) + " discharged");
  }
  // Reported only when this request brings the gate and the mixer on together, either because the
  // gate opens or the mixer starts, so a state that holds is reported once.
  if ((outputs & kGateOutput) && (outputs & kMixerOutput) &&
      (gateOpens || !(before & kMixerOutput)))
    violation("the gate stood open while the mixer ran");
  // Closing the gate empties the mixer into the record and clears its contents, its mixing time
  // and its batch numbers for the next batch.
  if (gateCloses) {
    BatchRecord record;
    record.delivered = std::exchange(inMixer_, {});
    record.mixing = std::exchange(mixing_, 0);
    record.gate = gateOpen_;
    record.bag = bagAtGate_;
    record.batches = std::exchange(inMixerBatches_, {});
    std::sort(record.batches.begin(), record.batches.end());
    // A gate cycled on an empty mixer lets no batch go (a station letting a batch go again
    // when it cannot know whether it left): an empty bag, counted apart.
    record.empty = record.batches.empty();
    if (!record.empty) record.batch = ++batchesOut_;
    batches_.push_back(record);
  }
  io_.setOutputs(outputs, now_);
}

// A hopper's n-th discharge is batch n. An open asked for while the hopper is already discharging
// counts nothing.
void Plant::openHopperGate(int bin) {
  Hopper& h = hopper(bin);
  // Opening an empty hopper (asked again after a station restarted) lets nothing fall.
  if (h.discharging() || h.material() <= h.params().residue) return;
  const int batch = ++discharges_[bin - 1];
  intoOpenGate_[bin - 1] = false;
  const std::string who = "bin " + std::to_string(bin);
  // Batch n may start only after n-1 batches have left. For example, with 1 batch out, a third
  // discharge is reported.
  if (batchesOut_ < batch - 1)
    violation(who + " discharged batch " + std::to_string(batch) + " before batch " +
              std::to_string(batch - 1) + " left the mixer");
  for (int other = 1; other <= 8; ++other) {
    // A hopper that has not discharged this batch yet and still feeds is weighing it.
    if (other != bin && hopper(other).feeding() >= 0 && discharges_[other - 1] < batch)
      violation(who + " discharged batch " + std::to_string(batch) + " while bin " +
                std::to_string(other) + " still weighed it");
  }
}

void Plant::stationGone() {
  if (io_.outputs() != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "outputs %04X left on after the station's last frame",
                  io_.outputs());
    violation(text);
  }
}

// Addresses of 0 or less never match, so a bin configured with 0 has no indicator. When two bins
// share an address, the lower bin wins.
int Plant::binAt(int address) const {
  if (address <= 0) return 0;
  for (int bin = 1; bin <= 8; ++bin)
    if (config_.indicator[bin - 1] == address) return bin;
  return 0;
}

std::string Plant::indicatorReply(int bin, char letter) {
  Hopper& h = hopper(bin);
  double kg = h.reading();
  if (config_.noise > 0)
    kg += std::uniform_real_distribution<double>(-config_.noise, config_.noise)(random_);
  // Clamped to 7 digits, so that with its sign it fills 8 characters: 499.2 kg at 10 counts per kg
  // gives "+0004992".
  const long long counts =
      std::clamp(std::llround(kg * config_.countsPerKg), -9999999LL, 9999999LL);
  const long long final =
      std::clamp(std::llround(h.cutoffs()[kFinal] * config_.countsPerKg), 0LL, 99999999LL);
  char text[64];
  std::snprintf(text, sizeof text, "%+08lld%c%c%c%c%c%c%08lld", counts, h.stable() ? 'S' : 'M',
                letter, h.feeding() == kBig ? '1' : '0', h.feeding() == kFast ? '1' : '0',
                h.feeding() == kFinal ? '1' : '0', h.discharging() ? '1' : '0', final);
  // STX, the address byte, 22 characters of text, then CR and LF, which makes 26 bytes.
  std::string reply{STX, static_cast<char>(config_.indicator[bin - 1])};
  reply += text;
  reply += "\r\n";
  return reply;
}

std::string Plant::answer(std::string_view frame, std::vector<std::string>& notes) {
  // A frame shorter than 3 bytes, or one that does not start with STX, gets no reply.
  if (frame.size() < 3 || frame[0] != STX) return {};
  const int address = static_cast<unsigned char>(frame[1]);
  const char letter = frame[2];

  if (address == config_.ioBox && letter == 'W') {
    if (frame.size() != 6 || frame[5] != ETX) {
      notes.push_back("I/O box: badly framed request ignored");
      return {};
    }
    // The low byte comes first: bytes 0x06 0x00 give 0x0006, which is the mixer and the gate.
    const std::uint16_t outputs =
        static_cast<unsigned char>(frame[3]) | static_cast<unsigned char>(frame[4]) << 8;
    if (outputs != io_.outputs()) {
      char text[64];
      std::snprintf(text, sizeof text, "I/O box: outputs %04X -> %04X", io_.outputs(), outputs);
      notes.push_back(text);
    }
    setOutputs(outputs);
    lastIo_ = now_;
    return {STX, frame[1], 'W', frame[3], frame[4], static_cast<char>(io_.inputs()), ETX};
  }

  const int bin = binAt(address);
  // An address with no indicator and no I/O box gets no reply, just as a silent line.
  if (bin == 0) return {};
  Hopper& h = hopper(bin);
  const std::string who =
      "indicator " + std::to_string(address) + " (bin " + std::to_string(bin) + "): ";
  switch (letter) {
    case 'R':
      break;
    case 'G': {
      unsigned sum = 0;
      // The checksum is the sum of the first 23 bytes modulo 256, carried in byte 23 of a 26-byte
      // frame. A short frame fails the length test.
      for (std::size_t i = 0; i < 23 && i < frame.size(); ++i)
        sum += static_cast<unsigned char>(frame[i]);
      if (frame.size() != 26 || static_cast<unsigned char>(frame[23]) != sum % 256) {
        notes.push_back(who + "set points with a wrong checksum (" +
                        hexByte(frame.size() > 23 ? frame[23] : 0) + ", sum " + hexByte(sum % 256) +
                        ") ignored");
        return {};
      }
      std::array<double, 4> kg{};
      for (int f = 0; f < 4; ++f) {
        // Four fields of 5 digits starting at byte 3. "04992" at 10 counts per kg is 499.2 kg, and
        // a countsPerKg of 0 or less gives 0. load takes the first three fields.
        const auto counts = digits(frame.substr(3 + 5 * f, 5));
        if (!counts) {
          notes.push_back(who + "set points that are not digits ignored");
          return {};
        }
        kg[f] = config_.countsPerKg > 0 ? *counts / config_.countsPerKg : 0;
      }
      h.load(kg[0], kg[1], kg[2]);
      char text[96];
      std::snprintf(text, sizeof text, "set points final %.2f fast %.2f big %.2f kg", kg[0], kg[1],
                    kg[2]);
      notes.push_back(who + text);
      break;
    }
    case 'F':
      h.requestDischarge();
      notes.push_back(who + "discharge requested");
      break;
    case 'O':
      // Called before openDischarge, so that it sees whether the hopper was already discharging.
      openHopperGate(bin);
      h.openDischarge();
      notes.push_back(who + "gate open");
      break;
    case 'Z':
      h.zero();
      notes.push_back(who + "zeroed");
      break;
    default:
      notes.push_back(who + "unknown command '" + std::string(1, letter) + "' ignored");
      return {};
  }
  return indicatorReply(bin, letter);
}

}  // namespace plantsim
