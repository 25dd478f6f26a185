// The demo installation's ticket and reports made by blendprint as PDF files, read back with
// pdftotext: the totals and counts an independent reader (dbfread, demo_totals.py) computes from
// the tables are there.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "command_output.h"
#include "support/temp_dir.h"

namespace blend::test {
namespace {

TEST(DemoReports, EveryPdfHoldsWhatTheTablesGive) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0 ||
      std::system("pdftotext -v >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-dbfread or poppler-utils is not installed";
  TempDir dir;
  const std::string d = dir.path().string();
  const std::string cp874 = "iconv -f UTF-8 -t CP874 ";
  const std::string install =
      "set -e; mkdir -p " + d + "/DATA " + d + "/WORK " + d + "/BACKUP; " + cp874 +
      SOURCE_DIR "/install/demo/MAIN.INI.utf8 | sed 's/$/\\r/' > " + d + "/MAIN.INI; " + cp874 +
      SOURCE_DIR "/install/demo/Ticket.txt.utf8 | sed 's/$/\\r/' > " + d + "/DATA/Ticket.txt; " +
      "for f in " SOURCE_DIR "/install/demo/reports/*.txt.utf8; do " + cp874 +
      "\"$f\" | sed 's/$/\\r/' > " + d + "/DATA/$(basename \"$f\" .utf8); done; " BLENDTAB " install " +
      d + " --demo > /dev/null";
  ASSERT_EQ(std::system(("bash -c \"" + [&] {
                           std::string escaped;
                           for (char c : install) {
                             if (c == '"' || c == '$' || c == '\\') escaped += '\\';
                             escaped += c;
                           }
                           return escaped;
                         }() + "\"").c_str()),
            0);
  // The expectations come from the tables before the ticket's print counts.
  const std::string expected = commandOutput("/usr/bin/python3 " SOURCE_DIR "/tests/reports/demo_totals.py " + d + "/DATA");
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(std::system(("cd " + d + " && QT_QPA_PLATFORM=offscreen " BLENDPRINT " " + d +
                         "/pdf MAIN.INI > /dev/null 2>&1")
                            .c_str()),
            0);
  std::map<std::string, std::string> texts;
  std::istringstream lines(expected);
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    const auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string name = line.substr(0, tab), want = line.substr(tab + 1);
    if (!texts.count(name))
      texts[name] = commandOutput("pdftotext -layout " + d + "/pdf/" + name + ".pdf -");
    EXPECT_NE(texts[name].find(want), std::string::npos) << name << " lacks \"" << want << "\"\n"
                                                         << texts[name];
    ++checked;
  }
  EXPECT_GT(checked, 20);
  // The ticket, three production reports, five code listings and the register of documents.
  EXPECT_EQ(texts.size(), 10u);
}

}  // namespace
}  // namespace blend::test
