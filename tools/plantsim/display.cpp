/*
 * Checks a remote display line against its fixed 73-byte layout and splits it into trimmed fields,
 * then renders those fields, or what the layout demands, as one log sentence.
 */
#include "display.h"

namespace plantsim {
namespace {

constexpr char STX = 0x02;
constexpr std::size_t kWeight = 7;

std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::optional<DisplayLine> parseDisplayLine(std::string_view data) {
  // The size test comes first, so every substr below stays inside the data; the three blanks sit
  // at bytes 64 to 66, after STX and nine 7-character weights.
  if (data.size() != kDisplayLineSize || data[0] != STX || !data.ends_with("\r\n") ||
      data.substr(1 + 9 * kWeight, 3) != "   ")
    return std::nullopt;
  DisplayLine line;
  line.total = trimmed(data.substr(1, kWeight));
  for (std::size_t bin = 0; bin < 8; ++bin)
    line.bins[bin] = trimmed(data.substr(1 + (bin + 1) * kWeight, kWeight));
  line.batch = std::string(data.substr(1 + 9 * kWeight + 3, 4));
  return line;
}

std::string describeDisplayLine(std::string_view data) {
  const auto line = parseDisplayLine(data);
  if (!line)
    return std::to_string(data.size()) + " bytes, not a display line (STX, nine weights of " +
           std::to_string(kWeight) + " characters, three blanks, the batch number, CR LF: " +
           std::to_string(kDisplayLineSize) + " bytes)";
  std::string text = "total " + line->total + " | bins";
  for (const std::string& bin : line->bins) text += " " + bin;
  return text + " | batch " + line->batch;
}

}  // namespace plantsim
