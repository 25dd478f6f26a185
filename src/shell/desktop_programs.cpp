/*
 * Launches the system calculator or text editor, optionally with one file to open. Each platform
 * has a list of candidate program names, tried in order against the search paths. The first one
 * found is started detached, and a missing program or a failed launch is reported to the user as a
 * warning through `ui`.
 */
#include "desktop_programs.h"

#include <QProcess>
#include <QStandardPaths>

namespace blend {

// The order of each list is its preference: when several programs are installed, the earliest name
// wins.
QStringList desktopProgramCandidates(DesktopProgram which) {
#ifdef _WIN32
  return {which == DesktopProgram::Calculator ? "calc.exe" : "notepad.exe"};
#else
  if (which == DesktopProgram::Calculator)
    return {"gnome-calculator", "kcalc",         "galculator", "mate-calc",
            "qalculate-qt",     "qalculate-gtk", "xcalc"};
  return {"gnome-text-editor", "gedit",   "kate",  "kwrite", "mousepad", "pluma", "xed",
          "featherpad",        "leafpad", "geany", "xedit"};
#endif
}

std::optional<QString> findDesktopProgram(DesktopProgram which, const QStringList& searchPaths) {
  for (const QString& name : desktopProgramCandidates(which)) {
    // An empty result means this name was not found in `searchPaths`, so the next candidate is
    // tried.
    const QString path = QStandardPaths::findExecutable(name, searchPaths);
    if (!path.isEmpty()) return path;
  }
  return std::nullopt;
}

namespace {

void start(DesktopProgram which, const QStringList& arguments, Ui& ui,
           const QStringList& searchPaths) {
  const bool calculator = which == DesktopProgram::Calculator;
  const char* title = calculator ? "  เครื่องคิดเลข" : "  โปรแกรมแก้ไขข้อความ";
  const std::optional<QString> program = findDesktopProgram(which, searchPaths);
  // Neither failure throws or reaches the caller; the user sees a warning and the call simply
  // returns.
  if (!program) {
    ui.message(calculator ? "ไม่พบโปรแกรมเครื่องคิดเลขในเครื่องนี้\nกรุณาติดตั้งโปรแกรมเครื่องคิดเลขของระบบ"
                          : "ไม่พบโปรแกรมแก้ไขข้อความในเครื่องนี้\n"
                            "กรุณาติดตั้งโปรแกรมแก้ไขข้อความของระบบ",
               title, MessageKind::Warning);
    return;
  }
  // The resolved full path is started, not the bare name. Being detached, the program keeps
  // running after this process ends.
  if (!QProcess::startDetached(*program, arguments))
    ui.message("ไม่สามารถเรียกโปรแกรม " + program->toStdString(), title, MessageKind::Warning);
}

}  // namespace

void startDesktopProgram(DesktopProgram which, Ui& ui, const QStringList& searchPaths) {
  start(which, {}, ui, searchPaths);
}

void openWithDesktopProgram(DesktopProgram which, const QString& file, Ui& ui,
                            const QStringList& searchPaths) {
  // The file is passed as the program's only argument.
  start(which, {file}, ui, searchPaths);
}

}  // namespace blend
