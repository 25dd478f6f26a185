// The demo installation's ticket and reports made by blendprint as PDF files, read back with
// pdftotext: the totals and counts an independent reader (dbfread, demo_totals.py) computes from
// the tables are there. blendprint's command line: its usage, and a file named as written only
// when it is there.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "command_output.h"
#include "support/temp_dir.h"

namespace blend::test {
namespace {

// The demo installation in `d` as scripts/demo makes it, by `blendtab install --demo` alone;
// without its ticket template when asked.
int installDemo(const std::string& d, bool ticket = true) {
  const int status = std::system((BLENDTAB " install " + d + " --demo > /dev/null").c_str());
  if (!ticket) std::filesystem::remove(d + "/DATA/Ticket.txt");
  return status;
}

// blendprint with these arguments in `d`: its exit status, standard output and error.
struct Outcome {
  int status;
  std::string out, err;
};
Outcome blendprint(const std::string& d, const std::string& args) {
  const int raw = std::system(("cd " + d + " && QT_QPA_PLATFORM=offscreen " BLENDPRINT " " + args +
                               " > " + d + "/out.txt 2> " + d + "/err.txt")
                                  .c_str());
  const auto read = [&](const char* name) {
    std::ifstream in(d + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read("out.txt"), read("err.txt")};
}

TEST(DemoReports, EveryPdfHoldsWhatTheTablesGive) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0 ||
      std::system("pdftotext -v >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-dbfread or poppler-utils is not installed";
  TempDir dir;
  const std::string d = dir.path().string();
  ASSERT_EQ(installDemo(d), 0);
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

TEST(Blendprint, SaysHowItIsCalledAndNamesOnlyWhatItWrote) {
  TempDir dir;
  const std::string d = dir.path().string();
  for (const char* help : {"--help", "-h", "out --help"}) {
    SCOPED_TRACE(help);
    const Outcome r = blendprint(d, help);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("usage: blendprint OUTPUT_DIR [MAIN.INI]")) << r.out;
    EXPECT_EQ(r.err, "");
  }
  for (const char* wrong : {"", "--pdf out", "out MAIN.INI extra", "-x"}) {
    SCOPED_TRACE(wrong);
    const Outcome r = blendprint(d, wrong);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: blendprint"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "--pdf"));

  // Without the ticket's template: the ticket is not written and is said so, every report is.
  ASSERT_EQ(installDemo(d, /*ticket=*/false), 0);
  const Outcome r = blendprint(d, d + "/pdf MAIN.INI");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Ticket.txt"), std::string::npos) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  int written = 0, notWritten = 0;
  while (std::getline(lines, line)) {
    const std::string mark = " (not written)";
    const bool said = line.ends_with(mark);
    const std::string file = said ? line.substr(0, line.size() - mark.size()) : line;
    EXPECT_TRUE(file.starts_with(d + "/pdf/")) << line;
    EXPECT_EQ(std::filesystem::exists(file), !said) << line;
    ++(said ? notWritten : written);
  }
  EXPECT_EQ(notWritten, 1);
  EXPECT_TRUE(r.out.starts_with(d + "/pdf/ticket.pdf (not written)\n")) << r.out;
  int definitions = 0;  // every report of the demo's REPLIST has one
  for (const auto& f : std::filesystem::directory_iterator(SOURCE_DIR "/install/demo/reports"))
    definitions += f.path().string().ends_with(".txt.utf8");
  EXPECT_EQ(written, definitions);
  EXPECT_GT(written, 0);
}

}  // namespace
}  // namespace blend::test
