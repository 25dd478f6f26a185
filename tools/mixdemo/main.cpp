// blendmix MAIN.INI SCREENSHOT [SECONDS]: run from an installation's folder on an X display, it
// opens the installation as the production screen does, stands on the latest waiting order line
// and runs it through the plant with the control dialog, as the screen's mixing button does.
// Once the dialog shows a batch recorded and the next one weighing, the whole screen is saved
// to SCREENSHOT (after SECONDS, 120 by default, whatever it shows). It ends when the run does.
//
// The plant is whatever [Comm] names: scripts/demo --mix starts plantsim for it, sped up, with
// BLENDCTL_CLOCK_SPEED telling the station's clock the same speed.
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <string>

#include "control/mixing_dialog.h"
#include "data/settings.h"
#include "production/batches.h"
#include "production/production.h"
#include "production/waiting_line.h"
#include "shell/station.h"
#include "ui/dialog.h"

namespace {

using namespace blend;

// The control dialog mid-run: its information line up, a batch's deviation shown and a hopper
// weighing again.
bool midRun(const Dialog& dialog) {
  const auto text = [&](const QString& name) {
    const auto* label = dialog.control<QLabel>(name);
    return label ? label->text() : QString();
  };
  if (text(QStringLiteral("info")).isEmpty()) return false;
  bool recorded = false, weighing = false;
  for (int n = 1; n <= 8; ++n) {
    recorded = recorded || !text(QStringLiteral("deviation%1").arg(n)).isEmpty();
    weighing = weighing || text(QStringLiteral("weight%1").arg(n)).toDouble() > 0;
  }
  return recorded && weighing;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fputs("usage: blendmix MAIN.INI SCREENSHOT [SECONDS]\n", stderr);
    return 2;
  }
  const QString shot = QString::fromLocal8Bit(argv[2]);
  const int limit = argc > 3 ? std::max(1, std::atoi(argv[3])) : 120;

  Station station{std::optional<std::string>(argv[1])};
  if (!settingsLoaded(station.settings, station.ui)) return 1;
  Context& context = station.context;
  Workspace& tables = station.tables;
  if (!openProductionTables(context, tables)) return 1;
  if (!standOnWaitingLine(tables)) {
    std::fputs("blendmix: no order line is waiting to be mixed\n", stderr);
    return 1;
  }
  Production production{context, tables};
  production.level = 6;

  bool taken = false;
  const auto snap = [&](const char* when) {
    if (taken) return;
    taken = true;
    if (QGuiApplication::primaryScreen()->grabWindow(0).save(shot))
      std::printf("blendmix: %s (%s)\n", qPrintable(shot), when);
    else
      std::fprintf(stderr, "blendmix: cannot write %s\n", qPrintable(shot));
  };
  QTimer watch;
  watch.setInterval(100);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (const auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        dialog && dialog->isVisible() && midRun(*dialog))
      snap("mid-run");
  });
  watch.start();
  QTimer::singleShot(limit * 1000, [&] { snap("time limit"); });

  const std::uint32_t line = tables.table(kDetailAlias)->recNo();
  MIXPROC(context, tables, nullptr, [&] { return BATCHK(production, true); });
  watch.stop();
  if (!taken) std::fputs("blendmix: the run ended before a screenshot was taken\n", stderr);
  std::printf("blendmix: order line %u run on a clock %.0f times as fast\n", line,
              station.clock.speed());
  return taken ? 0 : 1;
}
