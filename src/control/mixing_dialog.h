#pragma once
// The mixing run's control dialog and the run's entry point for the production screen.

#include <functional>

#include "control/mixing_run.h"

class QWidget;

namespace blend {

// Runs the order DETAIL stands on through the plant, on the tables as the production screen
// keeps them open (DETAIL, BATCHING, FORMULA, WDATA under their own names). `batchk` makes sure
// the order's batch rows exist without asking (the screen's BATCHK with its no-question flag)
// and leaves BATCHING on the order's batch "0001". The plant is quiet, its line closed and WDATA
// current when this returns; the caller refreshes its screen.
void MIXPROC(Context& context, Workspace& tables, QWidget* parent,
             const std::function<bool()>& batchk);

// The same over devices of the caller's (tests play them).
void MIXPROC(Context& context, Workspace& tables, MixDevices& devices, QWidget* parent,
             const std::function<bool()>& batchk);

// The modal control dialog over a prepared run: output 1 on as it opens, then one tick every
// CTIMER milliseconds (the timer stopped while the tick runs) until the last batch has left the
// mixer or the stop button is pressed; it cannot be closed any other way while the run goes on.
void showMixingDialog(Context& context, MixRun& run, QWidget* parent);

}  // namespace blend
