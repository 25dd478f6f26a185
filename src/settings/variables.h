#pragma once
// The system variables: the running document number in CONSEC record 1 and the settings the
// operator may edit, written back with SAVEINI.
//
// CONSEC is opened exclusively (10 s) before the dialog, to read the number, and again after it,
// to store it. The dialog does not hold it in between (other stations keep taking numbers), so
// the number is written back only when the operator changed it, and only over the value read.

#include <optional>
#include <string>

#include "data/context.h"

class QWidget;

namespace blend {

class Workspace;

inline constexpr const char* kDeadLockText = "Variable dead lock !";
inline constexpr const char* kDeadLockTitle = "Access file error";

// CSNO of CONSEC record 1; nothing (after the dead-lock message) when CONSEC stays busy.
std::optional<double> readRunningNumber(Context& context, Workspace& tables,
                                        const std::string& codeDir);

// The running number as the dialog read it when it opened, and the number the operator typed
// when it was changed.
struct RunningNumber {
  double read = 0;
  std::optional<double> typed;
};

// Stores the settings with SAVEINI and, when the operator changed the running number, that
// number in CONSEC record 1, but only while the counter still holds what was read: a number
// another station took meanwhile is never handed out again (the operator is told, the counter
// kept). False, after a message, when CONSEC stays busy (nothing stored; the settings stay in
// force until the program ends), the typed number was not stored or the configuration file
// could not be written.
bool storeVariables(Context& context, Workspace& tables, const std::string& codeDir,
                    const RunningNumber& number);

// A directory as the dialog stores it: trimmed, upper case, ending in "\".
std::string directoryText(const std::string& typed);
// Whether a directory field may be left with this text.
bool directoryAccepted(const std::string& typed);

// The dialog with its three pages; opens only when CONSEC can be had.
void VARSET(Context& context, Workspace& tables, QWidget* parent = nullptr);

}  // namespace blend
