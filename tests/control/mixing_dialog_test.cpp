// The control dialog over a run against scripted devices, its timer real and the clock fifty
// times faster: what it shows, the close box and Escape refused while the run goes on, the stop
// button pressed with the mouse, a run that ends by itself, and the chart of the weights.
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <set>

#include "control/mixing_dialog.h"
#include "mixing_fixture.h"
#include "support/dialog_script.h"

namespace blend::test {
namespace {

const QString kTitle = QStringLiteral("  ส่วนควบคุมการทำงาน : TEST PLANT");

class MixingDialog : public MixingFixture {
 protected:
  void SetUp() override {
    settings.CTIMER = "10";
    FormulaRow f;
    f.slow = {2, 0, 2};
    f.time = 5;
    f.discharge = 2;
    setFormula(f);
    BatchTargets b;
    b.target = {500, 0, 300};
    order({b, b});
    clock.run(50);
  }

  // Lets the timer run until `done` or ten seconds of real time.
  static bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) QTest::qWait(10);
    return done();
  }

  QString text(Dialog& d, const char* name) { return d.control<QLabel>(name)->text(); }
};

TEST_F(MixingDialog, TheRunGoesOnUntilStopIsPressedAndNothingElseClosesIt) {
  devices.bag = false;
  DialogScript script;
  script.showDialogs = true;
  script.then(kTitle, [&](Dialog& d) {
    EXPECT_EQ(d.size(), QSize(900, 600));
    ASSERT_TRUE(waitFor([&] {
      return text(d, "mixer") == QStringLiteral("ตรวจถุงรอปล่อย") && !text(d, "deviation3").isEmpty();
    }));
    EXPECT_EQ(text(d, "material1"), "M1");
    EXPECT_EQ(text(d, "target3"), "300.0");
    EXPECT_EQ(text(d, "status2"), "---");
    EXPECT_EQ(text(d, "info"), QStringLiteral("F1:15-15-15 Batch#1/2"));
    EXPECT_EQ(text(d, "deviation3"), "-2.00");
    EXPECT_EQ(text(d, "percent3"), "-0.67%");
    EXPECT_EQ(text(d, "link"), "---------");
    // Batch 1 went out 2 kg short of 500 (no in-flight material): one step up; bin 2 unused.
    EXPECT_EQ(text(d, "correction1"), "+0.10");
    EXPECT_EQ(text(d, "deviation1"), "-2.00");
    EXPECT_EQ(text(d, "percent1"), "-0.40%");
    EXPECT_EQ(text(d, "deviation2"), "");
    EXPECT_TRUE(d.control<QLabel>("weight1")->styleSheet().contains("#ff6464"));

    // MIX_SHOT=FILE keeps a picture of the dialog mid-run, to look at by eye.
    if (qEnvironmentVariableIsSet("MIX_SHOT")) d.grab().save(qEnvironmentVariable("MIX_SHOT"));
    QTest::keyClick(&d, Qt::Key_Escape);
    d.closeBox();
    d.close();
    QApplication::processEvents();
    EXPECT_TRUE(d.isVisible()) << "the dialog closed while the run went on";
    EXPECT_EQ(devices.outputs.substr(12), "0001");

    // The stop button shows its whole caption, which names its key; Enter and Space do not
    // press it.
    auto* stop = d.control<QPushButton>("stop");
    EXPECT_EQ(stop->text(), QStringLiteral("หยุด (F10)"));
    EXPECT_EQ(stop->pos(), QPoint(380, 40));
    EXPECT_GE(stop->width(), stop->fontMetrics().horizontalAdvance(stop->text()) + 16);
    EXPECT_GE(stop->height(), stop->fontMetrics().height() + 8);
    QTest::keyClick(&d, Qt::Key_Return);
    QTest::keyClick(&d, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_TRUE(d.isVisible());
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
  });
  MIXPROC(ctx, tables, devices, nullptr, [&] { return BATCHK(production, true); });
  EXPECT_EQ(script.opened, 1);
  EXPECT_EQ(devices.outputs, std::string(16, '0'));
  EXPECT_EQ(devices.calls.back(), "H8:1 0.00 0.00 0.00 quiet");
  EXPECT_EQ(devices.closes, 1);
  EXPECT_TRUE(devices.labels.empty());
  EXPECT_EQ(rowOf("BATCHING", 1)["ACTUAL3"], "298.00") << "recorded rows stay";
  EXPECT_EQ(tables.currentAlias(), "WDATA");
}

TEST_F(MixingDialog, TheDialogClosesItselfAfterTheLastBatch) {
  DialogScript script;
  script.showDialogs = true;
  script.then(kTitle, [&](Dialog& d) { EXPECT_TRUE(waitFor([&] { return !d.isVisible(); })); });
  MIXPROC(ctx, tables, devices, nullptr, [&] { return BATCHK(production, true); });
  EXPECT_EQ(devices.labels, (std::vector<std::string>{"0001", "0002"}));
  EXPECT_EQ(rowOf("DETAIL", 1)["STAT"], "2");
  EXPECT_TRUE(devices.violations.empty());
}

// The chart's bars are sampled between ticks while the hoppers fill, settle and empty: each
// time they must be the weights the run reads and the cut-offs it weighs to, not a tick behind.
TEST_F(MixingDialog, TheChartFollowsTheWeightsAndCutOffsTickByTick) {
  devices.bag = false;
  devices.hoppers[0].inFlight = 1.5;
  ASSERT_TRUE(prepare());
  DialogScript script;
  script.showDialogs = true;
  int samples = 0, filled = 0;
  script.then(kTitle, [&](Dialog& d) {
    auto* view = d.control<QChartView>("chart");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(QRect(QPoint(0, 0), QSize(784, 560)).contains(view->geometry()))
        << "the chart lies where an 800 x 600 screen shows it";
    auto* series = qobject_cast<QBarSeries*>(view->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->count(), 2);
    const QBarSet* weights = series->barSets()[0];
    const QBarSet* cutOffs = series->barSets()[1];
    std::set<double> seen;
    const double firstCutOff = cutOffs->at(0);
    for (int i = 0; i < 400 && (text(d, "mixer") != QStringLiteral("ตรวจถุงรอปล่อย") ||
                                run.hopper(1).CMBATCH < 1);
         ++i) {
      QTest::qWait(7);
      ++samples;
      for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(weights->at(n - 1), run.weight(n));
        const HopperState& h = run.hopper(n);
        ASSERT_DOUBLE_EQ(cutOffs->at(n - 1), h.CMTARGET > 0 ? h.CMTARGET - h.CMSLOW + h.CMADJ : 0);
      }
      seen.insert(weights->at(0));
      if (weights->at(0) > 0) ++filled;
    }
    // Hopper 1 stops at 498 and 1.5 kg more falls into it; 0.5 kg short, it learns a step up
    // for batch 2. Hopper 2 has nothing to weigh.
    EXPECT_TRUE(seen.count(499.5)) << "hopper 1's settled weight never reached the chart";
    EXPECT_EQ(firstCutOff, 498);
    EXPECT_NEAR(cutOffs->at(0), 498.1, 1e-9);
    EXPECT_EQ(cutOffs->at(1), 0);
    QTest::keyClick(&d, Qt::Key_F10);  // the stop button's key
    EXPECT_FALSE(d.isVisible());
  });
  showMixingDialog(ctx, run, nullptr);
  run.PROCBRK();
  EXPECT_EQ(script.opened, 1);
  EXPECT_GT(filled, 3) << "too few samples with a loaded hopper to say the chart follows";
}

// The hoppers' status texts in their narrow columns: a long one ("ปล่อยออก" in a large screen
// font) is made to fit its own column and never runs into its neighbour's.
TEST_F(MixingDialog, HopperTextsStayInTheirOwnColumns) {
  settings.OFONT0.height = 40;  // a large screen font: its half is still wider than a column
  settings.OFONT0.width = 16;
  devices.bag = false;
  DialogScript script;
  script.showDialogs = true;
  script.then(kTitle, [&](Dialog& d) {
    ASSERT_TRUE(waitFor([&] { return text(d, "status1") == QStringLiteral("ปล่อยออก") ||
                                     text(d, "mixer") == QStringLiteral("ตรวจถุงรอปล่อย"); }));
    for (int n = 1; n <= 8; ++n) {
      auto* label = d.control<QLabel>(QStringLiteral("status%1").arg(n));
      const int needed = label->fontMetrics().horizontalAdvance(label->text());
      EXPECT_LE(needed, label->width() - 4) << "status" << n << " " << label->text().toStdString();
      if (n < 8) {
        auto* next = d.control<QLabel>(QStringLiteral("status%1").arg(n + 1));
        EXPECT_FALSE(label->geometry().intersects(next->geometry()));
      }
    }
    QTest::keyClick(&d, Qt::Key_F10);
  });
  MIXPROC(ctx, tables, devices, nullptr, [&] { return BATCHK(production, true); });
  EXPECT_EQ(script.opened, 1);
}

}  // namespace
}  // namespace blend::test
