#pragma once
// blendtab's command line: one command, then its operands and options in any order ("install
// --demo DIR" and "install DIR --demo" are the same), "--help" with any command for its help.

#include <map>
#include <string>
#include <vector>

namespace blend {

struct CommandArgs {
  std::vector<std::string> operands;
  std::map<std::string, std::vector<std::string>> options;  // a flag has one empty value

  bool has(const std::string& option) const { return options.count(option) > 0; }
  // The last value given for the option, or `otherwise`.
  std::string value(const std::string& option, const std::string& otherwise = {}) const;
};

struct Command {
  const char* name;
  const char* synopsis;  // the operands and options, for the list of commands
  const char* help;      // what it does, after the synopsis
  std::vector<std::string> flags;         // options without a value
  std::vector<std::string> valueOptions;  // options followed by a value
  std::size_t minOperands;
  std::size_t maxOperands;
  int (*run)(const CommandArgs&);
};

// Sorts the words after the command into operands and options. False, with the reason, for an
// option the command does not know, an option without its value or a wrong number of operands.
// A word that begins with "-" and a digit is an operand (a negative number in an expression);
// "--" ends the options.
bool parseCommandArgs(const Command& command, const std::vector<std::string>& words,
                      CommandArgs& out, std::string& error);

}  // namespace blend
