#include "dbf_field.h"

#include <cmath>
#include <cstring>

#include "data/number_text.h"

namespace blend {
namespace {

// A stored number as the format writes it (blanks, an optional sign, digits, an optional point
// and digits) with at most 15 digits: the digits as a whole number divided by the power of ten
// of its decimals. Both are exact doubles and the division rounds correctly, so the value is
// the one the general parser gives, without its work. Anything else goes to the general parser.
bool plainNumber(std::string_view text, double& value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<unsigned>(c - '0');
      ++count;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Past the number only blanks: a stored number; anything else, and no digits at all, is the
  // general parser's to judge.
  for (; i < text.size(); ++i)
    if (text[i] != ' ') return false;
  if (count == 0 || count > 15) return false;
  value = static_cast<double>(digits) / kPowers[decimals];
  if (negative) value = -value;
  return true;
}

}  // namespace

Value decodeField(const Field& field, std::string_view bytes) {
  switch (field.type) {
    case 'N':
    case 'F': {
      double value = 0;
      if (!plainNumber(bytes, value)) value = parseLeadingNumber(bytes).value;
      return Value(Number{value, field.decimals, field.width});
    }
    case 'D':
      return Value(STOD(bytes));
    case 'L': {
      const char c = bytes.empty() ? ' ' : bytes[0];
      return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    default:
      return Value(std::string(bytes));
  }
}

Encoded encodeField(const Field& field, const Value& value, char* out) {
  const auto width = static_cast<std::size_t>(field.width);
  switch (field.type) {
    case 'N':
    case 'F': {
      if (!value.isNumber()) return Encoded::WrongType;
      const double n = value.number();
      if (!std::isfinite(n)) return Encoded::TooWide;
      const std::string text = formatFixed(n, field.width, field.decimals);
      if (text.find('*') != std::string::npos) return Encoded::TooWide;
      std::memcpy(out, text.data(), width);
      return Encoded::Ok;
    }
    case 'D': {
      if (!value.isDate()) return Encoded::WrongType;
      const std::string text = DTOS(value.date());
      std::memset(out, ' ', width);
      std::memcpy(out, text.data(), std::min(width, text.size()));
      return Encoded::Ok;
    }
    case 'L':
      if (!value.isLogical()) return Encoded::WrongType;
      out[0] = value.logical() ? 'T' : 'F';
      return Encoded::Ok;
    default: {
      if (!value.isText()) return Encoded::WrongType;
      const std::string& text = value.text();
      const std::size_t n = std::min(width, text.size());
      std::memcpy(out, text.data(), n);
      std::memset(out + n, ' ', width - n);
      return Encoded::Ok;
    }
  }
}

}  // namespace blend
