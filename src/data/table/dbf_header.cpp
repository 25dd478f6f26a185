/*
 * Reads, checks, describes and writes the header of a dBase III table. layoutFields lays out a new
 * table from its creator's field list. parseDbfHeader refuses any file header it would misread,
 * and fieldDescriptorProblems walks the same descriptors without stopping, listing every problem
 * for a report. validShape holds the width rules and finishLayout assigns offsets and lengths for
 * both creation and reading, so a parsed record length is checked against the one its own fields
 * give. Multi-byte numbers are little-endian throughout.
 */
#include "dbf_header.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "data/text_util.h"

namespace blend {
namespace {

// Low byte first: bytes 0x41 0x01 give 0x0141, which is 321.
std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// Builds from the highest byte down, so the bytes 01 02 00 00 give 0x0201, which is 513.
std::uint32_t u32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Only the low 16 bits are written; callers pass lengths that finishLayout has already limited to
// 65535.
void put16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

void put32(char* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// The 10-byte limit matters because serializeDbfHeader copies at most 10 name bytes into the
// 11-byte name area, which leaves its last byte zero.
bool validName(std::string_view name) {
  if (name.empty() || name.size() > 10) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  return true;
}

// Width and decimals rules shared by creation and reading; creation is stricter on numbers.
bool validShape(const FieldDef& f, bool creating, std::string& why) {
  const std::string what = "field " + f.name + ": ";
  switch (f.type) {
    case 'C':
      if (f.width < 1 || f.width > 254 || f.decimals != 0) {
        why = what + "a character field is 1 to 254 bytes wide without decimals";
        return false;
      }
      return true;
    case 'N':
    case 'F': {
      // Creation refuses 'F', and 'L' further down, by breaking out to the not-supported message,
      // while reading accepts both. Created numbers stay within 20 wide, but a foreign table's may
      // be up to 254.
      if (creating && f.type == 'F') break;
      const int maxWidth = creating ? 20 : 254;
      // The decimals must leave room for the point and one digit. Width 8 allows up to 6 decimals,
      // so N 8.2 holds 12345.67, while N 3.2 is refused because 2 exceeds 3 - 2.
      const bool decimalsFit =
          f.decimals == 0 || (f.decimals > 0 && f.decimals <= f.width - 2);
      if (f.width < 1 || f.width > maxWidth || !decimalsFit) {
        why = what + "a numeric field is 1 to " + std::to_string(maxWidth) +
              " wide with room for its decimals";
        return false;
      }
      return true;
    }
    case 'D':
      if (f.width != 8 || f.decimals != 0) {
        why = what + "a date field is 8 wide";
        return false;
      }
      return true;
    case 'L':
      if (creating) break;
      if (f.width != 1) {
        why = what + "a logical field is 1 wide";
        return false;
      }
      return true;
  }
  why = what + "type " + std::string(1, f.type) + " is not supported";
  return false;
}

// Offsets start at 1 because byte 0 of a record is the deletion mark. For fields N 5 and C 10 the
// offsets are 1 and 6 and the record length is 16, and the header length is 32 + 2 x 32 + 1 = 97.
// header is written only when both limits hold.
bool finishLayout(std::vector<Field>& fields, DbfHeader& header, std::string& why) {
  int offset = 1;
  for (Field& f : fields) {
    f.offset = offset;
    offset += f.width;
  }
  if (offset > 65535) {
    why = "records would be longer than 65535 bytes";
    return false;
  }
  const std::size_t headerLength = DbfHeader::kFixedSize + DbfHeader::kDescriptorSize * fields.size() + 1;
  if (headerLength > 65535) {
    why = "too many fields";
    return false;
  }
  header.recordLength = static_cast<std::uint16_t>(offset);
  header.headerLength = static_cast<std::uint16_t>(headerLength);
  header.fields = std::move(fields);
  return true;
}

}  // namespace

bool layoutFields(const std::vector<FieldDef>& defs, DbfHeader& header, std::string& why) {
  if (defs.empty()) {
    why = "a table needs at least one field";
    return false;
  }
  std::vector<Field> fields;
  for (const FieldDef& d : defs) {
    if (!validName(d.name)) {
      why = "field name \"" + d.name + "\" is not 1 to 10 letters, digits or _ after a letter";
      return false;
    }
    Field f;
    static_cast<FieldDef&>(f) = d;
    // Names are made upper case before the duplicate check, so "qty" and "QTY" collide.
    for (char& c : f.name) c = upperAscii(c);
    for (const Field& other : fields)
      if (other.name == f.name) {
        why = "field " + f.name + " appears twice";
        return false;
      }
    if (!validShape(f, true, why)) return false;
    fields.push_back(std::move(f));
  }
  return finishLayout(fields, header, why);
}

// Lets a caller that has read only the first 32 bytes learn how many to read in all. Fewer than 32
// bytes give 0.
std::uint16_t statedHeaderLength(std::string_view fixedPart) {
  return fixedPart.size() < DbfHeader::kFixedSize ? 0 : u16(fixedPart, 8);
}

bool parseDbfHeader(std::string_view b, DbfHeader& header, std::string& why) {
  if (b.size() < DbfHeader::kFixedSize) {
    why = "the file is shorter than a table header";
    return false;
  }
  const auto version = static_cast<std::uint8_t>(b[0]);
  if (version == 0x83 || version == 0x8B) {
    why = "the table has memo fields, which this engine does not read";
    return false;
  }
  if (version != DbfHeader::kVersion) {
    why = "not a dBase III table (version byte " + std::to_string(version) + ")";
    return false;
  }
  const auto language = static_cast<std::uint8_t>(b[29]);
  if (language != 0 && language != 0x50 && language != DbfHeader::kLanguageThai) {
    why = "the table is marked for another code page (language driver " +
          std::to_string(language) + ")";
    return false;
  }
  const std::uint16_t headerLength = u16(b, 8);
  const std::uint16_t recordLength = u16(b, 10);
  if (headerLength > b.size()) {
    why = "the header is cut short";
    return false;
  }
  std::vector<Field> fields;
  std::size_t at = DbfHeader::kFixedSize;
  // Each pass must find the 0x0D terminator, or a whole descriptor followed by at least one more
  // byte, inside headerLength. With one field, a length of 65 puts the terminator at 64, while a
  // length of 64 is refused.
  for (;;) {
    if (at >= headerLength) {
      why = "the header length does not match its field descriptors";
      return false;
    }
    if (b[at] == '\x0D') break;
    if (at + DbfHeader::kDescriptorSize >= headerLength) {
      why = "the header length does not match its field descriptors";
      return false;
    }
    Field f;
    // The 11-byte name area is cut at its first zero byte. Within a descriptor the type is byte
    // 11, the width byte 16 and the decimals byte 17.
    const std::string_view rawName = b.substr(at, 11);
    f.name = std::string(rawName.substr(0, rawName.find('\0')));
    f.type = upperAscii(b[at + 11]);
    f.width = static_cast<unsigned char>(b[at + 16]);
    f.decimals = static_cast<unsigned char>(b[at + 17]);
    if (f.name.empty()) {
      why = "a field has no name";
      return false;
    }
    if (!validShape(f, false, why)) return false;
    fields.push_back(std::move(f));
    at += DbfHeader::kDescriptorSize;
  }
  if (fields.empty()) {
    why = "the table has no fields";
    return false;
  }
  DbfHeader parsed;
  // The layout is rebuilt from the fields just read, and its record length must equal the stated
  // one, so widths that do not add up are refused.
  if (!finishLayout(fields, parsed, why)) return false;
  if (parsed.recordLength != recordLength) {
    why = "the record length does not match the field widths";
    return false;
  }
  parsed.version = version;
  parsed.languageDriver = language;
  parsed.lastUpdate = Date::fromYmd(1900 + static_cast<unsigned char>(b[1]),
                                    static_cast<unsigned char>(b[2]),
                                    static_cast<unsigned char>(b[3]));
  parsed.count = u32(b, kCountOffset);
  parsed.headerLength = headerLength;  // a foreign writer may leave a byte after the 0x0D
  header = std::move(parsed);
  return true;
}

namespace {

std::string printableBytes(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '\\' && c != '"') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

}  // namespace

// Each descriptor is numbered from 1 and checked in turn for its name bytes, repeats ignoring
// case, its type and its shape. Only the first field to run past the record length is reported,
// which `past` tracks.
std::vector<std::string> fieldDescriptorProblems(std::string_view b) {
  if (b.size() < DbfHeader::kFixedSize) return {"the file is shorter than a table header"};
  std::vector<std::string> problems;
  const std::size_t headerLength = u16(b, 8);
  const std::size_t recordLength = u16(b, 10);
  // Limited to the bytes present, so a stated header length larger than a short file is not read
  // past its end.
  const std::size_t end = std::min(headerLength, b.size());
  std::vector<std::string> names;
  std::size_t at = DbfHeader::kFixedSize;
  int offset = 1;
  bool past = false, terminated = false;
  for (int n = 1; at < end; ++n, at += DbfHeader::kDescriptorSize) {
    if (b[at] == '\x0D') {
      terminated = true;
      break;
    }
    // A partial descriptor at the end stops the walk without a terminator, and the check after the
    // loop reports that.
    if (at + DbfHeader::kDescriptorSize > end) break;
    const std::string_view rawName = b.substr(at, 11);
    Field f;
    f.name = std::string(rawName.substr(0, rawName.find('\0')));
    f.type = b[at + 11];
    f.width = static_cast<unsigned char>(b[at + 16]);
    f.decimals = static_cast<unsigned char>(b[at + 17]);
    const std::string label = "field " + std::to_string(n) + " \"" + printableBytes(f.name) + "\"";
    if (f.name.empty()) problems.push_back("field " + std::to_string(n) + " has no name");
    const bool nameBytesOk = std::all_of(f.name.begin(), f.name.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (!nameBytesOk)
      problems.push_back(label + ": its name has bytes other than A-Z, 0-9 and _");
    for (std::size_t i = 0; i < names.size(); ++i)
      if (!f.name.empty() && equalsIgnoringCase(names[i], f.name))
        problems.push_back(label + " has the name of field " + std::to_string(i + 1));
    names.push_back(f.name);
    // The type is upper-cased only after the name checks; the unsupported-type line quotes the raw
    // byte from the file.
    f.type = upperAscii(f.type);
    if (std::string_view("CNDLF").find(f.type) == std::string_view::npos) {
      problems.push_back(label + ": type \"" + printableBytes(b.substr(at + 11, 1)) +
                         "\" is not one this engine reads (C, N, D, L, F)");
    } else if (std::string why; !validShape(f, false, why)) {
      // validShape's reason begins with "field NAME: ", and that prefix is cut because the label
      // already names the field.
      problems.push_back(label + ": " + why.substr(std::string("field " + f.name + ": ").size()));
    }
    offset += f.width;
    // With a record length of 16 and fields 5 and 12 wide, offset reaches 18, so the second field
    // is reported as ending at byte 17, past 16.
    if (offset > static_cast<int>(recordLength) && !past) {
      past = true;
      problems.push_back(label + " ends at byte " + std::to_string(offset - 1) +
                         ", past the record length " + std::to_string(recordLength));
    }
  }
  if (!terminated)
    problems.push_back("the field descriptors do not end where the header length (" +
                       std::to_string(headerLength) + ") says");
  // Undescribed bytes are reported only when no field ran past the end. An offset equal to the
  // record length means the fields fill it exactly.
  if (names.empty()) problems.push_back("the table has no fields");
  else if (!past && offset < static_cast<int>(recordLength))
    problems.push_back("the fields describe " + std::to_string(offset - 1) + " bytes of the " +
                       std::to_string(recordLength) + "-byte records");
  return problems;
}

// The buffer starts as headerLength zero bytes, so every byte not set here stays zero, including
// bytes 20-27 and each descriptor's unused bytes. The 0x0D goes right after the last descriptor,
// at 32 + 32 x fields.
std::string serializeDbfHeader(const DbfHeader& h) {
  std::string b(h.headerLength, '\0');
  b[0] = static_cast<char>(h.version);
  const auto stamp = headerStamp(h.lastUpdate, h.count);
  std::memcpy(&b[kStampOffset], stamp.data(), stamp.size());
  put16(b, 8, h.headerLength);
  put16(b, 10, h.recordLength);
  b[29] = static_cast<char>(h.languageDriver);
  std::size_t at = DbfHeader::kFixedSize;
  for (const Field& f : h.fields) {
    std::memcpy(&b[at], f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    b[at + 11] = f.type;
    b[at + 16] = static_cast<char>(f.width);
    b[at + 17] = static_cast<char>(f.decimals);
    at += DbfHeader::kDescriptorSize;
  }
  b[at] = '\x0D';
  return b;
}

Date headerDateToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The year is stored as year - 1900 clamped to 0..255, and an empty date leaves all three date
// bytes zero. The count goes at stamp byte 3, which is file byte 4, where parseDbfHeader reads it.
std::array<char, 7> headerStamp(Date lastUpdate, std::uint32_t count) {
  std::array<char, 7> s{};
  if (!lastUpdate.empty()) {
    s[0] = static_cast<char>(std::clamp(lastUpdate.year() - 1900, 0, 255));
    s[1] = static_cast<char>(lastUpdate.month());
    s[2] = static_cast<char>(lastUpdate.day());
  }
  put32(&s[3], count);
  return s;
}

}  // namespace blend
