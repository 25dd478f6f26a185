#pragma once
// One mixing run: an order taken through the plant batch after batch. Eight hopper machines
// weigh at the same time, each against its own indicator; a ninth drives the mixer through the
// I/O box. An order over (batch, step) keeps them in step: no hopper empties batch b into the
// mixer before every hopper has weighed batch b and the mixer has let batch b-1 go, and the gate
// opens only once every hopper has recorded batch b and a bag is in place.
//
// Plain code: the run acts on the tables as the production screen leaves them (DETAIL on the
// order, FORMULA, BATCHING and WDATA open under their own names), talks to MixDevices and reads
// the context's clock. Whoever shows it (mixing_dialog.h) calls prepare(), TIMESTART(), then
// RCOMM() on a timer until finished() or the operator stops, and PROCBRK() at every end.
//
// Waits are measured on the clock's monotonic reading, so a mixing time that spans midnight
// lasts its full time; the rows record the time of day.
//
// The plant outlives the run. What the next run must know to keep it safe (which batch the
// mixer holds, which hopper was emptying into it) goes to the disk before the plant acts on it
// (mixer_record.h), and a run starts from that record rather than from the batch rows alone. A
// tick never waits: a record another station holds is tried again at the next tick while every
// machine keeps its state, and a hopper whose weight could not be written keeps its material
// until it is. The I/O box is asked at least once a second, so that a box with a watchdog can
// switch the plant off when the station stops asking.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/mixer_record.h"
#include "control/mixing_devices.h"
#include "data/context.h"
#include "data/table/workspace.h"

namespace blend {

struct HopperState {
  std::string CMAGG;    // material code
  double CMTARGET = 0;  // target of the batch being weighed
  double CMBIG = 0, CMFAST = 0, CMSLOW = 0;
  double CMADJ = 0;   // learned correction
  double CMFEED = 0;  // discharge delay, seconds
  double CMSTART = 0;  // settled weight at the end of weighing
  int CMSTEP = 0;      // 0 to 8
  int CMBATCH = 0;     // batches recorded
  double CWAIT = 0;    // monotonic mark of the hopper's waits
  std::string CMMESS;  // status text (UTF-8)
  // What the last batch recorded in this run delivered beyond its target (negative: short),
  // kilograms; nothing before the first.
  std::optional<double> deviation;
  double lastTarget = 0;  // that batch's target

  // The steps of weighing and recording one batch that have been done, so that a step another
  // station's lock put off is taken up at a later tick where it stopped.
  std::vector<std::pair<double, double>> readings;  // while settling: (monotonic time, kg)
  bool settled = false;    // the weight has settled at CMSTART and the set points are cleared
  bool written = false;    // the batch row holds the settled weight (before anything leaves)
  bool emptying = false;   // the record says this hopper empties into the mixer
  std::optional<double> leftBehind;  // what stayed in the hopper after emptying, kg
  bool cleared = false;    // set points cleared after emptying
  bool final = false;      // the row holds what went into the mixer
  bool counted = false;    // the record counts the batch as done by this hopper
  bool learnt = false;     // the correction is in the formula
  double retryAt = 0;      // after a refused write: when to try again (monotonic)
  bool told = false;       // the operator has been told of a refused write
};

class MixRun {
 public:
  MixRun(Context& context, Workspace& tables, MixDevices& devices);


  // The start of a run, up to the dialog: the checks and their messages, the port opened,
  // `batchk` (the order's batch rows made sure of, without a question), the resume point, the
  // formula's set points and the first targets. False when there is nothing to run; the
  // operator has been told and the port is closed again.
  bool prepare(const std::function<bool()>& batchk);

  // Output 1 on as the dialog opens. False when the I/O box does not answer: the operator has
  // been told, and the run is over (LEXIT).
  bool TIMESTART();

  // One poll tick: the mixer, then hoppers 1 to 8, with the I/O box asked in between whenever a
  // second has passed without it. Afterwards finished() says whether the last batch has left
  // the mixer.
  void RCOMM();
  bool finished() const { return LEXIT; }
  // Every batch of the order has left the mixer (the run ended by itself, not by a stop or a
  // silent I/O box).
  bool complete() const;
  // The stop button.
  void stop() { LEXIT = true; }

  // The end of every run: every indicator's set points cleared and every output off, each asked
  // again for a few seconds until it acknowledges; the operator is told which did not (the plant
  // may still be running). The port closed, WDATA current.
  void PROCBRK();

  // Loads hopper n's target of batch b (0 when the order has no such row) and drops the big and
  // fast set points that the target does not reach.
  void TARGETCHK(int b, int n);

  // Called whenever a text or weight on show has changed, also in the middle of a tick.
  std::function<void()> changed;

  // The state on show.
  const HopperState& hopper(int n) const { return hoppers_[n - 1]; }
  int NBATTOT = 0;
  int NMIXBAT = 0;
  int MIXSTEP = 0;
  std::string CMMIXER;  // UTF-8
  std::string CMINFO;   // UTF-8
  std::string link() const { return devices_.link(); }
  double weight(int n) const { return devices_.weight(n); }

 private:
  // How the run begins: from the mixer's record of this order, or after the last batch row
  // holding a weight (no record of this order, and the mixer known to be empty).
  enum class Start { FromRecord, FromRows, Refused };
  Start startFrom();
  bool checkFormula();
  void RCOMMM();
  void mixerStep();
  void RCOMMH(int n);
  void record(int n);
  // The batch row of hopper n's batch with its weight (the settled weight, or what went into
  // the mixer); false while it is not written (another station holds the row, or the write was
  // refused: then it is tried again after a while and the operator told once).
  bool writeWeight(int n, double actual);
  bool mayRetry(int n);
  void refused(int n);
  // Writes the mixer's record to the disk; false (the operator told once) when it could not be.
  bool saveRecord();
  bool io(std::string_view mode, int output = 0, int value = 0);
  void keepAlive();
  void showHopper(int n, std::string text);
  void showMixer(std::string text);
  void notify();
  bool reaches(double weight, double cutOff) const;
  std::optional<double> steadyWeight(int n);
  double now() { return context_.clock.monotonicSeconds(); }
  bool seekBatch(int b);
  std::string formulaInfo() const;

  Context& context_;
  Workspace& tables_;
  MixDevices& devices_;
  std::array<HopperState, 8> hoppers_;
  double NWTIME = 0;
  bool LEXIT = false;
  // The order, remembered at the start: its key, record and date; the formula's.
  std::string indent_, indent2_;
  std::uint32_t detailRecord_ = 0;
  Value docDate_;
  std::uint32_t formulaRecord_ = 0;
  std::string formulaCode_, formulaName_;
  double mixTime_ = 0, dischargeTime_ = 0;

  // Made as the run starts, in the work directory the settings name then.
  std::optional<MixerRecordFile> recordFile_;
  MixerRecord record_;
  bool recordTold_ = false;
  bool gateAsked_ = false;  // a frame asking for the gate has gone out: it may be open
  bool gateShut_ = false;   // the gate closed after this batch, its record not yet written
  double lastIo_ = -1e9;   // when the I/O box was last asked (monotonic)
  double lastAnswer_ = 0;  // when it last answered
};

}  // namespace blend
