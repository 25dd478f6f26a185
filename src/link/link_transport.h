#pragma once
// How the link reaches the server: one attempt (`SENDTCP`) behind an interface, so the run's
// logic is the same over the station's TCP socket and over whatever a test puts in its place.

#include <string>
#include <string_view>

namespace blend {

class LinkTransport {
 public:
  virtual ~LinkTransport() = default;
  // One connection, one request with `body`, one reply value (empty when none came).
  virtual std::string SENDTCP(std::string_view body) = 0;
};

// Up to three attempts; the first non-empty reply, or empty after three empty ones.
std::string TCPIP(LinkTransport& transport, std::string_view body);

}  // namespace blend
