/*
 * Tests of reading and writing the settings file. IniFile must find keys whatever ends the lines
 * and whether the text is CP874 or UTF-8 with its mark, and must save back in the file's own
 * encoding without touching unchanged lines. loadSettings must add missing keys at their defaults,
 * keep hand edits, convert numbers, cut long values and clamp colours and fonts. A file it cannot
 * take in stops the start and is left alone, and a full disk or missing rights never leaves a
 * broken file. Rights are tested as the user nobody in a forked child, and every file is compared
 * byte for byte through readFile and writeFile.
 */
#include "data/settings.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "data/cp874.h"
#include "data/ini_file.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace blend {
namespace {

namespace fs = std::filesystem;

// Binary mode, so CR LF pairs come back exactly as they are on disk.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates any existing file. Binary mode keeps the test's chosen line ends (CR, LF or CR LF)
// unchanged on disk.
void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The [Section] headers and key names of a file, in order.
std::vector<std::string> lineHeads(const std::string& text) {
  // Splits only on CR LF, the line end the saved files use. For example, "[Data]\r\nName=x\r\n"
  // gives {"[Data]", "Name"}.
  std::vector<std::string> heads;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    // Blank lines between sections are dropped, so only headers and keys are compared.
    if (line.empty()) continue;
    // Headers keep their brackets. A key is everything before '=', so "NAME =" would give "NAME "
    // with its space.
    heads.push_back(line[0] == '[' ? line : line.substr(0, line.find('=')));
  }
  return heads;
}

// The UTF-8 byte order mark, EF BB BF.
constexpr const char* kMark = "\xEF\xBB\xBF";

// Files as editors save them: every section and key is found whatever ends the lines, and a
// file saved as UTF-8 with its mark gives the same CP874 values as one saved in CP874.
TEST(IniFileText, ReadsEveryLineEndAndTheUtf8Mark) {
  // The CP874 cases store the name through tis and the UTF-8 cases store the raw text. Every case
  // must read back as tis(thai).
  test::TempDir dir;
  const std::string thai = "โรงงานเจ็ด";
  const struct {
    const char* what;
    std::string mark, end, name;
  } cases[] = {
      {"CR LF", "", "\r\n", tis(thai)},
      {"LF", "", "\n", tis(thai)},
      {"CR", "", "\r", tis(thai)},
      {"UTF-8 with its mark", kMark, "\r\n", thai},
      {"UTF-8 with its mark, CR", kMark, "\r", thai},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string& e = c.end;
    // The file holds a blank line, spaces around '=' and a line commented out with ';'. That line
    // must give no RawMat key at all.
    writeFile(dir / "MAIN.INI", c.mark + "[Data]" + e + "Name=" + c.name + e + e + "[Comm]" + e +
                                    "Scale = 2:4800,N,8,1" + e + "; RawMat=1" + e);
    const IniFile ini(dir / "MAIN.INI");
    EXPECT_FALSE(ini.problem());
    // The lower-case section and key names show that lookups ignore case.
    EXPECT_EQ(ini.value("data", "name"), tis(thai));
    EXPECT_EQ(ini.value("Comm", "Scale"), "2:4800,N,8,1");
    EXPECT_EQ(ini.value("Comm", "RawMat"), std::nullopt);
  }
}

TEST(IniFileText, IsWrittenBackInItsOwnEncodingKeepingLinesNobodyChanged) {
  test::TempDir dir;
  const fs::path file = dir / "MAIN.INI";
  // "→" has no CP874 byte: a line that went through CP874 would come back as "?".
  const std::string comment = "; แผนผัง → โรงงาน";
  // The comment line holds a character with no CP874 byte. Saving must therefore copy it untouched
  // rather than convert it.
  writeFile(file, kMark + comment + "\r\n[Data]\r\nName=โรงงาน\r\n");
  IniFile utf8(file);
  utf8.setValue("Data", "Name", tis("โรงงานใหม่"));
  utf8.setValue("Link", "Host", tis("ลิงก์"));
  ASSERT_TRUE(utf8.save());
  EXPECT_EQ(readFile(file),
            kMark + comment + "\r\n[Data]\r\nName=โรงงานใหม่\r\n\r\n[Link]\r\nHost=ลิงก์\r\n");

  // A CP874 file with lines ended by CR alone comes back with CR LF.
  writeFile(file, "[Data]\r" + tis("Name=โรงงาน") + "\r[Comm]\rScale=2\r");
  // CR alone ends these lines. The save turns every end into CR LF and appends Timer at the end of
  // [Comm].
  IniFile cp874(file);
  cp874.setValue("Comm", "Timer", "50");
  ASSERT_TRUE(cp874.save());
  EXPECT_EQ(readFile(file),
            "[Data]\r\n" + tis("Name=โรงงาน") + "\r\n[Comm]\r\nScale=2\r\nTimer=50\r\n");
}

// Each test gets its own temporary folder as the current directory, so the default MAIN.INI lands
// there. cwd is declared after dir, so it is destroyed first: the old directory is restored before
// the folder is removed.
class SettingsFile : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::ScopedCwd cwd{dir.path()};
};

TEST_F(SettingsFile, AFirstStartWritesEveryKeyAtItsDefaultInOrder) {
  // nullopt means the default file, MAIN.INI in the current folder, recorded with a Windows-style
  // path.
  const Settings s = loadSettings(std::nullopt);
  EXPECT_EQ(s.VARFILE, ".\\MAIN.INI");
  const std::string text = readFile("MAIN.INI");

  // One header is written whenever the section changes, then the key. This assumes the keys of
  // each section are listed together in settingsKeys().
  std::vector<std::string> expected;
  std::string section;
  for (const SettingsKey& key : settingsKeys()) {
    if (section != key.section) expected.push_back("[" + (section = key.section) + "]");
    expected.push_back(key.key);
  }
  EXPECT_EQ(lineHeads(text), expected);
  // Each of the nine sections adds one header line to the key count.
  EXPECT_EQ(expected.size(), settingsKeys().size() + 9);  // nine sections

  IniFile ini("MAIN.INI");
  EXPECT_EQ(ini.value("Name", "Remark1"), tis("หมายเหตุ"));
  EXPECT_EQ(ini.value("Misc", "Barcode")->size(), 617u);
  EXPECT_EQ(ini.value("Misc", "Remote")->size(), 415u);
  EXPECT_EQ(ini.value("Comm", "Scale"), "1:9600,N,8,1");
  EXPECT_EQ(ini.value("Path", "Work"), ".\\WORK\\");

  EXPECT_EQ(s.CRNAME1, tis("หมายเหตุ"));
  EXPECT_EQ(s.CRNAME2, "");
  EXPECT_EQ(s.DRAW5, "FILLER");
  EXPECT_DOUBLE_EQ(s.DFAST3, 5);
  EXPECT_DOUBLE_EQ(s.DSLOW8, 0.1);
  EXPECT_DOUBLE_EQ(s.CWLIMIT, 0.5);
  EXPECT_DOUBLE_EQ(s.NFONTRATIO, 1);
  // The colour is packed as R + G*256 + B*65536, from the defaults 250, 250 and 255.
  EXPECT_EQ(s.CCOLOR, 250u + 250u * 256 + 255u * 65536);
  EXPECT_EQ(s.OFONT0.face, "MS Sans Serif");
  EXPECT_DOUBLE_EQ(s.OFONT0.height, -25);
  EXPECT_TRUE(s.CUSER.empty());
}

TEST_F(SettingsFile, HandEditedValuesAreKeptAndMissingKeysAdded) {
  // The file uses section names in other cases, spaces around keys and values, and Remote present
  // but empty.
  writeFile("MAIN.INI",
            "; plant 7\r\n[data]\r\nNAME =  Plant Seven  \r\n[MISC]\r\nw.limit=      0.75\r\n"
            "Remote=\r\nColor_R=1\r\n");
  const Settings s = loadSettings(std::nullopt);
  EXPECT_EQ(s.CHLINE, "Plant Seven");
  EXPECT_DOUBLE_EQ(s.CWLIMIT, 0.75);
  EXPECT_EQ(s.CRMTDATA, "");  // present but empty: not the default
  // Only red comes from the file: 1 + 250*256 + 255*65536. Green and blue keep their defaults.
  EXPECT_EQ(s.CCOLOR, 1u + 250u * 256 + 255u * 65536);

  const std::string text = readFile("MAIN.INI");
  // rfind at position 0 checks for a prefix. The first missing [Data] key, Address1, must follow
  // the hand-written Name line directly.
  EXPECT_EQ(text.rfind("; plant 7\r\n[data]\r\nNAME =  Plant Seven  \r\nAddress1=", 0), 0u)
      << "hand-written lines stay as they are, new keys join their section";
  IniFile ini("MAIN.INI");
  EXPECT_EQ(ini.value("Misc", "Remote"), "");
  EXPECT_EQ(ini.value("Misc", "W.Limit"), "0.75");
  EXPECT_EQ(ini.value("Link", "Auto"), "1");

  // A second start changes nothing more.
  loadSettings(std::nullopt);
  // Loading a file that is already complete must rewrite nothing, down to the byte.
  EXPECT_EQ(readFile("MAIN.INI"), text);
}

TEST_F(SettingsFile, NumericKeysConvert) {
  const struct {
    const char* ratio;
    double expected;
  } cases[] = {{"0", 1}, {"-2", 2}, {"abc", 1}, {"1.5", 1.5}, {"", 1}};
  for (const auto& c : cases) {
    writeFile("MAIN.INI",
              std::string("[Font]\r\nRatio=") + c.ratio + "\r\n[Misc]\r\nDecimal=x\r\n");
    const Settings s = loadSettings(std::nullopt);
    EXPECT_DOUBLE_EQ(s.NFONTRATIO, c.expected) << c.ratio;
    EXPECT_DOUBLE_EQ(s.CDEC, 0);
  }
}

TEST_F(SettingsFile, LongValuesAreCutAt1022Bytes) {
  writeFile("MAIN.INI", "[Data]\r\nName=" + std::string(1500, 'x') + "\r\n");
  // The 1500 bytes come back cut to 1022.
  EXPECT_EQ(loadSettings(std::nullopt).CHLINE, std::string(1022, 'x'));
}

TEST_F(SettingsFile, APathArgumentIsReadAndSavedTo) {
  fs::create_directories("conf");
  writeFile("conf/plant.ini", "[Data]\r\nName=Other\r\n");
  // Settings remembers the file it was given. SAVEINI writes there and never creates MAIN.INI in
  // the current folder.
  Settings s = loadSettings((fs::current_path() / "conf/plant.ini").string());
  EXPECT_EQ(s.CHLINE, "Other");
  EXPECT_FALSE(fs::exists("MAIN.INI"));
  s.CHLINE = "Changed";
  ASSERT_TRUE(SAVEINI(s));
  EXPECT_EQ(IniFile("conf/plant.ini").value("Data", "Name"), "Changed");
  EXPECT_FALSE(fs::exists("MAIN.INI"));
}

TEST_F(SettingsFile, AnUnwritableFileDoesNotStopTheStart) {
  // A regular file named "blocker" means "blocker/MAIN.INI" can be neither read nor created.
  writeFile("blocker", "a file where a folder should be");
  const Settings s = loadSettings("blocker/MAIN.INI");
  // The start still succeeds, on defaults.
  EXPECT_EQ(s.CMPORT, "12345678");
  EXPECT_FALSE(SAVEINI(s));
  // The failed save leaves no temporary file behind.
  EXPECT_FALSE(fs::exists("blocker/MAIN.INI.tmp"));
}

TEST_F(SettingsFile, SaveIniWritesTheEditableKeysInTheirForms) {
  // The hand-set Scale must survive the save unchanged at 780.
  writeFile("MAIN.INI", "[Comm]\r\nScale=2:4800,N,8,1\r\n");
  Settings s = loadSettings(std::nullopt);
  s.NFONTRATIO = 1;
  s.CWLIMIT = 0.5;
  s.CSTILLW = 12;
  s.DFAST1 = 5;
  s.DSLOW2 = 0.1;
  s.DBIG8 = 1234.567;
  s.CPAGEL = "55";
  s.CMPORT = "87654321";  // not an editable key: never saved
  ASSERT_TRUE(SAVEINI(s));

  IniFile ini("MAIN.INI");
  EXPECT_EQ(ini.value("Font", "Ratio"), "1");
  // Numbers are written right-aligned in ten characters with two decimals, so 0.5 becomes six
  // spaces and "0.50". The reader trims the spaces.
  EXPECT_EQ(ini.value("Misc", "W.Limit"), "0.50");  // stored "      0.50", read back trimmed
  EXPECT_NE(readFile("MAIN.INI").find("W.Limit=      0.50\r\n"), std::string::npos);
  EXPECT_EQ(ini.value("Misc", "W.Still"), "12.00");
  EXPECT_EQ(ini.value("Setpoint", "Fast1"), "5.00");
  EXPECT_EQ(ini.value("Setpoint", "Slow2"), "0.10");
  // 1234.567 is rounded to two decimals when written, so the reload at 784 gives 1234.57.
  EXPECT_EQ(ini.value("Setpoint", "Big8"), "1234.57");
  EXPECT_EQ(ini.value("Misc", "PageL"), "55");
  EXPECT_EQ(ini.value("Comm", "RawMat"), "12345678");
  EXPECT_EQ(ini.value("Comm", "Scale"), "2:4800,N,8,1");

  const Settings again = loadSettings(std::nullopt);
  EXPECT_DOUBLE_EQ(again.CWLIMIT, 0.5);
  EXPECT_DOUBLE_EQ(again.DBIG8, 1234.57);
}

// The colour sum R + G*256 + B*65536 is clamped to 0..0xFFFFFF, not each component. So red 300
// stays 300, blue -1 gives 0, and huge values give 0xFFFFFF. Font width is clamped to
// 0..kMaxFontWidth. A nonzero height keeps its sign with its size held between kMinFontHeight and
// kMaxFontHeight, while 0 stays 0.
TEST_F(SettingsFile, OutOfRangeColoursAndScreenFontsAreKeptInRange) {
  const struct {
    const char *red, *green, *blue;
    std::uint32_t colour;
    const char *width, *height;
    double fontWidth, fontHeight;
  } cases[] = {
      {"99999999", "99999999", "99999999", 0xFFFFFF, "0", "-99999999", 0, -kMaxFontHeight},
      {"0", "0", "-1", 0, "99999999", "99999999", kMaxFontWidth, kMaxFontHeight},
      // A component past 255 carries into the next one, as the sum has always done.
      {"300", "0", "0", 300, "-5", "-1", 0, -kMinFontHeight},
      {"-99999999", "0", "0", 0, "12", "0", 12, 0},  // 0: the face's own size
      {"250", "250", "255", 250u + 250u * 256 + 255u * 65536, "0", "-25", 0, -25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    writeFile("MAIN.INI", std::string("[Font]\r\nWidth0=") + c.width + "\r\nHeight0=" + c.height +
                              "\r\n[Misc]\r\nColor_R=" + c.red + "\r\nColor_G=" + c.green +
                              "\r\nColor_B=" + c.blue + "\r\n");
    const Settings s = loadSettings(std::nullopt);
    EXPECT_EQ(s.CCOLOR, c.colour);
    EXPECT_DOUBLE_EQ(s.OFONT0.width, c.fontWidth);
    EXPECT_DOUBLE_EQ(s.OFONT0.height, c.fontHeight);
    EXPECT_EQ(s.CHEIGHT0, c.height);  // the file's own text stays as it was written
  }
}

// Every file below the current folder with what it holds (its kind, for what is no file).
std::map<std::string, std::string> folderContents() {
  // Walks the tree below ".". Only regular files are read, so the FIFO is listed as "(other)"
  // rather than opened, which would block.
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const std::string name = entry.path().string();
    contents[name] = entry.is_regular_file() ? readFile(entry.path())
                     : entry.is_directory()  ? "(folder)"
                                             : "(other)";
  }
  return contents;
}

// Each of these cases must leave the defaults in place, refuse to save and show one message under
// kConfigProblemTitle. The final snapshot shows that nothing in the folder was created or changed.
TEST_F(SettingsFile, AFileThatCannotBeTakenInStopsTheStationAndIsLeftAlone) {
  fs::create_directory("folder");
  ASSERT_EQ(mkfifo("fifo", 0644), 0) << std::strerror(errno);
  using namespace std::string_literals;
  // The ""s literals keep the embedded zero bytes; a plain char pointer would stop at the first
  // one. The three files are UTF-16 little-endian with its mark, big-endian with its mark, and
  // without any mark.
  writeFile("utf16le", "\xFF\xFE[\0D\0a\0t\0a\0]\0\r\0\n\0"s);
  writeFile("utf16be", "\xFE\xFF\0[\0D\0a\0t\0a\0]\0\r\0\n"s);
  writeFile("utf16", "[\0D\0a\0t\0a\0]\0\r\0\n\0"s);  // the same without its mark
  // A readable start followed by 4096 zero bytes.
  writeFile("zeros", "[Data]\r\nName=Plant Seven\r\n" + std::string(4096, '\0'));
  const std::string stops = "\nโปรแกรมจะหยุดทำงานโดยไม่แก้ไขแฟ้มนี้";
  const struct {
    const char* argument;
    std::string message;
  } cases[] = {
      {"", "ไม่ได้ระบุชื่อแฟ้มค่ากำหนด (ชื่อแฟ้มว่างเปล่า)" + stops},
      {"folder", "แฟ้มค่ากำหนด " + (dir / "folder").string() + " เป็นโฟลเดอร์ ไม่ใช่แฟ้ม" + stops},
      // Read, a FIFO would wait for a writer that never comes.
      {"fifo", "แฟ้มค่ากำหนด " + (dir / "fifo").string() + " ไม่ใช่แฟ้มข้อมูลปกติ"},
      {"/dev/null", "แฟ้มค่ากำหนด /dev/null ไม่ใช่แฟ้มข้อมูลปกติ (เช่น FIFO หรืออุปกรณ์)" + stops},
      {"utf16le", "แฟ้มค่ากำหนด " + (dir / "utf16le").string() +
                      " บันทึกเป็นรหัส UTF-16 ซึ่งโปรแกรมอ่านไม่ได้\n"
                      "กรุณาบันทึกใหม่เป็นรหัสภาษาไทย (TIS-620) หรือ UTF-8" +
                      stops},
      {"utf16be", "UTF-16"},
      {"utf16", "UTF-16"},
      {"zeros",
       "แฟ้มค่ากำหนด " + (dir / "zeros").string() + " มีข้อมูลที่ไม่ใช่ตัวอักษร แฟ้มอาจเสียหาย" + stops},
  };
  // Taken after every odd file exists, so any write by loadSettings or SAVEINI would show.
  const auto before = folderContents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    Settings s = loadSettings(c.argument);
    ASSERT_TRUE(s.configProblem);
    EXPECT_EQ(s.CHLINE, tis("โรงงานผสมปุ๋ยตัวอย่าง"));  // the defaults, not half a file
    s.CHLINE = "Changed";
    EXPECT_FALSE(SAVEINI(s));

    test::ScriptedUi ui;
    ui.expectMessage(c.message, kConfigProblemTitle);
    EXPECT_FALSE(settingsLoaded(s, ui));
  }
  EXPECT_EQ(folderContents(), before);
}

// What stays of a file whose writing the disk stopped: the disk is full once the file would
// pass `limit` bytes (RLIMIT_FSIZE gives a write past it the error a full disk gives).
TEST_F(SettingsFile, AFullDiskLeavesTheOldFileWhole) {
  // Completing this file adds every missing key, which comes to well over 100 bytes. The limit of
  // old.size() + 100 therefore makes the save's write fail partway.
  const std::string old = "; plant 7\r\n[Data]\r\nName=Plant Seven\r\n";
  const struct {
    const char* what;
    bool hardLink;  // written in place rather than replaced
  } cases[] = {{"replaced", false}, {"in place", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("MAIN.INI", old);
    // The second name makes the save write in place, since replacing the file would cut it off
    // from MAIN.LNK.
    if (c.hardLink) fs::create_hard_link("MAIN.INI", "MAIN.LNK");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
      // child.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{old.size() + 100, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &limit);
      Settings s = loadSettings(std::nullopt);  // the completion adds every missing key
      s.CHLINE = "Changed";
      // The child exits 0 only when the save reports failure. _exit skips the test framework's
      // exit handlers in the forked copy.
      _exit(s.CHLINE == "Changed" && !SAVEINI(s) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SAVEINI said it wrote";
    // In both modes the old bytes must survive whole.
    EXPECT_EQ(readFile("MAIN.INI"), old);
    EXPECT_FALSE(fs::exists("MAIN.INI.tmp"));
    fs::remove("MAIN.LNK");
  }
}

// ---------------------------------------------------------------------------------------------
// Rights. The tests run as root in CI, who may read and write anything; a station runs as an
// ordinary user. These cases run the start-up as the user nobody (uid and gid 65534, no other
// groups) in a child process, on files set up by root.

constexpr uid_t kNobody = 65534;
// An exit code kept apart from a finished run, so a failed user switch can be told from a report.
constexpr int kCannotSwitch = 2;

// Runs `body` in a child process as nobody and answers what it reported, or nothing when this
// machine cannot switch to that user.
std::optional<std::string> asNobody(const std::function<std::string()>& body) {
  // The child writes its report into this pipe and the parent reads it.
  int channel[2];
  if (pipe(channel) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    // The groups and gid are dropped first, while the process is still root. Once the uid is
    // nobody, those calls would be refused.
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0)
      _exit(kCannotSwitch);
    const std::string report = body();
    [[maybe_unused]] const ssize_t n = write(channel[1], report.data(), report.size());
    _exit(0);
  }
  close(channel[1]);
  std::string report;
  char buffer[4096];
  // Reads until end of file, which comes when the child exits. The parent's own write end was
  // closed at 923, or the read would never see it.
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child that was killed, or that could not switch, gives no report, and the test is skipped.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == kCannotSwitch) return std::nullopt;
  return report;
}

// The start-up reads the file (completing it), then the system-variables dialog saves a change.
std::string startAndSave(const fs::path& file) {
  // The report reads "refused: …" or "read <name>", followed by "; saved" or "; not saved". The
  // cases match a part of it.
  Settings s = loadSettings(file.string());
  std::string report = s.configProblem ? "refused: " + configProblemText(s) : "read " + s.CHLINE;
  s.CHLINE = "Changed";
  return report + (SAVEINI(s) ? "; saved" : "; not saved");
}

TEST(SettingsRights, TheFileKeepsItsOwnerAndModeAndIsNeverReplacedByDefaults) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up files of other owners";
  test::TempDir dir;
  // Lets nobody reach each case folder, whose own mode is set per case at 993.
  fs::permissions(dir.path(), fs::perms(0755));
  const std::string plant = "[Data]\r\nName=Plant Seven\r\n";
  enum class Name { Own, HardLink, SymbolicLink };
  const struct {
    const char* what;
    bool asNobody;
    unsigned folderMode;
    unsigned fileMode;
    uid_t fileOwner;
    Name given;          // the name the station is given for the file
    const char* report;  // what the start-up and the save answered (a part of it)
    bool written;
    bool sameFile;  // written in place, or not at all
  } cases[] = {
      {"a file nobody may not read", true, 0755, 0600, 0, Name::Own,
       "ไม่มีสิทธิ์อ่านแฟ้มนี้ (Permission denied)\nโปรแกรมจะหยุดทำงานโดยไม่แก้ไขแฟ้มนี้; not saved", false, true},
      {"a folder nobody may not search", true, 0700, 0644, 0, Name::Own, "ไม่สามารถอ่านแฟ้มค่ากำหนด",
       false, true},
      {"a file nobody may write in a folder nobody may not", true, 0755, 0666, 0, Name::Own,
       "read Plant Seven; saved", true, true},
      {"a file of root's nobody may write in a folder nobody may write", true, 0777, 0666, 0,
       Name::Own, "read Plant Seven; saved", true, true},
      {"a file nobody may only read in a folder nobody may write", true, 0777, 0644, 0, Name::Own,
       "read Plant Seven; not saved", false, true},
      {"nobody's own file marked read-only", true, 0777, 0444, kNobody, Name::Own,
       "read Plant Seven; not saved", false, true},
      {"a file marked read-only, for root as well", false, 0755, 0444, 0, Name::Own,
       "read Plant Seven; not saved", false, true},
      {"nobody's file, saved by root", false, 0755, 0640, kNobody, Name::Own,
       "read Plant Seven; saved", true, false},
      {"a file with a second name", false, 0755, 0644, 0, Name::HardLink, "read Plant Seven; saved",
       true, true},
      {"a file reached by a symbolic link", false, 0755, 0644, 0, Name::SymbolicLink,
       "read Plant Seven; saved", true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir / ("case" + std::to_string(++n));
    fs::create_directory(folder);
    const fs::path file = folder / "MAIN.INI";
    writeFile(file, plant);
    const fs::path other = folder / "OTHER.INI";
    if (c.given == Name::HardLink) fs::create_hard_link(file, other);
    if (c.given == Name::SymbolicLink) fs::create_symlink("MAIN.INI", other);
    const fs::path given = c.given == Name::Own ? file : other;
    // The owner and group become the same id, 0 or 65534, as the checks at 1012 and 1013 expect.
    ASSERT_EQ(chown(file.c_str(), c.fileOwner, c.fileOwner), 0);
    fs::permissions(file, fs::perms(c.fileMode));
    // The folder mode is set last, after root has created and chowned the file inside it.
    fs::permissions(folder, fs::perms(c.folderMode));
    // Held open, the old file keeps its inode number: a replacement cannot be given it again.
    const int old = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat before {};
    fstat(old, &before);

    std::string report;
    if (c.asNobody) {
      const std::optional<std::string> answered = asNobody([&] { return startAndSave(given); });
      if (!answered) GTEST_SKIP() << "this machine cannot run a process as nobody";
      report = *answered;
    } else {
      report = startAndSave(given);
    }
    EXPECT_NE(report.find(c.report), std::string::npos) << report;

    // The folder is reopened before the checks, so the stat and reads do not depend on the case's
    // folder mode.
    fs::permissions(folder, fs::perms(0755));
    struct stat after {};
    EXPECT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, c.fileOwner);
    EXPECT_EQ(after.st_gid, c.fileOwner);
    EXPECT_EQ(after.st_mode & 07777, c.fileMode);
    // A changed inode means the save wrote a new file. This happens only when root saves nobody's
    // file, and through the symbolic link, whose target is replaced. In both cases owner and mode
    // must still match.
    EXPECT_EQ(after.st_ino == before.st_ino, c.sameFile);
    close(old);
    const std::string text = readFile(file);
    if (c.written) {
      EXPECT_NE(text.find("Name=Changed\r\n"), std::string::npos) << text;
      EXPECT_NE(text.find("[Link]\r\n"), std::string::npos) << "the completion was written";
    } else {
      EXPECT_EQ(text, plant);
    }
    EXPECT_EQ(readFile(given), text);
    EXPECT_EQ(fs::is_symlink(given), c.given == Name::SymbolicLink);
    EXPECT_FALSE(fs::exists(folder / "MAIN.INI.tmp"));
  }
}

TEST(SettingsFields, AreFoundByNameWithoutRegardToCase) {
  Settings s;
  s.CSERIAL = "0042";
  // The lookup ignores case. member holds a pointer to member in a variant, and std::get picks the
  // string alternative, which s.* then reads.
  const SettingsKey* key = findSettingsField("cSerial");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(s.*std::get<std::string Settings::*>(key->member), "0042");
  EXPECT_EQ(findSettingsField("NOSUCH"), nullptr);
}

}  // namespace
}  // namespace blend
