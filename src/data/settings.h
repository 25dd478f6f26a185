#pragma once
// The station's configuration record, read from MAIN.INI at start-up.
//
// Field names are the configuration names every subsystem uses (CINDIC, DBIG1, CDRV1, ...). Text
// fields hold CP874 bytes exactly as read; the few fields held as numbers are converted once
// when the file is loaded. The record lives in the data layer because every subsystem reads it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "ini_file.h"
#include "ui.h"

namespace blend {

// A screen or print font as the settings describe it; the ui layer makes a real font of it.
struct FontSpec {
  std::string face;  // CP874
  double width = 0;
  double height = 0;  // negative: character height in pixels
};

struct Settings {
  // [Data]
  std::string CHLINE, CHADDR1, CHADDR2, CHADDR3, CHTAXID, CSERIAL, CHBRANCH;
  // [Path]
  std::string CDRV1, CDRV2, CDRV3, CDRV4;
  // [Font]
  std::string CFONT0, CWIDTH0, CHEIGHT0, CFONT1, CWIDTH1, CHEIGHT1, CFONT2, CWIDTH2, CHEIGHT2;
  std::string CFONT3, CWIDTH3, CHEIGHT3, CFONT4, CWIDTH4, CHEIGHT4, CFONT5, CWIDTH5, CHEIGHT5;
  std::string CFONT6, CWIDTH6, CHEIGHT6;
  std::string CPEN1, CPEN2, CPEN3;
  double NFONTRATIO = 1;
  // [Comm]
  std::string CCPORT, CMPORT, CIPORT, CPPORT, CREMOTE, CTIMER, CUSENET, CUSEIO, CBARTYPE;
  // [Misc]
  std::string CINDIC, CMIXTYPE, CPAGEL, CPLENGHT, CPREVIEW, CAUTOC;
  double CWLIMIT = 0, CSTILLW = 0, CDISTIME = 0, CBACKLOOP = 0, CDEC = 0;
  std::string CDFIX, CRECALL, CFORMAT, CMIXALONE, CENDBAT, CBAG;
  std::string CCOLORR, CCOLORG, CCOLORB, CQRCODE, CBARDATA, CRMTDATA;
  // [Setpoint]
  double DBIG1 = 0, DBIG2 = 0, DBIG3 = 0, DBIG4 = 0, DBIG5 = 0, DBIG6 = 0, DBIG7 = 0, DBIG8 = 0;
  double DFAST1 = 0, DFAST2 = 0, DFAST3 = 0, DFAST4 = 0, DFAST5 = 0, DFAST6 = 0, DFAST7 = 0,
         DFAST8 = 0;
  double DSLOW1 = 0, DSLOW2 = 0, DSLOW3 = 0, DSLOW4 = 0, DSLOW5 = 0, DSLOW6 = 0, DSLOW7 = 0,
         DSLOW8 = 0;
  std::string NAUTOSTP;
  // [Name]
  std::string CRNAME1, CRNAME2, CRNAME3;
  // [Formula]
  std::string NPK_V, PER_V, UREA_V, DAP_V, MOP_V, FIL_V, AM_V, CFLOCK;
  std::string DRAW1, DRAW2, DRAW3, DRAW4, DRAW5, DRAW6, DRAW7, DRAW8;
  // [Link]
  std::string CIP, CHOST, CDSIZE, CALINK;

  // Derived at start-up.
  std::string VARFILE;       // the configuration file's path, in the platform's own encoding
  std::uint32_t CCOLOR = 0;  // red + 256 * green + 65536 * blue, within 0 to 0xFFFFFF
  FontSpec OFONT0;           // width and height within the limits below

  // Why the configuration file could not be read; the record then holds the defaults, nothing
  // was written, and the station must not run on it (settingsLoaded()).
  std::optional<IniReadProblem> configProblem;

  // Set by the login; empty while nobody is logged in.
  std::string CUSER, CLOGIN, CTRUSTEE;

  // Per bin (1 to 8) views of the numbered fields.
  double& bigDefault(int bin);
  double& fastDefault(int bin);
  double& slowDefault(int bin);
  std::string& drawCode(int bin);
};

// One key of MAIN.INI and the field it fills.
struct SettingsKey {
  const char* section;
  const char* key;
  const char* defaultUtf8;  // converted to CP874 when used
  const char* field;
  std::variant<std::string Settings::*, double Settings::*> member;
  bool isRatio = false;  // NFONTRATIO: never below 1
};

// Every key in the order it is read (and so appended to a new file).
std::span<const SettingsKey> settingsKeys();

// A field by its configuration name, without regard to case ("cSerial" finds CSERIAL), for the
// stored expressions that name settings.
const SettingsKey* findSettingsField(std::string_view name);

// The default text of a key, in CP874.
std::string defaultText(const SettingsKey& key);

// The screen font's width and height are kept within these (pixels, either sign for the
// height): a hand-edited height of -99999999 would make every dialog unreadable. At the largest
// the login still fits a 1024 x 768 screen; below the smallest Thai marks run together.
inline constexpr double kMaxFontWidth = 32;
inline constexpr double kMinFontHeight = 10;
inline constexpr double kMaxFontHeight = 64;

// Reads every key with completion: a missing key, or one equal to its default, is written back
// with the default; empty values stay empty; values are cut at 1022 bytes. Creates the file when
// it is missing (and the folder allows); a failed write, or a file marked read-only, is ignored.
// Converts the numeric fields, computes CCOLOR and OFONT0, and clears the login fields.
// `argument` is the command-line path; without one ".\MAIN.INI" is used. A file that exists but
// cannot be read is left alone: the record gets the defaults and configProblem says why.
Settings loadSettings(std::optional<std::string> argument);

// At start-up, right after loadSettings: true when the station may run on the record. When the
// configuration file could not be read, tells the operator which file and why, and answers
// false; the station then ends without having touched the file.
bool settingsLoaded(const Settings& settings, Ui& ui);

// The text and title of that message (UTF-8).
std::string configProblemText(const Settings& settings);
inline constexpr const char* kConfigProblemTitle = "  ส่วนเริ่มต้นโปรแกรม";

// Reads the file's keys with their defaults, converted as at start-up, without completing or
// writing anything: for tools that look at an installation. configProblem as for loadSettings.
Settings readSettings(const std::filesystem::path& file);

// Writes the user-editable keys to VARFILE in their fixed order and forms. False when the file
// was not written (it cannot be read, is marked read-only, or the system refused the write);
// the caller carries on regardless.
bool SAVEINI(const Settings& settings);

// The native path of the configuration file named by VARFILE.
std::filesystem::path configFilePath(const Settings& settings);

}  // namespace blend
