#include "plant_bus.h"

#include "control/indicator_link.h"
#include "control/io_box.h"

namespace blend {
namespace {

// How often a waiting exchange looks at the ring. The line itself needs about a millisecond
// per byte at 9600 baud, so looking more often buys nothing.
constexpr double kPollInterval = 0.001;

// Drops the frames of other devices at the front of `bytes`. False while such a frame has not
// ended yet: what follows it is not known.
bool dropOthersFrames(const Settings& settings, int address, std::string& bytes) {
  while (bytes.size() >= 2 && bytes[0] == STX &&
         static_cast<unsigned char>(bytes[1]) != (address & 0xFF)) {
    std::size_t length = 0;
    if (static_cast<unsigned char>(bytes[1]) == ioBoxAddress(settings)) {
      if (bytes.size() >= 7) length = 7;  // its output bytes may be CR and LF
    } else if (const std::size_t end = bytes.find("\r\n", 2); end != std::string::npos) {
      length = end + 2;
    }
    if (length == 0) return false;
    bytes.erase(0, length);
  }
  return true;
}

}  // namespace

bool COPEN(PlantBus& bus) {
  const std::string& text = bus.context.settings.CCPORT;
  const char first = text.empty() ? '\0' : text[0];
  const std::string settings = "COM" + text.substr(0, 12);
  if (first >= '1' && first <= '9' && bus.port.open(first - '0', settings)) return true;
  bus.context.ui.message("ไม่สามารถเปิด COM.PORT ได้", "  ส่วนการอ่านค่าน้ำหนัก", MessageKind::Stop);
  return false;
}

std::string collectReply(PlantBus& bus, int address, double idleLimit,
                         const std::function<bool(std::string_view)>& complete) {
  Clock& clock = bus.context.clock;
  std::string reply;
  const double start = clock.monotonicSeconds();
  double since = start;
  for (;;) {
    std::string got = bus.port.read();
    if (!got.empty()) {
      reply += got;
      since = clock.monotonicSeconds();
      if (dropOthersFrames(bus.context.settings, address, reply) && complete(reply)) break;
    } else if (secondsSince(clock, since) >= idleLimit) {
      break;
    }
    if (secondsSince(clock, start) >= 2 * idleLimit) break;
    if (got.empty()) clock.sleep(kPollInterval);
  }
  bus.port.errorStatus();  // line errors are not reported; the reply check decides
  return reply;
}

}  // namespace blend
