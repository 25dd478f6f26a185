// blendctl's command line, run as an administrator would type it: help and version print and
// end, anything else beginning with "-" is refused with the usage, and no call of them starts the
// station or leaves a file behind (the station writes the configuration file it is given).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace blend::test {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

// blendctl with these arguments in `dir`, without a screen (none is needed for these calls).
Outcome blendctl(const std::filesystem::path& dir, const std::string& args) {
  const std::filesystem::path out = dir.parent_path() / "call.out", err = dir.parent_path() / "call.err";
  const int raw = std::system(("cd '" + dir.string() + "' && env -u DISPLAY -u QT_QPA_PLATFORM " +
                               BLENDCTL + " " + args + " > '" + out.string() + "' 2> '" +
                               err.string() + "' < /dev/null")
                                  .c_str());
  const auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(out), read(err)};
}

TEST(StationCall, HelpAndVersionPrintAndEndAnOptionIsNeverAFile) {
  TempDir temp;
  const std::filesystem::path dir = temp / "station";
  std::filesystem::create_directories(dir);
  struct Case {
    const char* args;
    int status;
    const char* out;  // what standard output begins with
    const char* err;  // ... and standard error
  } cases[] = {
      {"--help", 0, "usage: blendctl [MAIN.INI]", ""},
      {"-h", 0, "usage: blendctl [MAIN.INI]", ""},
      {"MAIN.INI --help", 0, "usage: blendctl [MAIN.INI]", ""},
      {"--version", 0, "blendctl 0.", ""},
      {"-x", 2, "", "blendctl: unknown option -x\nusage: blendctl [MAIN.INI]"},
      {"--config=MAIN.INI", 2, "", "blendctl: unknown option --config=MAIN.INI\nusage:"},
      {"-", 2, "", "blendctl: unknown option -\nusage:"},
      {"A.INI B.INI", 2, "", "blendctl: one configuration file at most\nusage:"},
      {"''", 2, "", "blendctl: an empty file name\nusage:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = blendctl(dir, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a call that does not run writes nothing";
  }
}

}  // namespace
}  // namespace blend::test
