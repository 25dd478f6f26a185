// The link's status dialog as the operator sees a run fail: the Part's lines stay as they were,
// a line says what to check, and the dialog waits for the operator instead of going after two
// seconds.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "link/link_dialog.h"
#include "link_fixture.h"
#include "ui/dialog.h"

namespace blend::test {
namespace {

using LinkDialog = LinkFixture;

TEST_F(LinkDialog, AFailedRunStaysUpSayingWhatToCheckUntilClosed) {
  settings.CIP = "127.0.0.23";
  settings.VARFILE = (dir / "MAIN.INI").string();
  add("WDATA", {{"INDENT", Value("20240301080000D1        ")}, {"NUMBER", Value("0000000001")}});
  const std::string sameStamp(16, ' ');  // FORMULA is empty: its stamp is blank
  const struct {
    const char* name;
    int mode;
    std::function<std::string(const std::string&)> answer;
    const char* line1;
    QString failure;
  } cases[] = {
      {"no server", kLinkManual, [](const std::string&) { return std::string(); },
       "UPDATE FORMULA : Link Error", QStringLiteral("ติดต่อเครื่องแม่ข่ายไม่ได้")},
      {"not the link server", kLinkManual,
       [](const std::string&) { return std::string("Not Found"); },
       "UPDATE FORMULA : Not Found", QStringLiteral("เครื่องแม่ข่ายตอบไม่ถูกต้อง (\"Not Found\")")},
      {"the upload refused", kLinkAutomatic,
       [&](const std::string& body) {
         return body.starts_with("command=check") ? sameStamp : std::string("OK");
       },
       "UPDATE FORMULA : UpDate", QStringLiteral("ส่งข้อมูลไม่ครบ เครื่องแม่ข่ายไม่รับ (\"OK\")")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link.answer = c.answer;
    QString line1, failure;
    bool stayed = false;
    QElapsedTimer since;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      auto* why = d ? d->control<QLabel>("failure") : nullptr;
      if (!why || why->isHidden()) return;
      if (!since.isValid()) {
        since.start();
        line1 = d->control<QLabel>("line1")->text();
        failure = why->text();
      }
      // Two of the run's ticks later it is still there; the operator closes it.
      if (since.elapsed() < 1100) return;
      stayed = d->isVisible();
      watch.stop();
      QTest::mouseClick(d->control<QPushButton>("close"), Qt::LeftButton);
    });
    watch.start(50);
    INTERLINK(ctx, tables, c.mode, nullptr, &link);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(line1, QString::fromUtf8(c.line1));
    EXPECT_TRUE(failure.startsWith(c.failure)) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("127.0.0.23 ([Link] IP ใน MAIN.INI)")))
        << failure.toStdString();
  }
}

}  // namespace
}  // namespace blend::test
