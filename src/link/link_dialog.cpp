#include "link_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include "data/context.h"
#include "link_run.h"
#include "tcp_link.h"
#include "ui/dialog.h"
#include "ui/text.h"

namespace blend {

void INTERLINK(Context& context, Workspace& tables, int mode, QWidget* parent,
               LinkTransport* transport) {
  if (context.settings.CUSENET != "1") {
    if (mode == kLinkManual) context.ui.message("InterNet Link Disable !", "  InterLink");
    return;
  }
  TcpLink tcp(context.settings);
  LinkRun run(context, tables, transport ? *transport : tcp, mode);

  Dialog dialog(QStringLiteral(" InterNET Linking"), parent);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  QLabel* lines[3];
  const std::string* texts[3] = {&run.CFMCHECK, &run.CFMUPDATE, &run.CTRDATA};
  for (int i = 0; i < 3; ++i) {
    lines[i] = dialog.addLabel(QStringLiteral("line%1").arg(i + 1), fromCp874(*texts[i]), QRect());
    lines[i]->setMinimumWidth(320);
    layout->addWidget(lines[i]);
  }
  run.refresh = [&](int line) {
    lines[line - 1]->setText(fromCp874(*texts[line - 1]));
    lines[line - 1]->repaint();
  };
  MYRUN(dialog, run);
  dialog.exec();
}

void MYRUN(Dialog& dialog, LinkRun& run) {
  auto* timer = new QTimer(&dialog);
  timer->setInterval(500);
  QObject::connect(timer, &QTimer::timeout, &dialog,
                   [&dialog, timer, &run] { LINKPROC(dialog, *timer, run); });
  timer->start();
}

void LINKPROC(Dialog& dialog, QTimer& timer, LinkRun& run) {
  timer.stop();
  if (run.closing()) {
    // The last lines stay readable for a moment before the dialog goes.
    QThread::msleep(2000);
    dialog.accept();
    return;
  }
  run.step();
  // A dialog the operator closed during the step ends the run here.
  if (dialog.isVisible()) timer.start();
}

}  // namespace blend
