/*
 * Gives a list row its four colours by first sorting it into one of three states. The deletion
 * mark outranks STAT. A STAT beginning with 1 or 2 counts as mixed, and anything else, empty
 * included, counts as waiting. Each MIXCOLOR function builds the whole colour set and returns one
 * member of it.
 */
#include "row_colours.h"

namespace blend {
namespace {

// Red goes in the low byte and blue in the high one: rgb(0, 0, 200) is 200 * 65536 = 13107200.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r + 256 * g + 65536 * b;
}

enum class RowState { Deleted, Mixed, Waiting };

RowState stateOf(std::string_view stat, bool deleted) {
  if (deleted) return RowState::Deleted;
  // STAT is one character; only its first counts.
  if (!stat.empty() && (stat.front() == '1' || stat.front() == '2')) return RowState::Mixed;
  return RowState::Waiting;
}

struct RowColours {
  std::uint32_t text, back, cursorText, cursorBack;
};

RowColours coloursOf(std::string_view stat, bool deleted) {
  switch (stateOf(stat, deleted)) {
    case RowState::Deleted:
      return {rgb(255, 0, 0), rgb(200, 200, 200), rgb(255, 0, 0), rgb(0, 0, 0)};
    case RowState::Mixed:
      return {rgb(0, 0, 200), rgb(200, 200, 255), rgb(255, 255, 255), rgb(0, 0, 200)};
    case RowState::Waiting:
      break;
  }
  // Waiting rows are black on light grey, and white on green at the cursor.
  return {rgb(0, 0, 0), rgb(220, 220, 220), rgb(255, 255, 255), rgb(0, 200, 0)};
}

}  // namespace

std::uint32_t MIXCOLOR1(std::string_view stat, bool deleted) {
  return coloursOf(stat, deleted).text;
}
std::uint32_t MIXCOLOR2(std::string_view stat, bool deleted) {
  return coloursOf(stat, deleted).back;
}
std::uint32_t MIXCOLOR3(std::string_view stat, bool deleted) {
  return coloursOf(stat, deleted).cursorText;
}
std::uint32_t MIXCOLOR4(std::string_view stat, bool deleted) {
  return coloursOf(stat, deleted).cursorBack;
}

}  // namespace blend
