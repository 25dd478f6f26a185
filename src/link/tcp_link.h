#pragma once
// SENDTCP over a real TCP connection (Qt's socket), waiting for the reply while the window
// stays serviced.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "data/settings.h"
#include "link_transport.h"

namespace blend {

// A dotted-decimal IPv4 address ("192.168.1.20") as a number; nothing for anything else (a host
// name is never resolved: the station talks to the address it was given).
std::optional<std::uint32_t> dottedAddress(std::string_view text);

class TcpLink : public LinkTransport {
 public:
  // The server at CIP, port 80, with CHOST in the Host header.
  explicit TcpLink(const Settings& settings);
  TcpLink(std::string address, std::string host, std::uint16_t port = 80);

  // Reads are given this long from the moment of connecting; 5 s for the station.
  void setWait(std::chrono::milliseconds wait) { wait_ = wait; }

  std::string SENDTCP(std::string_view body) override;

 private:
  std::string address_, host_;
  std::uint16_t port_ = 80;
  std::chrono::milliseconds wait_{5000};
};

}  // namespace blend
