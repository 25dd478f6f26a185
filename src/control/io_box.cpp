/*
 * Builds the I/O box frame from the POUTPUT image, reads the input image out of the reply, and
 * IOCONTROL runs one exchange on the plant bus. The output change is made in POUTPUT before
 * sending, and PINPUT only changes on a valid reply.
 */
#include "io_box.h"

#include "control/indicator_link.h"
#include "data/number_text.h"
#include "data/value_helpers.h"

namespace blend {

int ioBoxAddress(const Settings& settings) {
  // Masked to one byte because the address travels as a single raw byte of the frame.
  return static_cast<int>(VAL(settings.CIPORT)) & 0xFF;
}

std::string ioRequest(int address, std::string_view outputImage) {
  std::string image(outputImage.substr(0, 16));
  // A short image is padded on the left, so "101" becomes outputs 1 and 3 on and all others off.
  if (image.size() < 16) image.insert(0, 16 - image.size(), '0');
  return {STX,
          static_cast<char>(address),
          'W',
          static_cast<char>(BIN2DEC(image.substr(8, 8))),  // outputs 8 .. 1
          static_cast<char>(BIN2DEC(image.substr(0, 8))),  // outputs 16 .. 9
          ETX};
}

std::optional<std::string> ioReplyInputs(std::string_view reply, int address) {
  if (reply.size() < 7 || reply[0] != STX || static_cast<unsigned char>(reply[1]) != address ||
      reply[2] != 'W' || reply[6] != ETX)
    return std::nullopt;
  // The sixth byte is the input image; unsigned so that input 8 (the top bit) gives a value from
  // 128 up, not a negative one.
  return DEC2BIN(static_cast<unsigned char>(reply[5]));
}

bool IOCONTROL(PlantBus& bus, std::string_view mode, int output, int value, bool show) {
  // POUTPUT is made 16 characters before any index into it.
  bus.POUTPUT.resize(16, '0');
  if (mode == "W") {
    // Output 1 is the last character, index 15; output 16 is the first, index 0.
    if (output >= 1 && output <= 16) bus.POUTPUT[16 - output] = value != 0 ? '1' : '0';
  } else if (mode == "C") {
    bus.POUTPUT.assign(16, '0');
  }

  const int address = ioBoxAddress(bus.context.settings);
  const std::string request = ioRequest(address, bus.POUTPUT);
  // A frame the line did not take gets no reply: the box is lost, as a silent one is.
  const bool sent = bus.port.write(request) == request.size();
  bus.port.errorStatus();
  const std::string reply =
      sent ? collectReply(bus, address, kIoBoxIdleLimit,
                          [](std::string_view r) { return r.size() >= 7; })
           : std::string();

  const auto inputs = ioReplyInputs(reply, address);
  if (inputs) bus.PINPUT = *inputs;
  if (show) {
    bus.CLINK.resize(9, '-');
    // Character 0 of CLINK is the box's; the hoppers use 1 to 8.
    bus.CLINK[0] = inputs ? '-' : '0';
    if (bus.showLink) bus.showLink();
  }
  return inputs.has_value();
}

}  // namespace blend
