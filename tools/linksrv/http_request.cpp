/*
 * Parses the bytes received so far into a RequestHead in one pass. A scan looks for line-end and
 * control-byte errors and also finds the blank line, then the request line and each header are
 * checked. The first rule broken returns Refused with its status and reason. No blank line yet
 * returns Incomplete, so the caller can call again with more bytes. Only Content-Length and Host
 * are kept or counted; other headers are checked for form and then passed over.
 */
#include "http_request.h"

namespace linksrv {
namespace {

RequestHead refused(const char* status, const char* why) {
  RequestHead head;
  head.state = RequestHead::State::Refused;
  head.status = status;
  head.why = why;
  return head;
}

// These are the token characters of HTTP: letters, digits and these fifteen symbols.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray& text) {
  if (text.isEmpty()) return false;
  for (char c : text)
    if (!isTokenChar(c)) return false;
  return true;
}

QByteArray withoutBlanks(const QByteArray& text) {
  // Only spaces and tabs are trimmed, the blanks HTTP allows around a header value.
  qsizetype from = 0, to = text.size();
  while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
  return text.mid(from, to - from);
}

}  // namespace

RequestHead readRequestHead(const QByteArray& received, qint64 maxBody) {
  // Line ends and control bytes are judged as they arrive: a client that sends a bare LF is
  // answered now, not when some later byte would have completed a head it never sends.
  const qsizetype scan = std::min(received.size(), kMaxHead + 4);
  qsizetype headEnd = -1;
  for (qsizetype i = 0; i < scan; ++i) {
    const unsigned char c = static_cast<unsigned char>(received[i]);
    if (c == '\n' && (i == 0 || received[i - 1] != '\r'))
      return refused("400 Bad Request", "a line ends in LF without CR");
    // A CR that is the last byte received is not judged yet, since its LF may still come.
    if (c == '\r' && i + 1 < received.size() && received[i + 1] != '\n')
      return refused("400 Bad Request", "a CR not followed by LF");
    if (c < 0x20 && c != '\r' && c != '\n' && c != '\t')
      return refused("400 Bad Request", "a control character in the head");
    if (c == 0x7f) return refused("400 Bad Request", "a control character in the head");
    // An LF with an LF two bytes back, and by the checks above a CR before each, is the blank
    // line. For "GET / HTTP/1.1\r\n\r\n" the final LF is at 17, headEnd is 14 and bodyStart is 18.
    if (c == '\n' && i >= 3 && received[i - 2] == '\n') {
      headEnd = i - 3;
      break;
    }
  }
  if (headEnd < 0) {
    if (received.size() > kMaxHead)
      return refused("431 Request Header Fields Too Large", "the head is too long");
    // There is no blank line yet and the head is within the limit, so the state stays Incomplete.
    return {};
  }

  const QList<QByteArray> lines = received.left(headEnd).split('\n');
  // Every line but the last ends in CR here (bare LF was refused above); take it off.
  QList<QByteArray> clean;
  for (qsizetype i = 0; i < lines.size(); ++i)
    clean << (lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i]);

  RequestHead head;
  const QList<QByteArray> parts = clean.value(0).split(' ');
  // The request line is split on single spaces, so a doubled space gives four parts and is
  // refused.
  if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() || parts[2].isEmpty())
    return refused("400 Bad Request", "not a request line");
  head.method = parts[0];
  head.target = parts[1];
  head.version = parts[2];
  if (!head.target.startsWith('/')) return refused("400 Bad Request", "not a path");
  for (char c : head.target)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      return refused("400 Bad Request", "a path with blanks or bytes outside ASCII");
  // "HTTP/2.0" has the shape of an HTTP version and gets 505; "HTTP/2" or "FOO" gets 400.
  if (head.version != "HTTP/1.1" && head.version != "HTTP/1.0") {
    const bool looksLikeHttp =
        head.version.size() == 8 && head.version.startsWith("HTTP/") && head.version[6] == '.';
    return looksLikeHttp ? refused("505 HTTP Version Not Supported", "not HTTP/1.x")
                         : refused("400 Bad Request", "not an HTTP version");
  }

  bool haveLength = false;
  int hosts = 0;
  for (qsizetype i = 1; i < clean.size(); ++i) {
    const QByteArray& line = clean[i];
    if (line.startsWith(' ') || line.startsWith('\t'))
      return refused("400 Bad Request", "a folded header line");
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || !isToken(line.left(colon)))
      return refused("400 Bad Request", "a header line without a name and colon");
    const QByteArray name = line.left(colon).toLower();
    const QByteArray value = withoutBlanks(line.mid(colon + 1));
    if (name == "content-length") {
      // At most 18 digits keeps toLongLong inside qint64, whose largest value has 19 digits.
      bool digits = !value.isEmpty() && value.size() <= 18;
      for (char c : value) digits = digits && c >= '0' && c <= '9';
      if (!digits) return refused("400 Bad Request", "Content-Length is not a number");
      const qint64 length = value.toLongLong();
      // A repeated Content-Length is accepted only when its value is equal.
      if (haveLength && length != head.contentLength)
        return refused("400 Bad Request", "two Content-Length headers disagree");
      haveLength = true;
      head.contentLength = length;
    } else if (name == "transfer-encoding") {
      // Any Transfer-Encoding is refused, whatever its value.
      return refused("501 Not Implemented", "a body in a transfer coding");
    } else if (name == "host") {
      ++hosts;
    }
  }
  if (hosts > 1) return refused("400 Bad Request", "two Host headers");
  if (hosts == 0 && head.version == "HTTP/1.1") return refused("400 Bad Request", "no Host");
  if (!haveLength && head.method == "POST")
    return refused("411 Length Required", "a POST without Content-Length");
  // A request without Content-Length keeps a length of 0, which passes here.
  if (head.contentLength > maxBody) return refused("413 Content Too Large", "the body is too big");
  head.state = RequestHead::State::Complete;
  // The body starts after the four bytes CR LF CR LF that end the head.
  head.bodyStart = headEnd + 4;
  return head;
}

}  // namespace linksrv
