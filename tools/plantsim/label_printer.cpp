/*
 * Interprets the label printer's command lines as they arrive from the bus and builds up one Label
 * in image_. receive cuts the byte stream at CR or LF, command splits each line into an
 * upper-cased name and parameters read by readParams, and the per-parameter readers check ranges
 * before anything is stored. image_ persists across lines: SIZE and the item commands change it,
 * CLS empties its items, and PRINT hands it to printed without clearing it. Lines that do not read
 * are logged through note and leave the label as it was.
 */
#include "label_printer.h"

#include <charconv>
#include <optional>

#include "bus.h"

namespace plantsim {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

struct Param {
  std::string text;
  bool quoted = false;
};

// The parameters of a command: words and numbers up to the next comma, texts in quotes (which
// may hold commas). Nothing when a text is not closed or something stands after it.
std::optional<std::vector<Param>> readParams(std::string_view s) {
  std::vector<Param> out;
  s = trimmed(s);
  // A command without parameters gets an empty list, not one empty parameter.
  if (s.empty()) return out;
  for (;;) {
    s = trimmed(s);
    Param p;
    if (!s.empty() && s.front() == '"') {
      s.remove_prefix(1);
      bool closed = false;
      while (!s.empty()) {
        // The four-byte sequence \["] stands for a quote inside a text.
        if (s.starts_with("\\[\"]")) {
          p.text += '"';
          s.remove_prefix(4);
        } else if (s.front() == '"') {
          s.remove_prefix(1);
          closed = true;
          break;
        } else {
          p.text += s.front();
          s.remove_prefix(1);
        }
      }
      if (!closed) return std::nullopt;
      p.quoted = true;
      s = trimmed(s);
    } else {
      const std::size_t comma = s.find(',');
      // Blanks are trimmed and the text may be empty: "1,,2" reads as "1", "" and "2", and a
      // trailing comma adds an empty last parameter.
      p.text = std::string(trimmed(s.substr(0, comma)));
      s.remove_prefix(comma == std::string_view::npos ? s.size() : comma);
    }
    out.push_back(std::move(p));
    if (s.empty()) return out;
    // After a quoted text only a comma may follow, so "A"B fails the whole line.
    if (s.front() != ',') return std::nullopt;
    s.remove_prefix(1);
  }
}

std::optional<int> whole(const Param& p, int low, int high) {
  if (p.quoted) return std::nullopt;
  int value = 0;
  const char* end = p.text.data() + p.text.size();
  const auto [at, ec] = std::from_chars(p.text.data(), end, value);
  // The whole text must be digits of a number in range: "12x", "" or a quoted "12" are refused.
  if (ec != std::errc() || at != end || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<int> rotation(const Param& p) {
  const auto r = whole(p, 0, 270);
  // Only 0, 90, 180 and 270 pass.
  if (!r || *r % 90 != 0) return std::nullopt;
  return r;
}

// "60 mm" or "2.5" (inches) as dots.
std::optional<int> length(const Param& p) {
  double value = 0;
  const char* begin = p.text.data();
  const char* end = begin + p.text.size();
  const auto [at, ec] = std::from_chars(begin, end, value);
  if (p.quoted || ec != std::errc() || value <= 0 || value > 1000) return std::nullopt;
  const std::string unit = upper(trimmed(std::string_view(at, static_cast<std::size_t>(end - at))));
  if (unit == "MM") return static_cast<int>(value * kDotsPerMm + 0.5);
  // A bare number is inches, so "2.5" means 63.5 mm; any other unit, such as "2.5 in", is refused.
  if (unit.empty()) return static_cast<int>(value * 25.4 * kDotsPerMm + 0.5);
  return std::nullopt;
}

}  // namespace

FontCell residentFont(std::string_view name) {
  static const struct {
    const char* name;
    FontCell cell;
  } fonts[] = {{"1", {8, 12}},  {"2", {12, 20}}, {"3", {16, 24}}, {"4", {24, 32}},
               {"5", {32, 48}}, {"6", {14, 19}}, {"7", {21, 27}}, {"8", {14, 25}}};
  for (const auto& f : fonts)
    if (name == f.name) return f.cell;
  return {};
}

void LabelPrinter::say(const std::string& text) {
  if (note) note("label printer: " + text);
}

void LabelPrinter::receive(std::string_view bytes) {
  pending_ += bytes;
  std::size_t start = 0;
  // CR LF leaves an empty line between the two marks, which the empty check skips; an unfinished
  // tail stays in pending_: CLS, CR, LF, PRI runs CLS and keeps PRI for the next bytes.
  for (std::size_t end; (end = pending_.find_first_of("\r\n", start)) != std::string::npos;
       start = end + 1) {
    const std::string_view line = trimmed(std::string_view(pending_).substr(start, end - start));
    if (!line.empty()) command(line);
  }
  pending_.erase(0, start);
}

void LabelPrinter::command(std::string_view line) {
  const std::size_t blank = line.find_first_of(" \t");
  // With no blank the whole line is the name and the parameter list is empty.
  const std::string name = upper(line.substr(0, blank));
  const auto params =
      readParams(blank == std::string_view::npos ? std::string_view() : line.substr(blank));
  const auto refuse = [&](const char* why) {
    say(std::string(why) + ", ignored: \"" + printable(line) + "\"");
  };
  if (!params) return refuse("parameters that do not read");
  const std::vector<Param>& p = *params;

  if (name == "SIZE") {
    const auto w = p.size() == 2 ? length(p[0]) : std::nullopt;
    const auto h = p.size() == 2 ? length(p[1]) : std::nullopt;
    if (!w || !h) return refuse("a size that does not read");
    image_.width = *w;
    image_.height = *h;
  } else if (name == "CLS") {
    image_.items.clear();
  } else if (name == "TEXT") {
    // Parameters: x, y, font, rotation, x and y multipliers, and the quoted content last, which is
    // taken from the back.
    if ((p.size() != 7 && p.size() != 8) || !p.back().quoted)
      return refuse("a text that does not read");
    LabelText t;
    const auto x = whole(p[0], 0, 10000), y = whole(p[1], 0, 10000), r = rotation(p[3]);
    const auto xm = whole(p[4], 1, 10), ym = whole(p[5], 1, 10);
    if (!x || !y || !r || !xm || !ym) return refuse("a text that does not read");
    if (residentFont(p[2].text).height == 0) return refuse("a font the printer does not have");
    image_.items.push_back(LabelText{*x, *y, p[2].text, *r, *xm, *ym, p.back().text});
  } else if (name == "QRCODE") {
    // x, y, error-correction letter, cell size, mode A or M, rotation, with the quoted data last.
    if (p.size() < 7 || p.size() > 9 || !p.back().quoted)
      return refuse("a QR code that does not read");
    const auto x = whole(p[0], 0, 10000), y = whole(p[1], 0, 10000), cell = whole(p[3], 1, 10);
    const auto r = rotation(p[5]);
    const std::string ecc = upper(p[2].text), mode = upper(p[4].text);
    if (!x || !y || !cell || !r || ecc.size() != 1 ||
        std::string_view("LMQH").find(ecc[0]) == std::string_view::npos ||
        (mode != "A" && mode != "M"))
      return refuse("a QR code that does not read");
    if (mode == "M") say("QR code in manual mode taken as automatic");
    image_.items.push_back(LabelQr{*x, *y, ecc[0], *cell, *r, p.back().text});
  } else if (name == "BAR") {
    const auto x = p.size() == 4 ? whole(p[0], 0, 10000) : std::nullopt;
    const auto y = p.size() == 4 ? whole(p[1], 0, 10000) : std::nullopt;
    const auto w = p.size() == 4 ? whole(p[2], 1, 10000) : std::nullopt;
    const auto h = p.size() == 4 ? whole(p[3], 1, 10000) : std::nullopt;
    if (!x || !y || !w || !h) return refuse("a bar that does not read");
    image_.items.push_back(LabelBar{*x, *y, *w, *h});
  } else if (name == "PRINT") {
    const auto m = !p.empty() && p.size() <= 2 ? whole(p[0], 1, 999) : std::nullopt;
    const auto n = p.size() == 2 ? whole(p[1], 1, 999) : std::optional<int>(1);
    if (!m || !n) return refuse("a count that does not read");
    // PRINT 2,3 asks for 6 copies; image_ is kept, so the next label builds on this one unless CLS
    // comes first.
    image_.copies = *m * *n;
    if (printed) printed(image_);
  } else if (name == "GAP" || name == "DIRECTION" || name == "SPEED" || name == "DENSITY" ||
             name == "CODEPAGE" || name == "REFERENCE" || name == "OFFSET" || name == "SET") {
    // Settings of the mechanism, which the picture does not show.
  } else {
    refuse("a command the printer does not know");
  }
}

}  // namespace plantsim
