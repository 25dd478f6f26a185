#pragma once
// The network link as the operator sees it: INTERLINK opens the status dialog, whose timer
// (MYRUN) drives a LinkRun one step per tick (LINKPROC).

class QTimer;
class QWidget;

namespace blend {

struct Context;
class Dialog;
class LinkRun;
class LinkTransport;
class Workspace;

// Mode 1 automatic, 2 manual. Returns when the dialog has closed. Without a transport the run
// talks to the server at CIP over TCP.
void INTERLINK(Context& context, Workspace& tables, int mode, QWidget* parent = nullptr,
               LinkTransport* transport = nullptr);

// Creates the dialog's 500 ms step timer and starts it.
void MYRUN(Dialog& dialog, LinkRun& run);

// The timer's action: one step, with the timer stopped while it runs. After a step that ended
// the run early (no server, a wrong reply, a download or upload cut short) the dialog stays, with
// a line saying what to check and a button to close it.
void LINKPROC(Dialog& dialog, QTimer& timer, LinkRun& run);

}  // namespace blend
