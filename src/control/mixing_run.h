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

#include <array>
#include <functional>
#include <optional>
#include <string>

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

  // One poll tick: the mixer, then hoppers 1 to 8. Afterwards finished() says whether the last
  // batch has left the mixer.
  void RCOMM();
  bool finished() const { return LEXIT; }
  // The stop button.
  void stop() { LEXIT = true; }

  // The end of every run: every indicator's set points cleared, every output off, the port
  // closed, WDATA current.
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
  void RCOMMM();
  void RCOMMH(int n);
  void record(int n);
  void showHopper(int n, std::string text);
  void showMixer(std::string text);
  void notify();
  bool reaches(double weight, double cutOff) const;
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
};

}  // namespace blend
