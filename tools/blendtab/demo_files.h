#pragma once
// The demo installation's text files, built into blendtab from install/demo (demo_files_data.cpp
// is made by embed_demo.cmake): MAIN.INI, DocFile.TXT, the label and ticket templates and the
// report definitions of the demo's REPLIST. Kept as UTF-8 text with LF line ends; written as the
// station reads them, code page 874 with CR LF.

#include <filesystem>
#include <string_view>
#include <vector>

#include "data/settings.h"

namespace blend {

struct DemoFile {
  std::string_view name;  // as installed: "MAIN.INI", "Ticket.txt", "DET01.txt"
  bool inCodeDirectory;   // CDRV1, else the installation's folder
  std::string_view utf8;
};

const std::vector<DemoFile>& demoFiles();

// The demo's MAIN.INI at `path`, unless a file is there. False when it could not be written.
bool writeDemoConfiguration(const std::filesystem::path& path);

// The demo's other files in the code-table folder of `settings` (resolved from the working
// directory), each unless a file of its name is there; each written is named on standard
// output. False when one could not be written.
bool writeDemoTemplates(const Settings& settings);

}  // namespace blend
