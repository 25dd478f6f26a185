#include "mixing_run.h"

#include <cmath>

#include "data/cp874.h"
#include "data/number_text.h"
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
    : context_(context), tables_(tables), devices_(devices) {}

void MixRun::notify() {
  if (changed) changed();
}

void MixRun::showHopper(int n, std::string text) {
  hoppers_[n - 1].CMMESS = std::move(text);
  notify();
}

void MixRun::showMixer(std::string text) {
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
  if (std::string_view(detail.rawField("STAT")).starts_with("2")) {
    context_.ui.message("ข้อมูลนี้สั่งทำการผสมครบแล้ว !", "  ส่วนสั่งการทำงาน", MessageKind::Warning);
    return false;
  }
  if (!devices_.open()) return false;

  if (batchk) batchk();
  indent_ = std::string(detail.rawField("INDENT"));
  indent2_ = std::string(detail.rawField("INDENT2"));
  detailRecord_ = detail.recNo();
  docDate_ = detail.field("DOC_DATE");

  // The run resumes after the last batch row that holds any weight.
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
  for (HopperState& h : hoppers_) h.CMBATCH = resume;
  if (!seekBatch(resume + 1)) {
    devices_.close();
    context_.ui.message("Batching data not found !", "  Mixing Process", MessageKind::Warning);
    return false;
  }

  Table& formula = *tables_.table(kFormula);
  formulaCode_ = std::string(detail.rawField("FORMULA"));
  formula.seek(formulaCode_);  // the code as the order holds it, blanks and all: F1 is not F10
  formulaRecord_ = formula.eof() ? 0 : formula.recNo();
  formulaName_ = formula.eof() ? std::string() : std::string(formula.rawField("NAME"));
  mixTime_ = formula.eof() ? 0 : numberOf(formula, "TIME");
  dischargeTime_ = formula.eof() ? 0 : numberOf(formula, "DISCHARGE");
  const bool learn = settings.CAUTOC.starts_with("Y");
  for (int n = 1; n <= 8; ++n) {
    HopperState& h = hoppers_[n - 1];
    h.CMAGG = trim(std::string(detail.rawField(nth("AGG", n))));
    h.CMADJ = learn ? numberOf(formula, nth("ADJUST", n)) : 0;
    h.CMFEED = numberOf(formula, nth("FEED", n));
    h.CMBIG = numberOf(formula, nth("BIG", n));
    h.CMFAST = numberOf(formula, nth("FAST", n));
    h.CMSLOW = numberOf(formula, nth("SLOW", n));
    TARGETCHK(resume + 1, n);
  }

  for (int n = 1; n <= 8; ++n) {
    HopperState& h = hoppers_[n - 1];
    h.CMMESS = "รอคำสั่ง";
    h.CMSTART = 0;
    h.CMSTEP = 0;
    // A bin the batch does not use sits the run out.
    if (h.CMTARGET == 0) {
      h.CMBATCH = NBATTOT;
      h.CMMESS = "---";
    }
  }
  MIXSTEP = 0;
  NMIXBAT = resume;
  CMMIXER = kWaitingMaterial;
  CMINFO = formulaInfo();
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
  if (devices_.io("W", 1, 1, true)) return true;
  context_.ui.message("ไม่สามารถติดต่อกับกล่องควบคุมได้!", "  ส่วนควบคุมการผสม", MessageKind::Stop);
  LEXIT = true;
  return false;
}

void MixRun::RCOMM() {
  RCOMMM();
  for (int n = 1; n <= 8 && !LEXIT; ++n) RCOMMH(n);
  bool done = NMIXBAT >= NBATTOT;
  for (const HopperState& h : hoppers_) done = done && h.CMBATCH >= NBATTOT;
  if (done) LEXIT = true;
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
      if (secondsSince(context_.clock, h.CWAIT) < settings.CSTILLW) break;
      if (devices_.indicator(n, 0) && reaches(devices_.weight(n), cutOff)) {
        showHopper(n, "ชั่งเสร็จ");
        h.CMSTART = devices_.weight(n);
        devices_.indicator(n, 1, 0, 0, 0, 0);
        h.CMSTEP = 4;
      } else {
        showHopper(n, kWaitingMaterial);
        h.CMSTEP = 2;
      }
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
        const std::string text = "รอปล่อย " + std::to_string(std::llround(left));
        if (text != h.CMMESS) showHopper(n, text);
      } else if (devices_.indicator(n, 5)) {
        h.CMSTEP = 6;
      }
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
      if (secondsSince(context_.clock, h.CWAIT) >= settings.CDISTIME &&
          devices_.indicator(n, 1, 0, 0, 0, 0)) {
        showHopper(n, "บันทึก");
        record(n);
      }
      break;
    default:
      h.CMSTEP = 0;
      break;
  }
}

void MixRun::record(int n) {
  HopperState& h = hoppers_[n - 1];
  const Settings& settings = context_.settings;
  const int b = h.CMBATCH + 1;
  h.CMBATCH = b;
  const Date today = context_.clock.today();
  const std::string time = context_.clock.timeOfDay();

  tables_.select(kBatching);
  if (!seekBatch(b)) {
    writeAppend(context_, tables_, [&](Table& t) {
      t.setField("DATE", Value(today));
      t.setField("TIME", Value(time));
      t.setField("DOC_DATE", docDate_);
      t.setField("INDENT", Value(indent_));
      t.setField("INDENT2", Value(indent2_));
      t.setField("ITEM", Value(ZERO(b, 4)));
      t.setField("STAT", Value("2"));
      t.setField("LINK", Value(" "));
    });
    seekBatch(b);
  }
  // The row changes, so the network link must send it again: a row it had sent with its
  // targets only would otherwise never carry its weights to the server.
  writeUpdate(context_, tables_, [&](Table& t) {
    t.setField(nth("ACTUAL", n), Value(h.CMSTART));
    t.setField(nth("TARGET", n), Value(h.CMTARGET));
    t.setField("DATE", Value(today));
    t.setField("TIME", Value(time));
    t.setField("STAT", Value("2"));
    t.setField("LINK", Value(" "));
  });

  // What went into the mixer against what was asked, to the hundredth the rows hold.
  const double delivered = roundHalfAway(h.CMSTART - devices_.weight(n), 2);
  const double target = roundHalfAway(h.CMTARGET, 2);
  h.deviation = roundHalfAway(delivered - target, 2);
  h.lastTarget = target;
  if (settings.CAUTOC.starts_with("Y") && formulaRecord_ != 0) {
    // An overshoot lowers the cut-off by one step, a shortfall raises it, a hit leaves it.
    const double step = VAL(settings.NAUTOSTP);
    if (delivered > target) h.CMADJ = roundHalfAway(h.CMADJ - step, 2);
    if (delivered < target) h.CMADJ = roundHalfAway(h.CMADJ + step, 2);
    Table& formula = *tables_.table(kFormula);
    formula.goTo(formulaRecord_);
    tables_.select(kFormula);
    writeUpdate(context_, tables_, [&](Table& t) {
      for (int k = 1; k <= 8; ++k) t.setField(nth("ADJUST", k), Value(hoppers_[k - 1].CMADJ));
    });
  }

  Table& detail = *tables_.table(kDetail);
  detail.goTo(detailRecord_);
  if (b == NBATTOT && !std::string_view(detail.rawField("STAT")).starts_with("2")) {
    tables_.select(kDetail);
    writeUpdate(context_, tables_, [&](Table& t) {
      t.setField("STAT", Value("2"));
      t.setField("LINK", Value(" "));
    });
  } else {
    TARGETCHK(b + 1, n);
  }
  h.CMSTEP = 0;
}

void MixRun::RCOMMM() {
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
      if (devices_.io("W", 2, 1, true)) {
        showMixer("เริ่มผสม");
        NWTIME = now();
        seekBatch(NMIXBAT + 1);
        MIXSTEP = 2;
      }
      break;
    case 2: {
      const double left = mixTime_ - secondsSince(context_.clock, NWTIME);
      if (left > 0) {
        const std::string text = "เวลาผสม = " + wholeSeconds(left);
        if (text != CMMIXER) showMixer(text);
      } else if (devices_.io("W", 2, 0, true)) {
        showMixer("ตรวจถุงรอปล่อย");
        MIXSTEP = 3;
      }
      break;
    }
    case 3: {
      const std::string in = devices_.inputs();
      const bool bag = in.size() == 8 && in[8 - 4] == '1';
      if (!bag) {
        devices_.io("R", 0, 0, true);
        break;
      }
      bool recorded = true;
      for (const HopperState& k : hoppers_) recorded = recorded && k.CMBATCH > NMIXBAT;
      if (recorded && devices_.io("W", 3, 1, true)) {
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
      const double left = dischargeTime_ - secondsSince(context_.clock, NWTIME);
      if (left > 0) {
        const std::string text = "ปล่อย = " + wholeSeconds(left);
        if (text != CMMIXER) showMixer(text);
      } else if (devices_.io("W", 3, 0, true)) {
        NWTIME = now();
        MIXSTEP = 5;
      }
      break;
    }
    case 5:
      if (devices_.io("W", 4, 1, true)) {
        showMixer("จบ Batch");
        NWTIME = now();
        MIXSTEP = 6;
      }
      break;
    case 6:
      if (secondsSince(context_.clock, NWTIME) >= VAL(settings.CENDBAT) &&
          devices_.io("W", 4, 0, true)) {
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

void MixRun::PROCBRK() {
  for (int n = 1; n <= 8; ++n) devices_.indicator(n, 1, 0, 0, 0, 0, false);
  devices_.io("C", 0, 0, false);
  devices_.close();
  tables_.select(kWdata);
}

}  // namespace blend
