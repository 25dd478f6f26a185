// The login dialog driven the way a person uses it, against a real USERLIST.
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <fstream>

#include "data/layouts.h"
#include "data/rights.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/table/workspace.h"
#include "shell/login_dialog.h"
#include "support/dialog_script.h"
#include "support/scripted_errors.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace blend {
namespace {

class Login : public ::testing::Test {
 protected:
  // The constructor body runs after every member is built, so dir, errors and tables exist. It
  // creates USERLIST.DBF in the temporary directory with one ADMIN user whose 42 rights digits are
  // all 6.
  Login() {
    settings.CDRV1 = dir.path().string() + "/";
    tables.setKeyCompiler(expressionKeys(tables, errors));
    const auto path = dir / "USERLIST.DBF";
    Table::create(errors, path, findLayout("USERLIST")->fields);
    Table t(errors);
    t.open(path, OpenMode::Exclusive);
    t.append();
    t.setField("CODE", Value("ADMIN"));
    t.setField("NAME", Value("Administrator"));
    t.setField("PASS_W", Value(encipherPassword("SECRET")));
    t.setField("TRUSTEE", Value(std::string(42, '6')));
  }

  test::TempDir dir;
  Settings settings;
  test::ScriptedUi ui;
  test::ManualClock clock;
  test::ScriptedErrors errors;
  Context context{settings, ui, clock, errors};
  Workspace tables{errors};
};

// After the refused attempt the code field shows the typed "admin" in upper case, and the
// lower-case password then logs in against the one stored in upper case.
TEST_F(Login, AWrongAttemptKeepsTheDialogAndALowerCaseCodeLogsIn) {
  test::DialogScript script;
  script.then("  ส่วนการระบุชื่อผู้ใช้โปรแกรม", [&](Dialog& d) {
    d.type("user", "admin");
    d.type("password", "wrong");
    ui.expectMessage("ชื่อและรหัสผ่านไม่ถูกต้อง", "ส่วนบันทึกรหัสผ่าน");
    EXPECT_TRUE(d.click("ok"));
    EXPECT_NE(d.result(), QDialog::Accepted) << "the dialog stays";
    EXPECT_EQ(d.text("user"), "ADMIN");
    d.type("password", "secret");
    d.click("ok");
  });
  // A successful login fills CUSER with the code and CLOGIN with the user's name.
  EXPECT_TRUE(PASSWORD(context, tables));
  EXPECT_EQ(settings.CUSER, "ADMIN");
  EXPECT_EQ(settings.CLOGIN, "Administrator");
}

// Real keys, Enter from field to field: after a refused login the password is typed again,
// not added to what was typed before, and the keyboard is already in its field.
TEST_F(Login, AfterARefusalThePasswordIsRetypedWhereTheKeyboardIs) {
  test::DialogScript script;
  // The dialogs are really shown so focus and key events behave as they do for a person.
  script.showDialogs = true;
  script.then("  ส่วนการระบุชื่อผู้ใช้โปรแกรม", [&](Dialog& d) {
    // Types into the focused widget, presses Return and lets events settle, so focus has moved
    // before the next check.
    const auto keys = [](const char* text) {
      QTest::keyClicks(QApplication::focusWidget(), text);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QApplication::processEvents();
    };
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), d.control("user"));
    keys("admin");
    ASSERT_EQ(QApplication::focusWidget(), d.control("password"));
    keys("secreX");
    ASSERT_EQ(QApplication::focusWidget(), d.control("ok")) << "Enter moved on, pressed nothing";
    ui.expectMessage("ชื่อและรหัสผ่านไม่ถูกต้อง", "ส่วนบันทึกรหัสผ่าน");
    // Return on the focused OK button submits; after the refusal the password field is emptied and
    // holds the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), d.control("password"));
    EXPECT_EQ(d.control<QLineEdit>("password")->text(), "");
    EXPECT_EQ(d.text("user"), "ADMIN");
    keys("secret");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  EXPECT_TRUE(PASSWORD(context, tables));
  EXPECT_EQ(settings.CUSER, "ADMIN");
}

TEST_F(Login, CancellingLeavesNobodyLoggedIn) {
  test::DialogScript script;
  script.then("  ส่วนการระบุชื่อผู้ใช้โปรแกรม", [](Dialog& d) {
    d.type("user", "admin");
    d.click("cancel");
  });
  EXPECT_FALSE(PASSWORD(context, tables));
  EXPECT_TRUE(settings.CUSER.empty());
}

TEST_F(Login, ThePictureOpensTheDocumentViewerAndTheLoginStays) {
  std::ofstream(dir / "DocFile.TXT") << "hello";
  test::DialogScript script;
  script.then("  ส่วนการระบุชื่อผู้ใช้โปรแกรม", [&](Dialog& d) {
    // Registered from inside the login's callback because the viewer opens while the login dialog
    // is running.
    script.then("  VELMORA", [](Dialog& viewer) { viewer.click("back"); });
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d.control("picture"), &press);
    EXPECT_EQ(script.opened, 2);
    d.closeBox();
  });
  EXPECT_FALSE(PASSWORD(context, tables));
}

}  // namespace
}  // namespace blend
