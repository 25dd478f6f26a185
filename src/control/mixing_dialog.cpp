// The control dialog: eight columns of hopper texts over the plant's picture, the link status,
// the mixer's status and the information line, and the stop button; a timer drives the run.
// Under them a chart shows each hopper's weight beside its final cut-off.
#include "mixing_dialog.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QValueAxis>
#include <array>
#include <cmath>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "data/cp874.h"
#include "data/number_text.h"
#include "data/text_util.h"
#include "data/value_helpers.h"
#include "ui/dialog.h"
#include "ui/fonts.h"
#include "ui/text.h"

namespace blend {
namespace {

const QColor kBackground(0, 84, 166);

// A Dialog that will not close, by its close box or Escape, while the run goes on.
class ControlDialog : public Dialog {
 public:
  ControlDialog(const QString& title, QWidget* parent, const MixRun& run)
      : Dialog(title, parent), run_(run) {}

  void reject() override {
    if (run_.finished()) Dialog::reject();
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (run_.finished())
      Dialog::closeEvent(event);
    else
      event->ignore();
  }

 private:
  const MixRun& run_;
};

QString weightText(double kilograms) {
  return fromCp874(trim(formatFixed(kilograms, 10, 1)));
}

// A hopper's column is narrow: a text wider than it takes a smaller font, down to a size still
// legible, and is cut with an ellipsis only below that, so that neighbouring columns never run
// into each other.
void setFitted(QLabel* label, const QString& text, const QFont& font) {
  constexpr int kSmallest = 7;  // pixels
  const int room = label->width() - 4;  // two pixels of blue either side between columns
  QFont fitted = font;
  int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  fitted.setPixelSize(size);
  while (QFontMetrics(fitted).horizontalAdvance(text) > room && size > kSmallest)
    fitted.setPixelSize(--size);
  if (label->font() != fitted) label->setFont(fitted);
  label->setText(QFontMetrics(fitted).elidedText(text, Qt::ElideRight, room));
}

// The eight hoppers' weights beside the weight at which each stops feeding. The chart is built
// once; a tick only changes the values that moved and, rarely, the scale, so a fast timer does
// not make the chart lay itself out or allocate anew.
class WeightChart {
 public:
  // `font`: the dialog's small font; the chart would otherwise take the screen font, whose
  // size leaves no room for the scale's figures.
  explicit WeightChart(const QFont& font) : view_(new QChartView) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(kBackground);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    weights_ = new QBarSet(QStringLiteral("น้ำหนัก"));
    weights_->setColor(QColor(255, 100, 100));
    cutOffs_ = new QBarSet(QStringLiteral("จุดตัด"));
    cutOffs_->setColor(QColor(200, 200, 255));
    for (int n = 0; n < 8; ++n) {
      weights_->append(0);
      cutOffs_->append(0);
    }
    auto* series = new QBarSeries;
    series->append(weights_);
    series->append(cutOffs_);
    chart->addSeries(series);
    QStringList hoppers;
    for (int n = 1; n <= 8; ++n) hoppers << QString::number(n);
    auto* across = new QBarCategoryAxis;
    across->append(hoppers);
    up_ = new QValueAxis;
    up_->setRange(0, top_);
    up_->setLabelFormat(QStringLiteral("%.0f"));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(across), static_cast<QAbstractAxis*>(up_)}) {
      axis->setLabelsColor(Qt::white);
      axis->setLabelsFont(font);
      axis->setLinePenColor(Qt::white);
      axis->setGridLineColor(QColor(80, 130, 200));
    }
    chart->addAxis(across, Qt::AlignBottom);
    chart->addAxis(up_, Qt::AlignLeft);
    series->attachAxis(across);
    series->attachAxis(up_);
    chart->legend()->setLabelColor(Qt::white);
    chart->legend()->setFont(font);
    chart->legend()->setAlignment(Qt::AlignRight);
    view_->setChart(chart);
    view_->setObjectName(QStringLiteral("chart"));
    view_->setBackgroundBrush(kBackground);
    view_->setFrameShape(QFrame::NoFrame);
  }

  QChartView* view() const { return view_; }

  void show(const MixRun& run) {
    double highest = 0;
    for (int n = 1; n <= 8; ++n) {
      const double weight = run.weight(n);
      const double cutOff = finalCutOff(run.hopper(n));
      if (weights_->at(n - 1) != weight) weights_->replace(n - 1, weight);
      if (cutOffs_->at(n - 1) != cutOff) cutOffs_->replace(n - 1, cutOff);
      highest = std::max({highest, weight, cutOff});
    }
    // The scale grows to a round figure above the highest bar and stays there, so that the bars
    // do not jump about as the hoppers fill and empty.
    if (highest > top_) {
      const double step = std::pow(10.0, std::floor(std::log10(highest)));
      top_ = std::ceil(highest * 1.1 / step) * step;
      up_->setRange(0, top_);
    }
  }

 private:
  // Where the hopper stops feeding: its target less the slow feed's fall, with its learned
  // correction; nothing for a hopper with no target.
  static double finalCutOff(const HopperState& h) {
    if (h.CMTARGET <= 0) return 0;
    return std::max(h.CMTARGET - h.CMSLOW + h.CMADJ, 0.0);
  }

  QChartView* view_;
  QBarSet* weights_;
  QBarSet* cutOffs_;
  QValueAxis* up_;
  double top_ = 100;
};

}  // namespace

void showMixingDialog(Context& context, MixRun& run, QWidget* parent) {
  const Settings& settings = context.settings;
  ControlDialog dialog(fromUtf8("  ส่วนควบคุมการทำงาน : ") + fromCp874(settings.CHLINE), parent,
                       run);
  dialog.setFixedSize(900, 600);
  QPalette palette = dialog.palette();
  palette.setColor(QPalette::Window, kBackground);
  dialog.setPalette(palette);
  dialog.setAutoFillBackground(true);

  const QFont screenFont = makeFont(settings.OFONT0);
  FontSpec halved = settings.OFONT0;
  halved.width /= 2;
  halved.height /= 2;
  const QFont smallFont = makeFont(halved);
  // The texts stand where the plant picture leaves room for them, but a line is as tall as its
  // font needs: at 10 and 16 pixels Thai marks above and below the line were cut off.
  const int smallLine = std::max(10, QFontMetrics(smallFont).height());
  const int screenLine = std::max(16, QFontMetrics(screenFont).height());
  const auto paint = [&](QLabel* label, const QColor& colour, const QFont& font) {
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; }")
                             .arg(colour.name(), kBackground.name()));
  };

  QLabel* picture = dialog.addPicture("picture", ".\\library\\mix.bmp", QRect(0, 0, 450, 300));
  picture->setScaledContents(true);

  // Under the four lines of each hopper, the learned correction and what the last batch
  // delivered beyond its target, in kilograms and per cent of it.
  constexpr int kRows = 7;
  const QColor columnColours[kRows] = {
      Qt::white,             QColor(200, 200, 255), QColor(255, 100, 100), QColor(100, 255, 100),
      QColor(255, 255, 160), QColor(255, 200, 120), QColor(255, 200, 120)};
  const char* const columnNames[kRows] = {"material",   "target",    "weight", "status",
                                          "correction", "deviation", "percent"};
  QLabel* columns[8][kRows];
  for (int n = 1; n <= 8; ++n) {
    for (int row = 0; row < kRows; ++row) {
      QLabel* label = dialog.addLabel(
          QStringLiteral("%1%2").arg(columnNames[row]).arg(n), QString(),
          QRect(10 + 54 * (n - 1), 70 + smallLine * row, 54, smallLine), Qt::AlignCenter);
      paint(label, columnColours[row], smallFont);
      columns[n - 1][row] = label;
    }
  }
  QLabel* link = dialog.addLabel("link", QString(), QRect(20, 225, 70, screenLine));
  paint(link, Qt::yellow, screenFont);
  QLabel* mixer = dialog.addLabel("mixer", QString(), QRect(250, 225, 200, smallLine),
                                 Qt::AlignCenter);
  paint(mixer, Qt::yellow, smallFont);
  // The information line runs across the dialog: at 330 pixels a formula's name pushed the batch
  // count ("Batch#2/3") out of sight.
  QLabel* info = dialog.addLabel("info", QString(), QRect(10, 284, 880, screenLine));
  paint(info, Qt::white, screenFont);

  // Under the texts, inside what an 800 x 600 screen shows of the dialog without scrolling.
  WeightChart chart(smallFont);
  const int chartTop = 284 + screenLine + 5;
  dialog.addControl("chart", chart.view(), QRect(10, chartTop, 770, 555 - chartTop));

  QTimer timer;
  timer.setSingleShot(true);
  timer.setInterval(std::max(1, static_cast<int>(VAL(settings.CTIMER))));

  // The stop button keeps its place on the picture, but it is a button to be found at a glance
  // in an emergency: red, in the screen font, as large as its caption needs; F10 presses it
  // (Escape and the close box do not end a run, so that a stray key stops no plant).
  const QString stopCaption = QStringLiteral("หยุด (F10)");
  QFont stopFont = screenFont;
  stopFont.setBold(true);
  const QFontMetrics stopMetrics(stopFont);
  const QSize stopSize(stopMetrics.horizontalAdvance(stopCaption) + 24, stopMetrics.height() + 12);
  QPushButton* stop = dialog.addButton(
      "stop", stopCaption, QRect(QPoint(380, 40), stopSize),
      [&] {
        run.stop();
        timer.stop();
        dialog.accept();
      },
      ButtonRole::Normal);
  stop->setFont(stopFont);
  stop->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background-color: #c00000; border: 2px outset #ff8080;"
      " border-radius: 4px; padding: 4px 10px; }"
      "QPushButton:pressed { background-color: #800000; border-style: inset; }"
      "QPushButton:focus { border-color: yellow; }"));
  stop->setToolTip(QStringLiteral("หยุดการผสม (F10)"));
  // Only the mouse and F10 stop a run: a habitual Enter or Space must not.
  stop->setFocusPolicy(Qt::NoFocus);
  auto* stopKey = new QShortcut(QKeySequence(Qt::Key_F10), &dialog);
  QObject::connect(stopKey, &QShortcut::activated, stop, &QPushButton::click);

  const auto refresh = [&] {
    for (int n = 1; n <= 8; ++n) {
      const HopperState& h = run.hopper(n);
      columns[n - 1][0]->setText(fromCp874(h.CMAGG));
      columns[n - 1][1]->setText(weightText(h.CMTARGET));
      columns[n - 1][2]->setText(weightText(run.weight(n)));
      setFitted(columns[n - 1][3], fromUtf8(h.CMMESS), smallFont);
      columns[n - 1][4]->setText(QString::asprintf("%+.2f", h.CMADJ));
      QString kilograms, percent;
      if (h.deviation) {
        kilograms = QString::asprintf("%+.2f", *h.deviation);
        if (h.lastTarget > 0)
          percent = QString::asprintf("%+.2f%%", 100 * *h.deviation / h.lastTarget);
      }
      columns[n - 1][5]->setText(kilograms);
      columns[n - 1][6]->setText(percent);
    }
    link->setText(fromCp874(run.link()));
    mixer->setText(fromUtf8(run.CMMIXER));
    info->setText(fromUtf8(run.CMINFO));
    chart.show(run);
  };
  // A tick blocks this thread for as long as its exchanges take: what changes within it is
  // painted at once.
  run.changed = [&] {
    refresh();
    dialog.repaint();
  };
  refresh();

  // The period runs from one tick's start to the next, the timer stopped while a tick runs: on a
  // real line a tick's exchanges take a good part of the period, and waiting the whole period
  // after them made every step of the mixer wait that much longer.
  const int period = timer.interval();
  QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
    QElapsedTimer tick;
    tick.start();
    run.RCOMM();
    refresh();
    if (run.finished())
      dialog.accept();
    else
      timer.start(std::max(0, period - static_cast<int>(tick.elapsed())));
  });
  // TIMESTART as the dialog opens, before the first tick.
  QTimer::singleShot(0, &dialog, [&] {
    if (run.finished()) return;
    if (run.TIMESTART())
      timer.start();
    else
      dialog.accept();
  });
  dialog.exec();
  timer.stop();
  run.changed = nullptr;
}

void MIXPROC(Context& context, Workspace& tables, MixDevices& devices, QWidget* parent,
             const std::function<bool()>& batchk) {
  MixRun run(context, tables, devices);
  if (!run.prepare(batchk)) return;
  showMixingDialog(context, run, parent);
  run.stop();
  run.PROCBRK();
}

void MIXPROC(Context& context, Workspace& tables, QWidget* parent,
             const std::function<bool()>& batchk) {
  BusDevices devices(context);
  MIXPROC(context, tables, devices, parent, batchk);
}

}  // namespace blend
