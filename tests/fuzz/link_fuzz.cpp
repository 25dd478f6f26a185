// Whatever a server (or something posing as one) sends back: the response arrives in reads of
// any size, the reply is taken between the markers, read as an acknowledgement and as a page of
// formula items. Nothing may crash, read out of bounds or keep more than the response limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/formula_download.h"
#include "link/link_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the size of each read; the rest is the response.
  const std::size_t step = data[0] % 64 + 1;
  const std::string_view response(reinterpret_cast<const char*>(data + 1), size - 1);
  blend::ResponseCollector collector;
  for (std::size_t at = 0; at < response.size() && !collector.done(); at += step)
    collector.add(response.substr(at, step));
  if (collector.received().size() > blend::kMaxResponse) __builtin_trap();
  const std::string reply = collector.reply();
  if (reply != blend::replyValue(collector.received())) __builtin_trap();
  (void)blend::acknowledgementOf(reply);
  for (std::string_view item : blend::pageItems(reply)) {
    const blend::FormulaItem f = blend::readFormulaItem(item);
    if (f.code.size() > item.size()) __builtin_trap();
  }
  return 0;
}
