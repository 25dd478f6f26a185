#pragma once
// One station's parts as a test sets them up: a temporary folder, the settings, a scripted
// operator, a clock the test moves, the error handler and the open tables, joined in a Context as
// the program joins them. A fixture derives from it to have them as its own members.

#include "data/context.h"
#include "data/settings.h"
#include "data/table/workspace.h"
#include "support/scripted_errors.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace blend::test {

struct TestStation {
  TempDir dir;
  Settings settings;
  ScriptedUi ui;
  ManualClock clock;
  ScriptedErrors errors;
  Context ctx{settings, ui, clock, errors};
  Workspace tables{errors};
};

}  // namespace blend::test
