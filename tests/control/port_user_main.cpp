// port_user: opens port 1 and closes it, then opens it again and sends an indicator read
// request on it; `port_user hold` opens it and keeps it until it is killed. The tests run it as an ordinary user: root opens a port that another open left
// in exclusive mode regardless, so only an ordinary user sees a port that keeps that mode after
// its close. Prints its user id first, then what went wrong, if anything; exits 0 when both
// opens worked. (Only the second open writes: an open starts with empty queues, and on a
// pseudo-terminal that also drops what the far end has not read yet.)
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "control/serial_port.h"

int main(int argc, char** argv) {
  std::cout << "uid " << geteuid() << std::endl;
  // "hold": opens the port, says so and keeps it until it is killed, as a station that dies.
  if (argc > 1 && std::string(argv[1]) == "hold") {
    blend::SerialPort port;
    if (!port.open(1, "9600,N,8,1")) {
      std::cout << "open failed: " << std::strerror(errno) << std::endl;
      return 1;
    }
    std::cout << "open" << std::endl;
    for (;;) pause();
  }
  for (int round = 1; round <= 2; ++round) {
    blend::SerialPort port;
    if (!port.open(1, "9600,N,8,1")) {
      std::cout << "open " << round << " of " << blend::serialDeviceName(1)
                << " failed: " << std::strerror(errno) << std::endl;
      return 1;
    }
    if (round == 2) port.write(std::string{0x02, 0x01, 'R', '!', '\r', '\n'});
    port.close();
  }
  return 0;
}
