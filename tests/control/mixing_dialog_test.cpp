// The control dialog over a run against scripted devices, its timer real and the clock fifty
// times faster: what it shows, the close box and Escape refused while the run goes on, the stop
// button pressed with the mouse, and a run that ends by itself.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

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

    QTest::mouseClick(d.control<QPushButton>("stop"), Qt::LeftButton);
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

}  // namespace
}  // namespace blend::test
