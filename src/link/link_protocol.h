#pragma once
// The bytes of one exchange with the central server: the request the station writes, and the
// reply it takes from whatever comes back. Plain C++, so the fuzz target and the server's tests
// use the same code the station runs.

#include <cstddef>
#include <string>
#include <string_view>

namespace blend {

inline constexpr std::string_view kLinkPath = "/main/link8.php";
inline constexpr std::string_view kReplyStart = "[START]";
inline constexpr std::string_view kReplyStop = "[STOP]";

// The most a station keeps of one response. A server that goes on sending (or sends garbage
// without end) is cut off here instead of filling the station's memory; the biggest page of
// formulas a server sends is far below it.
inline constexpr std::size_t kMaxResponse = 4u << 20;

// The whole request: the request line (with its two slashes: the path is written after a "/"),
// the headers in their fixed order, an empty line, the body and a CR LF that Content-Length
// does not count. Servers in the field read exactly this.
std::string linkRequest(std::string_view host, std::string_view body);

// The text after the first "[START]" up to the first "[STOP]"; empty when either is missing or
// the stop comes first.
std::string replyValue(std::string_view received);

// What arrives, read by read: kept up to kMaxResponse, and done once "[STOP]" is in it or the
// limit is reached. Looks for the marker only where new bytes could complete it, so a response
// trickling in a byte at a time costs no rescans.
class ResponseCollector {
 public:
  // Appends what was read; answers done().
  bool add(std::string_view bytes);
  bool done() const { return stopSeen_ || full(); }
  bool full() const { return received_.size() >= kMaxResponse; }
  const std::string& received() const { return received_; }
  std::string reply() const { return replyValue(received_); }

 private:
  std::string received_;
  bool stopSeen_ = false;
};

// The server's answer to an uploaded record.
enum class Acknowledgement { None, Append, Refresh, Cancel };
// A reply that begins with one of the three words counts as that word (APPENDED is APPEND).
Acknowledgement acknowledgementOf(std::string_view reply);

}  // namespace blend
