#include "mixing_run.h"

#include <cmath>

#include "control/indicator_link.h"
#include "data/cp874.h"
#include "data/number_text.h"
#include "data/paths.h"
#include "data/table/access.h"
#include "data/text_util.h"
#include "data/value_helpers.h"

namespace blend {
namespace {

constexpr std::string_view kDetail = "DETAIL";
constexpr std::string_view kBatching = "BATCHING";
constexpr std::string_view kFormula = "FORMULA";
constexpr std::string_view kWdata = "WDATA";

constexpr const char* kWaitingMaterial = "รอวัตถุดิบ";
constexpr const char* kCheckingBag = "ตรวจถุงรอปล่อย";
constexpr const char* kRunTitle = "  Mixing Process";
constexpr const char* kControlTitle = "  ส่วนควบคุมการผสม";

// The I/O box is asked at least this often (seconds), whatever the machines need of it.
constexpr double kKeepAlive = 1;
// After a refused write, the next attempt comes this much later (seconds): a write that was
// refused once is seldom taken at the next tick, and each refusal is put to the operator.
constexpr double kRetryRefused = 10;
// How long the end of a run keeps asking a device that has not acknowledged its switching off.
constexpr double kStopBound = 5;
// A run asks the I/O box at least every second and an exchange lasts at most 4 s; a box that
// has heard nothing for this long may have switched the plant off by its watchdog (10 s is the
// setting to give it).
constexpr double kBoxMayHaveTripped = 8;

std::string nth(const char* stem, int n) { return stem + std::to_string(n); }

double numberOf(const Table& t, const std::string& field) {
  const Value v = t.field(field);
  return v.isNumber() ? v.number() : 0.0;
}

// (batch, step) pairs in one number: batches and steps stay below 10000.
long long pairOf(int batch, int step) { return static_cast<long long>(batch) * 10000 + step; }

std::string wholeSeconds(double seconds) {
  return std::to_string(static_cast<long long>(seconds < 0 ? 0 : seconds));
}

}  // namespace

MixRun::MixRun(Context& context, Workspace& tables, MixDevices& devices)
    : context_(context),
      tables_(tables),
      devices_(devices) {}

void MixRun::notify() {
  if (changed) changed();
}

void MixRun::showHopper(int n, std::string text) {
  if (hoppers_[n - 1].CMMESS == text) return;
  hoppers_[n - 1].CMMESS = std::move(text);
  notify();
}

void MixRun::showMixer(std::string text) {
  if (CMMIXER == text) return;
  CMMIXER = std::move(text);
  notify();
}

bool MixRun::reaches(double weight, double cutOff) const {
  const int decimals = static_cast<int>(context_.settings.CDEC);
  return roundHalfAway(weight, decimals) >= roundHalfAway(cutOff, decimals);
}

bool MixRun::seekBatch(int b) {
  return tables_.table(kBatching)->seek(indent_ + indent2_ + ZERO(b, 4));
}

std::string MixRun::formulaInfo() const {
  return cp874ToUtf8(trim(formulaCode_)) + ":" + cp874ToUtf8(trim(formulaName_));
}

bool MixRun::io(std::string_view mode, int output, int value) {
  lastIo_ = now();
  const bool answered = devices_.io(mode, output, value, true);
  if (answered) lastAnswer_ = lastIo_;
  return answered;
}

void MixRun::keepAlive() {
  // (A hair short of the second, so that ten ticks of a tenth make one.)
  if (!LEXIT && secondsSince(context_.clock, lastIo_) >= kKeepAlive - 1e-3) io("R");
}

// ---- The start ---------------------------------------------------------------------------------

// A run needs the order's formula, a mixing time and a discharge time: without them every set
// point is 0 and the mixer and its gate would run for a tick each.
bool MixRun::checkFormula() {
  Table& detail = *tables_.table(kDetail);
  Table& formula = *tables_.table(kFormula);
  formulaCode_ = std::string(detail.rawField("FORMULA"));
  const std::string code = cp874ToUtf8(trim(formulaCode_));
  formula.seek(formulaCode_);  // the code as the order holds it, blanks and all: F1 is not F10
  if (trim(formulaCode_).empty() || formula.eof() || formula.rawField("CODE") != formulaCode_) {
    context_.ui.message("ไม่พบสูตรการผสม " + code + " !", kRunTitle, MessageKind::Warning);
    return false;
  }
  formulaRecord_ = formula.recNo();
  formulaName_ = std::string(formula.rawField("NAME"));
  mixTime_ = numberOf(formula, "TIME");
  dischargeTime_ = numberOf(formula, "DISCHARGE");
  if (!(mixTime_ > 0)) {
    context_.ui.message("สูตร " + code + " ไม่ได้กำหนดเวลาผสม !", kRunTitle, MessageKind::Warning);
    return false;
  }
  if (!(dischargeTime_ > 0)) {
    context_.ui.message("สูตร " + code + " ไม่ได้กำหนดเวลาปล่อย !", kRunTitle,
                        MessageKind::Warning);
    return false;
  }
  return true;
}

MixRun::Start MixRun::startFrom() {
  const std::string order = indent_ + indent2_;
  recordFile_.emplace(mixerRecordPath(context_.settings));
  const MixerRecordFile::Reading reading = recordFile_->read();
  const auto refuse = [&](const std::string& text) {
    context_.ui.message(text, kControlTitle, MessageKind::Stop);
    return Start::Refused;
  };
  switch (reading.state) {
    case MixerRecordFile::State::Unreadable:
      return refuse("ไม่สามารถอ่านสถานะเครื่องผสมได้\n" + recordFile_->path().string() + " : " +
                    reading.why);
    case MixerRecordFile::State::Missing:
    case MixerRecordFile::State::Damaged:
      // Nobody knows what the mixer holds: only the operator can look.
      if (!context_.ui.yesNo("ไม่ทราบสถานะของเครื่องผสม\nเครื่องผสมว่าง ไม่มีวัตถุดิบค้างอยู่ใช่หรือไม่ ?",
                             kControlTitle))
        return refuse("กรุณาปล่อยวัตถุดิบที่ค้างอยู่ออกจากเครื่องผสมที่ตู้ควบคุมก่อน แล้วจึงสั่งผสมใหม่");
      return Start::FromRows;
    case MixerRecordFile::State::Known:
      break;
  }
  record_ = reading.record;
  if (record_.order == order) return Start::FromRecord;
  if (record_.idle()) return Start::FromRows;

  // Another order's batch may still be in the mixer or on its way into it.
  Table& detail = *tables_.table(kDetail);
  std::string formula = "?";
  if (detail.seek(record_.order)) formula = cp874ToUtf8(trim(std::string(detail.rawField("FORMULA"))));
  detail.goTo(detailRecord_);
  int batch = record_.mixerBatch;
  for (const MixerRecord::Hopper& h : record_.hoppers)
    if (h.emptying) batch = std::max(batch, h.done + 1);
  if (!context_.ui.yesNo("เครื่องผสมอาจยังมี Batch ที่ " + std::to_string(batch) +
                             " ของรายการอื่นค้างอยู่ (สูตร " + formula +
                             ")\nเครื่องผสมว่างแล้วใช่หรือไม่ ?",
                         kControlTitle))
    return refuse("กรุณาสั่งผสมรายการนั้นให้จบก่อน หรือปล่อยวัตถุดิบออกจากเครื่องผสมที่ตู้ควบคุม");
  return Start::FromRows;
}

bool MixRun::prepare(const std::function<bool()>& batchk) {
  Settings& settings = context_.settings;
  for (HopperState& h : hoppers_) h.CMBATCH = 0;
  LEXIT = false;

  if (!settings.CUSEIO.starts_with("1")) {
    context_.ui.message("I/O Control Section Disable !", "  I/O Control", MessageKind::Warning);
    return false;
  }
  Table& detail = *tables_.table(kDetail);
  if (detail.eof()) return false;
  indent_ = std::string(detail.rawField("INDENT"));
  indent2_ = std::string(detail.rawField("INDENT2"));
  // The first hopper to record the last batch marks the order mixed, while that batch may still
  // be in the mixer when the run ends: such an order runs again to let it go.
  if (std::string_view(detail.rawField("STAT")).starts_with("2")) {
    const MixerRecordFile::Reading reading = MixerRecordFile(mixerRecordPath(settings)).read();
    if (reading.state != MixerRecordFile::State::Known || reading.record.order != indent_ + indent2_ ||
        reading.record.idle()) {
      context_.ui.message("ข้อมูลนี้สั่งทำการผสมครบแล้ว !", "  ส่วนสั่งการทำงาน", MessageKind::Warning);
      return false;
    }
  }
  detailRecord_ = detail.recNo();
  docDate_ = detail.field("DOC_DATE");
  // Nothing moves before the run is known to be right and the mixer's state is known.
  if (!checkFormula()) return false;
  const Start start = startFrom();
  if (start == Start::Refused) return false;
  if (!devices_.open()) return false;
  const auto abandon = [&] {
    devices_.close();
    return false;
  };

  if (batchk) batchk();
  detail.goTo(detailRecord_);

  // Without a record of this order the run resumes after the last batch row that holds any
  // weight, for every hopper and for the mixer: the mixer is known to be empty.
  Table& batches = *tables_.table(kBatching);
  const std::string key = indent_ + indent2_;
  NBATTOT = 0;
  int resume = 0;
  for (batches.seek(key); !batches.eof() && batches.rawField("INDENT") == indent_ &&
                          batches.rawField("INDENT2") == indent2_;
       batches.skip()) {
    ++NBATTOT;
    double weighed = 0;
    for (int n = 1; n <= 8; ++n) weighed += numberOf(batches, nth("ACTUAL", n));
    if (weighed > 0) resume = NBATTOT;
  }
  if (start == Start::FromRows) {
    record_ = MixerRecord{};
    record_.order = key;
    record_.left = resume;
    for (MixerRecord::Hopper& h : record_.hoppers) h.done = resume;
  }
  // The record of this order: each hopper resumes after what it emptied and recorded, the mixer
  // after the batches that left it.
  record_.left = std::min(record_.left, NBATTOT);
  int first = record_.left + 1;
  for (int n = 1; n <= 8; ++n) {
    MixerRecord::Hopper& r = record_.hoppers[n - 1];
    r.done = std::min(r.done, NBATTOT);
    hoppers_[n - 1].CMBATCH = r.done;
    first = std::min(first, r.done + 1);
  }
  if (first > NBATTOT || !seekBatch(first)) {
    devices_.close();
    context_.ui.message("Batching data not found !", kRunTitle, MessageKind::Warning);
    return false;
  }

  Table& formula = *tables_.table(kFormula);
  formula.goTo(formulaRecord_);
  const bool learn = settings.CAUTOC.starts_with("Y");
  for (int n = 1; n <= 8; ++n) {
    HopperState& h = hoppers_[n - 1];
    h.CMAGG = trim(std::string(detail.rawField(nth("AGG", n))));
    h.CMADJ = learn ? numberOf(formula, nth("ADJUST", n)) : 0;
    h.CMFEED = numberOf(formula, nth("FEED", n));
    h.CMBIG = numberOf(formula, nth("BIG", n));
    h.CMFAST = numberOf(formula, nth("FAST", n));
    h.CMSLOW = numberOf(formula, nth("SLOW", n));
    TARGETCHK(h.CMBATCH + 1, n);
  }

  for (int n = 1; n <= 8; ++n) {
    HopperState& h = hoppers_[n - 1];
    const MixerRecord::Hopper& r = record_.hoppers[n - 1];
    h.CMMESS = "รอคำสั่ง";
    h.CMSTART = 0;
    h.CMSTEP = 0;
    if (r.emptying) {
      // It was emptying into the mixer when the last run ended: it empties again (its delay is
      // over) and records the weight it had settled at; it does not weigh the batch again.
      h.CMSTART = *r.emptying;
      h.written = h.emptying = true;
      h.CMSTEP = 5;
      h.CWAIT = now() - h.CMFEED;
      h.CMMESS = "ปล่อยออก";
    } else if (h.CMTARGET == 0) {
      // A bin the batch does not use sits the run out.
      h.CMBATCH = NBATTOT;
      record_.hoppers[n - 1].done = NBATTOT;
      h.CMMESS = "---";
    }
  }
  NMIXBAT = record_.left;
  MIXSTEP = 0;
  CMMIXER = kWaitingMaterial;
  if (record_.mixer == MixerRecord::Mixer::Gate) {
    // The gate was opening or open: whether the batch has left is not known, so it is let go
    // again (into a bag of its own, with its label) rather than mixed with the next.
    MIXSTEP = 3;
    CMMIXER = kCheckingBag;
  } else if (record_.mixer == MixerRecord::Mixer::Empty) {
    record_.mixerBatch = 0;
  }
  CMINFO = formulaInfo();
  if (!recordFile_->write(record_)) {
    context_.ui.message("ไม่สามารถบันทึกสถานะเครื่องผสมได้\n" + recordFile_->path().string() + " : " +
                            recordFile_->why(),
                        kControlTitle, MessageKind::Stop);
    return abandon();
  }
  return true;
}

void MixRun::TARGETCHK(int b, int n) {
  HopperState& h = hoppers_[n - 1];
  h.CMTARGET = seekBatch(b) ? numberOf(*tables_.table(kBatching), nth("TARGET", n)) : 0;
  if (h.CMTARGET < h.CMBIG) h.CMBIG = 0;
  if (h.CMTARGET < h.CMFAST) h.CMFAST = 0;
  if (h.CMTARGET < h.CMSLOW + h.CMADJ) h.CMTARGET = 0;
}

bool MixRun::TIMESTART() {
  if (io("W", 1, 1)) return true;
  context_.ui.message("ไม่สามารถติดต่อกับกล่องควบคุมได้!", kControlTitle, MessageKind::Stop);
  LEXIT = true;
  return false;
}

// ---- The tick ----------------------------------------------------------------------------------

void MixRun::RCOMM() {
  RCOMMM();
  for (int n = 1; n <= 8 && !LEXIT; ++n) {
    keepAlive();
    RCOMMH(n);
  }
  keepAlive();
  if (complete()) LEXIT = true;
}

bool MixRun::complete() const {
  bool done = NMIXBAT >= NBATTOT;
  for (const HopperState& h : hoppers_) done = done && h.CMBATCH >= NBATTOT;
  return done;
}

bool MixRun::saveRecord() {
  if (recordFile_->write(record_)) {
    recordTold_ = false;
    return true;
  }
  if (!recordTold_) {
    recordTold_ = true;
    context_.ui.message("ไม่สามารถบันทึกสถานะเครื่องผสมได้ การผสมจะรอจนกว่าจะบันทึกได้ หรือกดหยุด\n" +
                            recordFile_->path().string() + " : " + recordFile_->why(),
                        kControlTitle, MessageKind::Stop);
  }
  return false;
}

bool MixRun::mayRetry(int n) {
  return secondsSince(context_.clock, hoppers_[n - 1].retryAt) >= 0;
}

void MixRun::refused(int n) {
  HopperState& h = hoppers_[n - 1];
  h.retryAt = now() + kRetryRefused;
  showHopper(n, "บันทึกไม่ได้");
  if (h.told) return;
  h.told = true;
  context_.ui.message("ไม่สามารถบันทึกน้ำหนักของถังชั่งที่ " + std::to_string(n) + " Batch ที่ " +
                          std::to_string(h.CMBATCH + 1) +
                          " ได้ !\nวัตถุดิบจะรออยู่ในถังชั่งจนกว่าจะบันทึกได้ หรือกดหยุด",
                      kControlTitle, MessageKind::Stop);
}

bool MixRun::writeWeight(int n, double actual) {
  HopperState& h = hoppers_[n - 1];
  if (!mayRetry(n)) return false;
  const int b = h.CMBATCH + 1;
  const Date today = context_.clock.today();
  const std::string time = context_.clock.timeOfDay();
  tables_.select(kBatching);
  if (!seekBatch(b)) {
    const WriteOutcome added = tryWriteAppend(context_, tables_, [&](Table& t) {
      t.setField("DATE", Value(today));
      t.setField("TIME", Value(time));
      t.setField("DOC_DATE", docDate_);
      t.setField("INDENT", Value(indent_));
      t.setField("INDENT2", Value(indent2_));
      t.setField("ITEM", Value(ZERO(b, 4)));
      t.setField("STAT", Value("2"));
      t.setField("LINK", Value(" "));
    });
    if (added == WriteOutcome::Failed) refused(n);
    if (added != WriteOutcome::Written || !seekBatch(b)) return false;
  }
  // The row changes, so the network link must send it again: a row it had sent with its
  // targets only would otherwise never carry its weights to the server.
  const WriteOutcome written = tryWriteUpdate(context_, tables_, [&](Table& t) {
    t.setField(nth("ACTUAL", n), Value(actual));
    t.setField(nth("TARGET", n), Value(h.CMTARGET));
    t.setField("DATE", Value(today));
    t.setField("TIME", Value(time));
    t.setField("STAT", Value("2"));
    t.setField("LINK", Value(" "));
  });
  if (written == WriteOutcome::Failed) refused(n);
  if (written != WriteOutcome::Written) return false;
  h.told = false;
  return true;
}

void MixRun::RCOMMH(int n) {
  HopperState& h = hoppers_[n - 1];
  const Settings& settings = context_.settings;
  const double cutOff = h.CMTARGET - h.CMSLOW + h.CMADJ;
  switch (h.CMSTEP) {
    case 0:
      if (h.CMBATCH < NBATTOT) h.CMSTEP = 1;
      break;
    case 1: {
      const double fast = h.CMFAST == 0 ? 0 : std::max(h.CMTARGET - h.CMFAST, 0.0);
      const double big = h.CMBIG == 0 ? 0 : std::max(h.CMTARGET - h.CMBIG, 0.0);
      if (devices_.indicator(n, 1, std::max(cutOff, 0.0), fast, big, 0)) {
        showHopper(n, "เริ่มชั่ง");
        h.settled = h.written = h.emptying = h.cleared = h.final = h.counted = h.learnt = false;
        h.leftBehind.reset();
        h.readings.clear();
        h.CMSTEP = 2;
      }
      break;
    }
    case 2:
      if (devices_.indicator(n, 0) && reaches(devices_.weight(n), cutOff)) {
        h.CWAIT = now();
        h.CMSTEP = 3;
      }
      break;
    case 3:
      if (!h.settled) {
        if (secondsSince(context_.clock, h.CWAIT) < settings.CSTILLW) break;
        if (!devices_.indicator(n, 0) || !reaches(devices_.weight(n), cutOff)) {
          showHopper(n, kWaitingMaterial);
          h.readings.clear();
          h.CMSTEP = 2;
          break;
        }
        const auto steady = steadyWeight(n);
        if (!steady) break;
        showHopper(n, "ชั่งเสร็จ");
        h.CMSTART = *steady;
        keepAlive();
        devices_.indicator(n, 1, 0, 0, 0, 0);
        h.settled = true;
      }
      // Nothing leaves a hopper that is not in its batch row: until the weight is written the
      // hopper has not finished weighing, and no hopper empties the batch into the mixer.
      if (!writeWeight(n, h.CMSTART)) break;
      h.written = true;
      showHopper(n, "ชั่งเสร็จ");
      h.CMSTEP = 4;
      break;
    case 4: {
      bool ready = NMIXBAT >= h.CMBATCH;
      for (const HopperState& k : hoppers_)
        ready = ready && pairOf(k.CMBATCH, k.CMSTEP) >= pairOf(h.CMBATCH, 4);
      if (ready) {
        h.CWAIT = now();
        h.CMSTEP = 5;
      }
      break;
    }
    case 5: {
      const double left = h.CMFEED - secondsSince(context_.clock, h.CWAIT);
      if (left > 0) {
        showHopper(n, "รอปล่อย " + std::to_string(std::llround(left)));
        break;
      }
      if (!h.emptying) {
        // On the disk before the hopper opens: the mixer holds this batch from now on, and this
        // hopper's material is on its way into it at the weight it settled at.
        MixerRecord::Hopper& r = record_.hoppers[n - 1];
        r.emptying = h.CMSTART;
        if (record_.mixer == MixerRecord::Mixer::Empty) {
          record_.mixer = MixerRecord::Mixer::Loading;
          record_.mixerBatch = h.CMBATCH + 1;
        }
        if (!saveRecord()) {
          r.emptying.reset();
          break;
        }
        h.emptying = true;
      }
      if (devices_.indicator(n, 5)) h.CMSTEP = 6;
      break;
    }
    case 6:
      if (devices_.indicator(n, 6)) {
        showHopper(n, "ปล่อยออก");
        h.CMSTEP = 7;
      }
      break;
    case 7:
      if (devices_.indicator(n, 0) && devices_.weight(n) <= settings.CWLIMIT) {
        h.CWAIT = now();
        h.CMSTEP = 8;
      }
      break;
    case 8:
      if (!h.cleared) {
        if (secondsSince(context_.clock, h.CWAIT) < settings.CDISTIME) break;
        // What stayed behind is weighed as the full hopper was: once the scale holds still.
        if (!h.leftBehind) {
          if (!devices_.indicator(n, 0)) break;
          h.leftBehind = steadyWeight(n);
          if (!h.leftBehind) break;
          keepAlive();
        }
        if (!devices_.indicator(n, 1, 0, 0, 0, 0)) break;
        h.cleared = true;
        showHopper(n, "บันทึก");
      }
      record(n);
      break;
    default:
      h.CMSTEP = 0;
      break;
  }
}

// A hopper's weight once it holds still. The material stopped some time ago, but the hopper
// still swings on its load cells for a while (the more, the less material fell last), and one
// reading taken at the end of the still time can be a step or two off what lies in it. So the
// readings go on, one a tick, until those of the last half still time (five at the least) are
// all the same: that is the weight. A scale that flickers between two steps (noise, a weight on
// the boundary) gives instead the mean of two still times of readings that keep within one
// step, and one that never even does that, the mean of its last readings once four still
// times have passed.
std::optional<double> MixRun::steadyWeight(int n) {
  constexpr std::size_t kReadings = 5;
  HopperState& h = hoppers_[n - 1];
  const double still = context_.settings.CSTILLW;
  const double at = now();
  const double weight = devices_.weight(n);
  if (still <= 0) return weight;
  h.readings.emplace_back(at, weight);
  // The spread and the mean of the readings of the last `span` seconds, `least` of them at the
  // least; nothing while the readings do not reach back that far.
  struct Spread {
    double width, mean;
  };
  const auto last = [&](double span, std::size_t least) -> std::optional<Spread> {
    if (h.readings.size() < least || at - h.readings.front().first < span - 1e-3)
      return std::nullopt;
    std::size_t first = h.readings.size() - least;
    while (first > 0 && at - h.readings[first].first < span - 1e-3) --first;
    double low = weight, high = weight, sum = 0;
    for (std::size_t i = first; i < h.readings.size(); ++i) {
      low = std::min(low, h.readings[i].second);
      high = std::max(high, h.readings[i].second);
      sum += h.readings[i].second;
    }
    return Spread{high - low, sum / static_cast<double>(h.readings.size() - first)};
  };
  const double perKg = countsPerKilogram(context_.settings);
  const double step = perKg > 0 ? 1 / perKg : 0;
  std::optional<double> settled;
  if (const auto calm = last(still / 2, kReadings); calm && calm->width < 1e-9)
    settled = weight;
  else if (const auto flicker = last(2 * still, 2 * kReadings);
           flicker && flicker->width <= step + 1e-9)
    settled = roundHalfAway(flicker->mean, 2);
  else if (secondsSince(context_.clock, h.CWAIT) >= 4 * still && h.readings.size() >= kReadings)
    settled = roundHalfAway(last(0, kReadings)->mean, 2);
  if (settled) h.readings.clear();
  return settled;
}

// Hopper n has emptied batch CMBATCH + 1 into the mixer; the frame that cleared its set points
// read what stayed in it. Each step is done once; one that another station's lock puts off is
// taken up again at the next tick.
void MixRun::record(int n) {
  HopperState& h = hoppers_[n - 1];
  const Settings& settings = context_.settings;
  const int b = h.CMBATCH + 1;
  // What went into the mixer: the settled weight less what stayed behind (residue on the
  // hopper's walls, a drifting zero), to the hundredth the rows hold.
  const double delivered = roundHalfAway(h.CMSTART - h.leftBehind.value_or(0), 2);
  if (!h.final) {
    if (delivered != roundHalfAway(h.CMSTART, 2) && !writeWeight(n, delivered)) return;
    h.final = true;
  }
  if (!h.counted) {
    MixerRecord::Hopper& r = record_.hoppers[n - 1];
    const MixerRecord::Hopper before = r;
    r.done = b;
    r.emptying.reset();
    if (!saveRecord()) {
      r = before;
      return;
    }
    h.counted = true;
    const double target = roundHalfAway(h.CMTARGET, 2);
    h.deviation = roundHalfAway(delivered - target, 2);
    h.lastTarget = target;
    if (settings.CAUTOC.starts_with("Y") && formulaRecord_ != 0) {
      // An overshoot lowers the cut-off by one step, a shortfall raises it, a hit leaves it.
      const double step = VAL(settings.NAUTOSTP);
      if (delivered > target) h.CMADJ = roundHalfAway(h.CMADJ - step, 2);
      if (delivered < target) h.CMADJ = roundHalfAway(h.CMADJ + step, 2);
    } else {
      h.learnt = true;
    }
  }
  if (!h.learnt) {
    Table& formula = *tables_.table(kFormula);
    formula.goTo(formulaRecord_);
    tables_.select(kFormula);
    const WriteOutcome outcome = tryWriteUpdate(context_, tables_, [&](Table& t) {
      for (int k = 1; k <= 8; ++k) t.setField(nth("ADJUST", k), Value(hoppers_[k - 1].CMADJ));
    });
    if (outcome == WriteOutcome::Busy) return;
    h.learnt = true;  // a refused correction has been reported; the batch goes on without it
  }

  Table& detail = *tables_.table(kDetail);
  detail.goTo(detailRecord_);
  if (b == NBATTOT && !std::string_view(detail.rawField("STAT")).starts_with("2")) {
    tables_.select(kDetail);
    const WriteOutcome outcome = tryWriteUpdate(context_, tables_, [&](Table& t) {
      t.setField("STAT", Value("2"));
      t.setField("LINK", Value(" "));
    });
    if (outcome == WriteOutcome::Busy) return;
  }
  h.CMBATCH = b;
  if (b < NBATTOT) TARGETCHK(b + 1, n);
  h.CMSTEP = 0;
}

// The mixer's step of a tick. A state that hands on to the next without anything to wait for
// (the hoppers all in, the mixing time up, the gate shut) lets the next act in the same tick:
// on a real line a tick lasts a third of a second, and every step of the mixer waiting for
// the next tick cost the plant that much of every batch. The order of the steps is the same.
void MixRun::RCOMMM() {
  for (int steps = 0; steps < 7 && !LEXIT; ++steps) {
    const int before = MIXSTEP;
    mixerStep();
    if (MIXSTEP == before) break;
  }
}

void MixRun::mixerStep() {
  const Settings& settings = context_.settings;
  switch (MIXSTEP) {
    case 0: {
      bool ready = NMIXBAT < NBATTOT;
      for (const HopperState& k : hoppers_)
        ready = ready && pairOf(k.CMBATCH, k.CMSTEP) > pairOf(NMIXBAT, 4);
      if (ready) {
        CMINFO = formulaInfo() + " Batch#" + std::to_string(NMIXBAT + 1) + "/" +
                 std::to_string(NBATTOT);
        MIXSTEP = 1;
        notify();
      }
      break;
    }
    case 1:
      if (io("W", 2, 1)) {
        showMixer("เริ่มผสม");
        NWTIME = now();
        seekBatch(NMIXBAT + 1);
        MIXSTEP = 2;
      }
      break;
    case 2: {
      const double left = mixTime_ - secondsSince(context_.clock, NWTIME);
      if (left > 0) {
        showMixer("เวลาผสม = " + wholeSeconds(left));
      } else if (io("W", 2, 0)) {
        showMixer(kCheckingBag);
        MIXSTEP = 3;
      }
      break;
    }
    case 3: {
      bool recorded = true;
      for (const HopperState& k : hoppers_) recorded = recorded && k.CMBATCH > NMIXBAT;
      if (!recorded) break;
      if (record_.mixer != MixerRecord::Mixer::Gate) {
        record_.mixer = MixerRecord::Mixer::Gate;
        record_.mixerBatch = NMIXBAT + 1;
        if (!saveRecord()) {
          record_.mixer = MixerRecord::Mixer::Loading;
          break;
        }
      }
      // The gate opens on the bag as it is now, not as a reading from before the hoppers
      // emptied found it. Once a frame asking for the gate has gone out, the gate may be open
      // and every later frame carries it: it is only asked again.
      if (!gateAsked_) {
        if (!io("R")) break;
        const std::string in = devices_.inputs();
        if (!(in.size() == 8 && in[8 - 4] == '1')) break;
        gateAsked_ = true;
      }
      if (io("W", 3, 1)) {
        seekBatch(NMIXBAT + 1);
        tables_.select(kBatching);
        if (settings.CQRCODE.starts_with("Y")) devices_.printLabel(tables_);
        if (VAL(settings.CREMOTE) > 0) devices_.displayLine(tables_);
        NWTIME = now();
        MIXSTEP = 4;
      }
      break;
    }
    case 4: {
      if (!gateShut_ && secondsSince(context_.clock, lastAnswer_) >= kBoxMayHaveTripped) {
        // The box has not heard this run for so long that its watchdog may have switched the
        // plant off, the gate with it, while the batch was leaving; and every frame carries the
        // whole image, so the next would open the gate again over whatever stands under it
        // now. The gate is closed, and the batch let go again from a fresh reading of the bag.
        if (!io("W", 3, 0)) break;
        gateAsked_ = false;
        showMixer(kCheckingBag);
        MIXSTEP = 3;
        break;
      }
      const double left = dischargeTime_ - secondsSince(context_.clock, NWTIME);
      if (left > 0) {
        showMixer("ปล่อย = " + wholeSeconds(left));
        break;
      }
      if (!gateShut_) {
        if (!io("W", 3, 0)) break;
        gateShut_ = true;
        gateAsked_ = false;
      }
      // The batch has left: on the disk before any hopper may empty the next into the mixer.
      record_.left = NMIXBAT + 1;
      record_.mixer = MixerRecord::Mixer::Empty;
      record_.mixerBatch = 0;
      if (!saveRecord()) break;
      gateShut_ = false;
      NWTIME = now();
      MIXSTEP = 5;
      break;
    }
    case 5:
      if (io("W", 4, 1)) {
        showMixer("จบ Batch");
        NWTIME = now();
        MIXSTEP = 6;
      }
      break;
    case 6:
      if (secondsSince(context_.clock, NWTIME) >= VAL(settings.CENDBAT) && io("W", 4, 0)) {
        showMixer(kWaitingMaterial);
        ++NMIXBAT;
        MIXSTEP = 0;
      }
      break;
    default:
      MIXSTEP = 0;
      break;
  }
}

// ---- The end ----------------------------------------------------------------------------------

void MixRun::PROCBRK() {
  // Every indicator that has one cleared, every output off; whatever did not acknowledge is
  // asked again until it does or the bound has passed.
  std::array<bool, 8> feeding{};
  for (int n = 1; n <= 8; ++n)
    feeding[n - 1] = indicatorAddress(context_.settings, n) != 0 &&
                     !devices_.indicator(n, 1, 0, 0, 0, 0, false);
  bool outputsOn = !devices_.io("C", 0, 0, false);
  const double start = now();
  const auto anyFeeding = [&] {
    for (bool f : feeding)
      if (f) return true;
    return false;
  };
  while ((outputsOn || anyFeeding()) && secondsSince(context_.clock, start) < kStopBound) {
    if (outputsOn) outputsOn = !devices_.io("C", 0, 0, false);
    for (int n = 1; n <= 8; ++n)
      if (feeding[n - 1]) feeding[n - 1] = !devices_.indicator(n, 1, 0, 0, 0, 0, false);
    if (outputsOn || anyFeeding()) context_.clock.sleep(0.1);
  }
  devices_.close();
  tables_.select(kWdata);

  std::string trouble;
  if (outputsOn)
    trouble += "กล่องควบคุมไม่ตอบรับคำสั่งปิด เครื่องผสมและประตูปล่อยอาจยังทำงานอยู่\n";
  std::string silent;
  for (int n = 1; n <= 8; ++n)
    if (feeding[n - 1]) silent += (silent.empty() ? "" : ", ") + std::to_string(n);
  if (!silent.empty())
    trouble += "หัวอ่านที่ " + silent + " ไม่ตอบรับคำสั่งหยุด ถังชั่งอาจยังเติมวัตถุดิบอยู่\n";
  if (!trouble.empty())
    context_.ui.message(trouble + "กรุณาปิดเครื่องที่ตู้ควบคุม !", kControlTitle, MessageKind::Stop);
}

}  // namespace blend
