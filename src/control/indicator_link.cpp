/*
 * Turns hopper numbers, cut-off weights and commands into indicator request frames, checks their
 * replies, and HP_COMM runs one exchange on the plant bus port. A valid reply becomes a weight in
 * CMACTUAL; with show, the outcome is also marked in CLINK, whose character 0 belongs to the I/O
 * box and characters 1 to 8 to the hoppers.
 */
#include "indicator_link.h"

#include <cmath>

#include "data/number_text.h"
#include "data/value_helpers.h"

namespace blend {

int indicatorAddress(const Settings& settings, int hopper) {
  // With CMPORT "1203", hopper 2 is address 2, hopper 3 has '0' and so no indicator, and hopper 5
  // lies past the text and has none either.
  if (hopper < 1 || hopper > static_cast<int>(settings.CMPORT.size())) return 0;
  const char c = settings.CMPORT[hopper - 1];
  return c >= '1' && c <= '9' ? c - '0' : 0;
}

double countsPerKilogram(const Settings& settings) {
  return VAL(settings.CDFIX);
}

std::string setPointField(double kilograms, double countsPerKg) {
  // With 100 counts per kilogram, 12.345 kg gives 1234.5 counts, rounded to 1235 and sent as
  // "01235".
  double counts = roundHalfAway(kilograms * countsPerKg, 0);
  // Written as !(counts > 0) because any comparison with NaN is false, so NaN also lands on 0.
  if (!(counts > 0)) counts = 0;  // negatives, and nonsense such as NaN
  return ZERO(counts, 5);
}

std::string indicatorRequest(int address, int command, const std::array<double, 4>& fields,
                             double countsPerKg, std::string_view model) {
  std::string frame{STX, static_cast<char>(address)};
  switch (command) {
    case 0:
      frame += "R!";
      break;
    case 1: {
      frame += 'G';
      for (double f : fields) frame += setPointField(f, countsPerKg);
      unsigned sum = 0;
      // Each byte is taken as unsigned so bytes of 0x80 and above add their full value; the sum
      // runs over STX, the address, 'G' and the twenty digits.
      for (char c : frame) sum += static_cast<unsigned char>(c);
      frame += static_cast<char>(sum % 256);
      break;
    }
    case 5:
      frame += 'F';
      frame += static_cast<char>(0xFE);
      break;
    case 6:
      frame += 'O';
      frame += model.starts_with("HP04") ? "10000000" : "00001000";
      break;
    case 7:
      frame += 'Z';
      break;
    default:
      return {};
  }
  frame += CR;
  frame += LF;
  return frame;
}

bool indicatorReplyEnded(std::string_view bytes) {
  return bytes.ends_with("\r\n");
}

std::optional<double> indicatorReplyCounts(std::string_view reply, int address) {
  // The 26-byte minimum also guarantees that bytes 2 to 9 exist for the substr below.
  if (reply.size() < 26 || reply[0] != STX || static_cast<unsigned char>(reply[1]) != address ||
      !indicatorReplyEnded(reply))
    return std::nullopt;
  return VAL(reply.substr(2, 8));
}

bool HP_COMM(PlantBus& bus, int n, int command, double f1, double f2, double f3, double f4,
             bool show) {
  const Settings& settings = bus.context.settings;
  const int address = indicatorAddress(settings, n);
  // Address 0 covers hoppers below 1 and beyond CMPORT; n above 8 is refused too, since CMACTUAL
  // and CLINK hold eight hoppers.
  if (address == 0 || n > 8) return false;
  const double perKg = countsPerKilogram(settings);
  const std::string request =
      indicatorRequest(address, command, {f1, f2, f3, f4}, perKg, settings.CINDIC);
  if (request.empty()) return false;

  // A frame the line did not take gets no reply: the device is lost, as a silent one is.
  const bool sent = bus.port.write(request) == request.size();
  bus.port.errorStatus();
  const std::string reply =
      sent ? collectReply(bus, address, kIndicatorIdleLimit, indicatorReplyEnded) : std::string();

  const auto counts = indicatorReplyCounts(reply, address);
  if (counts) {
    // A divisor of 0 is a division by zero, which the station answers with 0.
    bus.CMACTUAL[n - 1] = perKg == 0 ? 0 : *counts / perKg;
    if (show) {
      // Padding to 9 characters with '-' makes index n (1 to 8) exist even when CLINK started
      // shorter.
      bus.CLINK.resize(9, '-');
      bus.CLINK[n] = '-';
      if (bus.showWeight) bus.showWeight(n);
      if (bus.showLink) bus.showLink();
    }
    return true;
  }
  if (show) {
    bus.CLINK.resize(9, '-');
    // A failed hopper shows its own digit, so hopper 3 puts '3' at index 3.
    bus.CLINK[n] = static_cast<char>('0' + n);
    if (bus.showLink) bus.showLink();
  }
  return false;
}

}  // namespace blend
