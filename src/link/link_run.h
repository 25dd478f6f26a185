#pragma once
// One run of the network link, step by step, without a window: the check of the formula
// stamp, the formula download, the upload of every pending row, the close. The status dialog
// (INTERLINK) shows the three lines and calls step() from its timer (LINKPROC); tests call
// step() directly.

#include <functional>
#include <string>

#include "data/context.h"
#include "data/table/workspace.h"
#include "link_transport.h"

namespace blend {

enum LinkStep { kLinkCheck = 1, kLinkDownload = 2, kLinkUpload = 3, kLinkClose = 4 };
enum LinkMode { kLinkAutomatic = 1, kLinkManual = 2 };

class LinkRun {
 public:
  LinkRun(Context& context, Workspace& tables, LinkTransport& transport, int mode);

  // Performs the step CINTERS names. Step 4 does nothing here: the dialog pauses and closes.
  void step();
  bool closing() const { return CINTERS == kLinkClose; }
  // Runs every step up to the close (tests, and callers without a dialog).
  void runToClose();

  // The dialog repaints status line n (1 to 3) when told.
  std::function<void(int line)> refresh;

  int CINTERS = kLinkCheck;
  std::string CLASTFORM;
  std::string CFMCHECK = "UPDATE FORMULA : CHECKING";
  std::string CFMUPDATE = "FORMULA TRANSFER :";
  std::string CTRDATA = "DATA TRANSFER :";
  const int mode;

  Context& context;
  Workspace& tables;
  LinkTransport& transport;

  void show(int line) {
    if (refresh) refresh(line);
  }
  void beep() { context.ui.beep(700, 165); }

 private:
  void check();
  void upload();
};

// Step 2: the formula download into FORMULA; leaves CINTERS at 3 when complete, 4 otherwise.
void downloadFormulas(LinkRun& run);

}  // namespace blend
