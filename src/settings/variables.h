#pragma once
// The system variables: the running document number in CONSEC record 1 and the settings the
// operator may edit, written back with SAVEINI.
//
// CONSEC is opened exclusively (10 s) before the dialog, to read the number, and again after it,
// to store it: while another station has CONSEC open, nobody edits the number under it.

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

// Stores the number in CONSEC record 1 and the settings with SAVEINI. False, after a message,
// when CONSEC stays busy (nothing stored; the settings stay in force until the program ends)
// or the configuration file could not be written.
bool storeVariables(Context& context, Workspace& tables, const std::string& codeDir,
                    double runningNumber);

// A directory as the dialog stores it: trimmed, upper case, ending in "\".
std::string directoryText(const std::string& typed);
// Whether a directory field may be left with this text.
bool directoryAccepted(const std::string& typed);

// The dialog with its three pages; opens only when CONSEC can be had.
void VARSET(Context& context, Workspace& tables, QWidget* parent = nullptr);

}  // namespace blend
