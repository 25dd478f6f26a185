#pragma once
// The remote display: it shows the weights of the batch that just left the mixer. Its line
// (what follows the pass-through head) is 73 bytes: STX, the batch's total weight and then the
// weights of bins 1 to 8, each 7 characters right-aligned, three blanks, the 4-character batch
// number, CR, LF.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace plantsim {

constexpr std::size_t kDisplayLineSize = 73;

struct DisplayLine {
  std::string total;                // as shown, blanks trimmed ("400.75", or "*******")
  std::array<std::string, 8> bins;  // likewise
  std::string batch;
};

// The fields of a line in that layout; nothing for any other line.
std::optional<DisplayLine> parseDisplayLine(std::string_view data);

// For the log: "total 400.75 | bins 250.50 150.25 0.00 ... | batch 0001", or what is wrong
// with the line.
std::string describeDisplayLine(std::string_view data);

}  // namespace plantsim
