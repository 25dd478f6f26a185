/*
 * Sorts a command's words into operands and per-option value lists in a single pass, then checks
 * the operand count; value() reads back the last value recorded for an option.
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>

namespace blend {

// A repeated option keeps every value, so "--out a --out b" yields "b"; a flag yields its empty
// value, not `otherwise`.
std::string CommandArgs::value(const std::string& option, const std::string& otherwise) const {
  const auto it = options.find(option);
  return it == options.end() || it->second.empty() ? otherwise : it->second.back();
}

bool parseCommandArgs(const Command& command, const std::vector<std::string>& words,
                      CommandArgs& out, std::string& error) {
  const auto known = [](const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // "-5", "-.5" and a lone "-" count as operands, and so does every word after "--", even
    // another "--".
    const bool looksLikeOption = !optionsEnded && word.size() > 1 && word[0] == '-' &&
                                 !std::isdigit(static_cast<unsigned char>(word[1])) && word[1] != '.';
    if (!looksLikeOption) {
      out.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
    } else if (known(command.flags, word)) {
      out.options[word].push_back("");
    } else if (known(command.valueOptions, word)) {
      if (i + 1 >= words.size()) {
        error = word + " needs a value";
        return false;
      }
      // The next word is taken as the value even if it begins with "-".
      out.options[word].push_back(words[++i]);
    } else {
      error = "unknown option " + word;
      return false;
    }
  }
  // Checked only after every word is read, so an option error is reported before a count error.
  if (out.operands.size() < command.minOperands || out.operands.size() > command.maxOperands) {
    error = out.operands.size() < command.minOperands ? "missing operand" : "too many operands";
    return false;
  }
  return true;
}

}  // namespace blend
