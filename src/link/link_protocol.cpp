/*
 * Builds the HTTP POST for one exchange, takes the value between the reply markers, collects a
 * response up to its size limit, and sorts upload acknowledgements by their leading word.
 */
#include "link_protocol.h"

namespace blend {

std::string linkRequest(std::string_view host, std::string_view body) {
  std::string r;
  r.reserve(body.size() + host.size() + 200);
  r += "POST /";
  r += kLinkPath;
  r += " HTTP/1.1\r\n";
  r += "Accept: */*\r\n";
  r += "Content-Type: application/x-www-form-urlencoded\r\n";
  r += "Host: ";
  r += host;
  r += "\r\n";
  r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  r += "Connection: close\r\n";
  r += "Cache-Control: no-cache\r\n";
  r += "\r\n";
  r += body;
  r += "\r\n";
  return r;
}

std::string replyValue(std::string_view received) {
  const size_t start = received.find(kReplyStart);
  const size_t stop = received.find(kReplyStop);
  // Both searches start at the beginning of the text, so a "[STOP]" ahead of the first "[START]"
  // yields empty even when a later "[STOP]" follows.
  if (start == std::string_view::npos || stop == std::string_view::npos) return {};
  const size_t from = start + kReplyStart.size();
  if (stop < from) return {};
  return std::string(received.substr(from, stop - from));
}

bool ResponseCollector::add(std::string_view bytes) {
  if (full()) return true;
  const size_t room = kMaxResponse - received_.size();
  // Bytes past the limit are dropped, which leaves full() true.
  if (bytes.size() > room) bytes = bytes.substr(0, room);
  const size_t before = received_.size();
  received_.append(bytes);
  if (!stopSeen_) {
    // The search starts one byte less than the marker's length before the new bytes, so a marker
    // split across two reads is still found: with 100 bytes held before, it starts at 95.
    const size_t from = before >= kReplyStop.size() ? before - (kReplyStop.size() - 1) : 0;
    stopSeen_ = received_.find(kReplyStop, from) != std::string::npos;
  }
  return done();
}

Acknowledgement acknowledgementOf(std::string_view reply) {
  if (reply.starts_with("APPEND")) return Acknowledgement::Append;
  if (reply.starts_with("REFRESH")) return Acknowledgement::Refresh;
  if (reply.starts_with("CANCEL")) return Acknowledgement::Cancel;
  return Acknowledgement::None;
}

}  // namespace blend
