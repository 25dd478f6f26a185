#pragma once
// A page built in one pass: fixed markup comes only from string literals in the source, every
// other text is escaped as it is appended. Nothing is substituted into a finished string, so an
// uploaded "%1" or "<script>" is only ever text.

#include <QString>

namespace linksrv {

class Html {
 public:
  // Markup written in the source.
  template <std::size_t N>
  Html& raw(const char (&markup)[N]) {
    out_ += QString::fromUtf8(markup, N - 1);
    return *this;
  }
  // Any other text, escaped for an element or a quoted attribute.
  Html& text(const QString& t) {
    out_.reserve(out_.size() + t.size());
    for (const QChar c : t) {
      switch (c.unicode()) {
        case '&':
          out_ += QLatin1String("&amp;");
          break;
        case '<':
          out_ += QLatin1String("&lt;");
          break;
        case '>':
          out_ += QLatin1String("&gt;");
          break;
        case '"':
          out_ += QLatin1String("&quot;");
          break;
        case '\'':
          out_ += QLatin1String("&#39;");
          break;
        default:
          out_ += c;
      }
    }
    return *this;
  }
  Html& number(long long n) {
    out_ += QString::number(n);
    return *this;
  }
  const QString& page() const { return out_; }

 private:
  QString out_;
};

}  // namespace linksrv
