#pragma once
// The head of one HTTP/1.1 request, read strictly: whatever a careful server would not guess at
// (bare LF or CR line ends, a Content-Length that is not a plain number or two that disagree, a
// header line without its colon, folded lines, a chunked body) is refused as soon as the bytes
// that show it have arrived, so that no client holds a connection by sending something the
// server can only wait on. Plain code over bytes: the server feeds it what has arrived so far.

#include <QByteArray>
#include <QList>

namespace linksrv {

struct RequestHead {
  enum class State { Incomplete, Complete, Refused };
  State state = State::Incomplete;
  // Refused: the status line's code and text ("400 Bad Request") and why, for the log.
  QByteArray status, why;
  // Complete: the request line's parts, the body's length and where the body starts.
  QByteArray method, target, version;
  qint64 contentLength = 0;
  qsizetype bodyStart = 0;
};

// The most a head may take; a longer one is refused with 431.
inline constexpr qsizetype kMaxHead = 16 * 1024;

// Reads the head at the start of `received` (everything read from the connection so far).
// `maxBody` bounds Content-Length (413 above it).
RequestHead readRequestHead(const QByteArray& received, qint64 maxBody);

}  // namespace linksrv
