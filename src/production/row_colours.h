#pragma once
// The colours of an order line or a batch in the production screen's lists, from its mixing
// state (STAT) and its deletion mark, as values red + 256 * green + 65536 * blue. A marked row
// takes the deletion colours whatever its state; "1" (partly mixed) shows like "2" (mixed).

#include <cstdint>
#include <string_view>

namespace blend {

std::uint32_t MIXCOLOR1(std::string_view stat, bool deleted);  // text
std::uint32_t MIXCOLOR2(std::string_view stat, bool deleted);  // background
std::uint32_t MIXCOLOR3(std::string_view stat, bool deleted);  // text of the cursor row
std::uint32_t MIXCOLOR4(std::string_view stat, bool deleted);  // background of the cursor row

}  // namespace blend
