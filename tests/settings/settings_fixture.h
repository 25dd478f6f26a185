/*
 * Builds a throwaway installation under dir for each test: data and backup folders, settings
 * loaded from MAIN.INI with their drive paths redirected into those folders, an empty table for
 * every permanent layout, and a CONSEC holding one record with CSNO 41. Tests then run the
 * settings and maintenance routines against ctx and tables. They check the results through
 * storedNumber and ini, which reopen the files rather than trusting in-memory state.
 */
#pragma once
// An installation for the settings tests: MAIN.INI made by the station's own start-up, CONSEC
// with its record 1 and the work tables in one folder, a context whose operator answers from a
// script.

#include <gtest/gtest.h>
#include <QApplication>

#include <string>

#include "data/context.h"
#include "data/ini_file.h"
#include "data/layouts.h"
#include "data/settings.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/table/workspace.h"
#include "support/dialog_script.h"
#include "support/scripted_errors.h"
#include "support/scripted_ui.h"
#include "support/table_holder.h"
#include "support/temp_dir.h"
#include "ui/picture_edit.h"
#include "support/test_station.h"

namespace blend::test {

class SettingsFixture : public ::testing::Test, public TestStation {
 protected:
  SettingsFixture() {
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "backup");
    settings = loadSettings((dir / "MAIN.INI").string());
    // CDRV1 and CDRV2 both point at the data folder and CDRV3 at the backup folder, each kept with
    // its trailing separator.
    settings.CDRV1 = settings.CDRV2 = (dir / "data").string() + "/";
    settings.CDRV3 = (dir / "backup").string() + "/";
    // The key compiler is installed before any table is created or opened, so their index keys can
    // be compiled.
    tables.setKeyCompiler(expressionKeys(tables, errors));
    for (const TableLayout& layout : permanentLayouts())
      EXPECT_TRUE(Table::create(errors, dir / "data" / (layout.name + ".DBF"), layout.fields));
    Table consec(errors);
    EXPECT_TRUE(consec.open(dir / "data" / "CONSEC.DBF", OpenMode::Exclusive));
    // Appending before setting CSNO makes record 1 exist with 41, the running number the tests
    // expect to read.
    consec.append();
    consec.setField("CSNO", Value(41));
    // Refusals from picture fields go to the scripted ui while the fixture lives; the destructor
    // unhooks it so no later test reaches a destroyed ui.
    PictureEdit::setRefusalUi(&ui);
  }
  ~SettingsFixture() override { PictureEdit::setRefusalUi(nullptr); }

  // Returns -1 when CONSEC cannot be opened shared, so a lock still held shows as a wrong number
  // instead of aborting.
  double storedNumber() {
    Table consec(errors);
    if (!consec.open(dir / "data" / "CONSEC.DBF", OpenMode::Shared)) return -1;
    return consec.field("CSNO").number();
  }
  std::string ini(const char* section, const char* key) {
    // "(none)" marks a missing key, keeping it distinct from a key present with an empty value.
    return IniFile(dir / "MAIN.INI").value(section, key).value_or("(none)");
  }
  static QWidget* focused() { return QApplication::focusWidget(); }
};

}  // namespace blend::test
