#include "link_dialog.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "data/context.h"
#include "link_protocol.h"
#include "link_run.h"
#include "tcp_link.h"
#include "ui/dialog.h"
#include "ui/text.h"

namespace blend {
namespace {

// The run's transport, watched by the dialog: whether a step talked to the server and what the
// server last said, to tell the operator what went wrong when a run ends early.
class WatchedTransport : public LinkTransport {
 public:
  explicit WatchedTransport(LinkTransport& inner) : inner_(inner) {}
  std::string SENDTCP(std::string_view body) override {
    ++exchanges;
    lastReply = inner_.SENDTCP(body);
    return lastReply;
  }
  int exchanges = 0;
  std::string lastReply;  // the last attempt's: what TCPIP answered its caller

 private:
  LinkTransport& inner_;
};

// What the operator should check after a step that ended the run early; empty when the step
// went as it should.
QString failureAfter(int step, int exchangesBefore, const LinkRun& run) {
  const auto* watch = dynamic_cast<const WatchedTransport*>(&run.transport);
  if (!watch) return {};
  const bool talked = watch->exchanges > exchangesBefore;
  const QString address = fromCp874(run.context.settings.CIP);
  // The file by its name alone (in the platform's encoding): where the address is written.
  const QString file =
      QFileInfo(QString::fromLocal8Bit(run.context.settings.VARFILE.c_str())).fileName();
  const QString check = QStringLiteral("ตรวจสอบที่อยู่เครื่องแม่ข่าย %1 ([Link] IP ใน %2) และการเชื่อมต่อเครือข่าย")
                            .arg(address, file);
  const QString said = fromCp874(watch->lastReply).left(40);
  switch (step) {
    case kLinkCheck:
      if (!run.closing()) return {};
      if (!talked) return QStringLiteral("เปิดแฟ้มสูตรผสมไม่ได้ จึงไม่ได้ติดต่อเครื่องแม่ข่าย");
      if (watch->lastReply.empty())
        return QStringLiteral("ติดต่อเครื่องแม่ข่ายไม่ได้\n") + check;
      return QStringLiteral("เครื่องแม่ข่ายตอบไม่ถูกต้อง (\"%1\")\n").arg(said) + check;
    case kLinkDownload:
      if (!run.closing()) return {};
      return QStringLiteral("รับสูตรผสมจากเครื่องแม่ข่ายไม่ครบ\n") + check;
    case kLinkUpload:
      if (!talked || acknowledgementOf(watch->lastReply) != Acknowledgement::None) return {};
      if (watch->lastReply.empty())
        return QStringLiteral("ส่งข้อมูลไม่ครบ เครื่องแม่ข่ายไม่ตอบ\n") + check;
      return QStringLiteral("ส่งข้อมูลไม่ครบ เครื่องแม่ข่ายไม่รับ (\"%1\")\n").arg(said) + check;
    default:
      return {};
  }
}

}  // namespace

void INTERLINK(Context& context, Workspace& tables, int mode, QWidget* parent,
               LinkTransport* transport) {
  if (context.settings.CUSENET != "1") {
    if (mode == kLinkManual) context.ui.message("InterNet Link Disable !", "  InterLink");
    return;
  }
  TcpLink tcp(context.settings);
  WatchedTransport watched(transport ? *transport : tcp);
  LinkRun run(context, tables, watched, mode);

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
  // Shown only after a run that failed: what to check, and the way to close the dialog.
  QLabel* failure = dialog.addLabel("failure", QString(), QRect());
  failure->setWordWrap(true);
  failure->setStyleSheet(QStringLiteral("color: rgb(180, 0, 0);"));
  failure->setFont(dialog.font());
  failure->hide();
  layout->addWidget(failure);
  QPushButton* close = dialog.addButton("close", QStringLiteral("&ปิด"), QRect(),
                                        [&dialog] { dialog.accept(); }, ButtonRole::DefaultAndCancel);
  close->hide();
  layout->addLayout(centredRow({close}));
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
  const int step = run.CINTERS;
  const auto* watch = dynamic_cast<const WatchedTransport*>(&run.transport);
  const int exchanges = watch ? watch->exchanges : 0;
  run.step();
  // A run that failed stays on the screen, saying what to check, until the operator closes it:
  // a message gone after two seconds is not seen.
  if (const QString why = failureAfter(step, exchanges, run); !why.isEmpty()) {
    auto* failure = dialog.control<QLabel>("failure");
    auto* close = dialog.control<QPushButton>("close");
    if (failure && close) {
      failure->setText(why);
      failure->show();
      close->show();
      close->setFocus();
      return;
    }
  }
  // A dialog the operator closed during the step ends the run here.
  if (dialog.isVisible()) timer.start();
}

}  // namespace blend
