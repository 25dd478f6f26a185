/*
 * Turns plantsim's command line into an Options value and lays the station's settings over its bus
 * layout. parseOptions reads name and value pairs in order, stopping at the first bad one, and
 * holds the values that concern every hopper aside until all arguments are read, then spreads them
 * over the eight bins. defaultSettings builds blend::Settings from the settings key table's
 * defaults, readSettings lays an INI file's values over those defaults, and applySettings derives
 * the bus addresses, counts per kilogram, stable band and byte time from either. applySettings
 * must come after parseOptions: it overwrites the plant's addresses and every hopper's stable
 * band, and reads the pace flag.
 */
#include "options.h"

#include <charconv>
#include <cmath>

#include "data/ini_file.h"
#include "data/number_text.h"

namespace plantsim {
namespace {

// The whole text must be one number: empty text, leading spaces or a plus sign, trailing
// characters and the infinities and NaN that from_chars accepts all give nullopt, so "1.5" reads
// and "1.5s" does not.
std::optional<double> number(std::string_view text) {
  double value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// An integer that does not fit an int gives result_out_of_range and so nullopt, as does any
// trailing character.
std::optional<int> integer(std::string_view text) {
  int value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Exactly three non-negative numbers separated by commas.
std::optional<std::array<double, 3>> triple(std::string_view text) {
  std::array<double, 3> values{};
  for (int i = 0; i < 3; ++i) {
    const std::size_t comma = text.find(',');
    // The first two parts must end at a comma and the third must not: "40,10" fails at the third
    // part, which finds no comma, and "40,10,2,1" fails there because it finds one.
    if ((i < 2) != (comma != std::string_view::npos)) return std::nullopt;
    const auto v = number(text.substr(0, comma));
    if (!v || *v < 0) return std::nullopt;
    values[i] = *v;
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
  }
  return values;
}

// "N:rest" with N a bin 1 to 8.
std::optional<std::pair<int, std::string_view>> binPrefix(std::string_view text) {
  // The rest after the colon is not checked here and may be empty; callers reject it when their
  // own parse of it fails.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto bin = integer(text.substr(0, colon));
  if (!bin || *bin < 1 || *bin > 8) return std::nullopt;
  return std::pair{*bin, text.substr(colon + 1)};
}

// "ADDR" or "ADDR:VALUE" with the address 0 to 255.
std::optional<std::pair<int, std::optional<double>>> addressWith(std::string_view text) {
  // Without a colon substr(0, npos) is the whole text, so "14" gives {14, no value} and "14:0.5"
  // gives {14, 0.5}; a negative value is rejected like an unreadable one.
  const std::size_t colon = text.find(':');
  const auto address = integer(text.substr(0, colon));
  if (!address || *address < 0 || *address > 255) return std::nullopt;
  if (colon == std::string_view::npos) return std::pair{*address, std::optional<double>{}};
  const auto value = number(text.substr(colon + 1));
  if (!value || *value < 0) return std::nullopt;
  return std::pair{*address, value};
}

}  // namespace

std::string usage() {
  return R"(Usage: plantsim [options]

Simulates the blending plant's serial bus on a pseudo-terminal: eight weighing indicators that
feed, settle and discharge their hoppers, the I/O box with the mixer, its gate and the bag
input, the label printer and the remote display. Prints the terminal's device path as the first
line of standard output and runs until interrupted (Ctrl-C or SIGTERM). Point the station at it
with BLENDCTL_COM<n>=<device>, n being the port number in the station's Comm/Scale setting.
The terminal belongs to the user who starts plantsim and only that user (and root) may open
it: run the station as the same user.

Bus layout
  --ini FILE            bus addresses (Comm/RawMat, I/O_Box, Barcode, Remote), the scale
                        divisor (Misc/IndDec) and line settings (Comm/Scale) from the station's
                        MAIN.INI; the file is only read. Without it the station's defaults hold:
                        indicators 1 to 8, I/O box 14, label printer 12, display 11, 10 counts/kg.
  --link PATH           also make PATH a symbolic link to the terminal (removed on exit)

Output
  --log FILE            append every frame received (RX) and sent (TX) in hex, and what the
                        devices did, each line with the time of day: of a received frame the
                        time its first byte came, of a reply the time it went out. Printer
                        frames show their text too, display lines their fields.
  --printer FILE        append what the label printer receives (default plant-printer.out)
  --labels DIR          draw every label printed as DIR/label-NNNN.png, numbered on from the
                        highest there (default plant-labels)
  --display FILE        append what the remote display receives (default plant-display.out)

Label printer
  It takes a subset of TSPL, one command a line ended by CR, LF or both:
    SIZE 60 mm,40 mm    CLS    PRINT 1    BAR x,y,width,height
    TEXT x,y,"font",rotation,x-mul,y-mul,"text"       resident fonts "1" to "8" (8 x 12 to
                                                        32 x 48 dots), 8 dots a millimetre
    QRCODE x,y,ecc,cell,mode,rotation,"data"          ecc L/M/Q/H, cell 1 to 10 dots, mode A
  \["] stands for a double quote inside a text. Other commands are logged and ignored.

Hoppers (weights in kg, rates in kg/s, times in s; B,F,S = big, fast, final speed)
  --rate B,F,S          feed rates of every bin (default 40,10,2)
  --rate-bin N:B,F,S    feed rates of bin N
  --inflight B,F,S      material still falling after each cut-off (default 6,1.5,0.3)
  --inflight-bin N:B,F,S
  --fall SECONDS        time the falling material takes to land (default 0.5)
  --discharge KG/S      discharge rate (default 80)
  --contents N:KG       bin N's hopper holds KG at the start (default 0)
  --noise KG            random noise of every reading, plus or minus (default 0)
  --swing KG            swing of the reading when the material stops moving (default 0.5)
  --settle SECONDS      time constant in which that swing dies away (default 0.3)
  --stock N:KG          bin N holds only KG; once they are fed its feeder runs on empty
  --jam N:AFTER[:FOR]   bin N's feeder jams after AFTER s of feeding, for FOR s (for good
                        without FOR)
  --residue KG          every discharge leaves KG in its hopper (default 0)
  --creep KG            the scales' zero drifts by KG a minute, the readings rising, until the
                        station zeroes them (default 0)
  --inflight-vary F     every in-flight amount varies by up to the fraction F either way, from
                        one cut-off to the next (default 0)

Mixer
  --bag-delay SECONDS   the bag input (input 4) comes on this long after the gate closed
                        (default 5)
  --first-bag SECONDS   the first bag arrives this long after the start (default 0: in place
                        at the start; negative: never). At run time SIGUSR1 puts a bag in
                        place and SIGUSR2 takes it away.
  --watchdog SECONDS    the I/O box switches every output off when it has not been asked for
                        this long (default 0: never), as a real box should be set to do; the
                        station asks it at least once a second during a run, so 10 s is safe

Checking the station
  --record FILE         append a JSON line for every batch that leaves the mixer (kg each bin
                        delivered, mixing and gate seconds, whether a bag was there, the batches
                        its material came from: a hopper's n-th discharge is batch n), one for
                        a gate opened on an empty mixer (an empty bag), one for every violation,
                        and a last one with the counts when plantsim ends
  --speed N             the plant's time runs N times faster than real time (default 1); the
                        station must run its clock as fast

Faults (ADDR is a bus address: an indicator's digit, or the I/O box's number)
  --silent ADDR[:P]     the device neither acts nor answers (with chance P, default 1)
  --late ADDR:SECONDS   the device's replies come this much late
  --garble ADDR[:P]     its replies come with a wrong first byte and weight
  --short ADDR[:P]      its replies lose the byte before their end mark
  --pieces ADDR:SECONDS its replies come in two halves this far apart
  --during ADDR:FROM:UNTIL
                        the device's faults hold only from FROM to UNTIL seconds after the
                        start (on the plant's clock), as a device that falls silent for a while
  --pace                hold every exchange back for the time its bytes take on the line at
                        the configured baud rate (10 bits a byte at 9600 baud: about 1 ms)
  --seed N              seed of the noise and of the fault chances (default 1)

  --help                this text
)";
}

// Gives the finished Options, or the message for the first argument that does not read. Only -h,
// --help and --pace stand alone; every other name takes the next argument as its value, so a later
// occurrence of an option overrides an earlier one. --help does not stop the parse: an error after
// it is still returned.
std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args) {
  Options o;
  // Held until the end so that the order on the command line does not matter: "--rate-bin
  // 3:20,5,1" before "--rate 40,10,2" still leaves bin 3 at 20,5,1.
  std::array<std::optional<std::array<double, 3>>, 8> rateBin, inflightBin;
  std::optional<std::array<double, 3>> rate, inflight;
  std::optional<double> fall, discharge, swing, settle, residue, inflightVary, creep;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (name == "--pace") {
      o.pace = true;
      continue;
    }
    // The last argument has no value: "--log" alone gives "--log needs a value", "foo" alone
    // "unknown argument foo". With a following argument, "foo bar" takes bar as the value and
    // fails below as "unknown option foo".
    if (i + 1 >= args.size())
      return name.starts_with("--") ? name + " needs a value" : "unknown argument " + name;
    const std::string& value = args[++i];
    const auto bad = [&] { return "bad value for " + name + ": " + value; };

    if (name == "--ini") {
      o.ini = value;
    } else if (name == "--link") {
      o.link = value;
    } else if (name == "--log") {
      o.log = value;
    } else if (name == "--printer") {
      o.printer = value;
    } else if (name == "--display") {
      o.display = value;
    } else if (name == "--labels") {
      o.labels = value;
    } else if (name == "--record") {
      o.record = value;
    } else if (name == "--speed") {
      const auto v = number(value);
      // Written as !(*v > 0) so that zero fails too; the plant's clock is this factor times real
      // seconds and would stand still at zero.
      if (!v || !(*v > 0)) return bad();
      o.speed = *v;
    } else if (name == "--rate" || name == "--inflight") {
      const auto t = triple(value);
      if (!t) return bad();
      (name == "--rate" ? rate : inflight) = t;
    } else if (name == "--rate-bin" || name == "--inflight-bin") {
      const auto b = binPrefix(value);
      // When binPrefix fails, t is nullopt, so the return below comes before b is dereferenced.
      const auto t = b ? triple(b->second) : std::nullopt;
      if (!t) return bad();
      (name == "--rate-bin" ? rateBin : inflightBin)[b->first - 1] = t;
    } else if (name == "--contents") {
      const auto b = binPrefix(value);
      const auto kg = b ? number(b->second) : std::nullopt;
      if (!kg || *kg < 0) return bad();
      // Bins 1 to 8 index the arrays as 0 to 7.
      o.plant.contents[b->first - 1] = *kg;
    } else if (name == "--fall" || name == "--discharge" || name == "--swing" ||
               name == "--settle" || name == "--noise" || name == "--bag-delay" ||
               name == "--watchdog") {
      // Every one of these must be non-negative. --noise, --bag-delay and --watchdog go straight
      // into the plant's settings; the rest are hopper values spread over the bins after the loop.
      const auto v = number(value);
      if (!v || *v < 0) return bad();
      if (name == "--fall") fall = v;
      if (name == "--discharge") discharge = v;
      if (name == "--swing") swing = v;
      if (name == "--settle") settle = v;
      if (name == "--noise") o.plant.noise = *v;
      if (name == "--bag-delay") o.plant.bagDelay = *v;
      if (name == "--watchdog") o.plant.watchdog = *v;
    } else if (name == "--first-bag") {
      // The one value here that may be negative.
      const auto v = number(value);
      if (!v) return bad();
      o.plant.firstBag = *v;
    } else if (name == "--stock") {
      const auto b = binPrefix(value);
      const auto kg = b ? number(b->second) : std::nullopt;
      if (!kg || *kg < 0) return bad();
      o.plant.hoppers[b->first - 1].stock = *kg;
    } else if (name == "--jam") {
      const auto b = binPrefix(value);
      if (!b) return bad();
      // "3:12" stores a jam after 12 s with a duration of 0; "3:12:4" lasts 4 s. An explicit
      // "3:12:0" stores the same 0 as no duration at all.
      const std::size_t colon = b->second.find(':');
      const auto after = number(b->second.substr(0, colon));
      const auto lasting =
          colon == std::string_view::npos ? std::optional<double>(0) : number(b->second.substr(colon + 1));
      if (!after || !lasting || *after < 0 || *lasting < 0) return bad();
      o.plant.hoppers[b->first - 1].jamAfter = *after;
      o.plant.hoppers[b->first - 1].jamFor = *lasting;
    } else if (name == "--residue" || name == "--inflight-vary" || name == "--creep") {
      const auto v = number(value);
      if (!v || *v < 0) return bad();
      (name == "--residue" ? residue : name == "--creep" ? creep : inflightVary) = v;
    } else if (name == "--silent" || name == "--garble" || name == "--short") {
      const auto a = addressWith(value);
      // A chance above 1 is rejected, and a negative one already failed in addressWith; without a
      // value the chance is 1, so "--silent 3" and "--silent 3:1" store the same.
      if (!a || a->second.value_or(1) > 1) return bad();
      Fault& f = o.bus.faults[a->first];
      (name == "--silent"   ? f.silent
       : name == "--garble" ? f.garble
                            : f.shorten) = a->second.value_or(1);
    } else if (name == "--pieces") {
      const auto a = addressWith(value);
      // --pieces and --late need the seconds after the colon; a bare address fails.
      if (!a || !a->second) return bad();
      o.bus.faults[a->first].pieces = *a->second;
    } else if (name == "--during") {
      // The part after the last colon is UNTIL and the rest goes to addressWith: "3:10:20" gives
      // address 3, from 10, until 20. "3:10" leaves only "3" for the address, which has no FROM
      // and fails, as does an UNTIL below FROM.
      const auto a = addressWith(value.substr(0, value.rfind(':')));
      const auto until = number(std::string_view(value).substr(value.rfind(':') + 1));
      if (!a || !a->second || !until || *until < *a->second) return bad();
      o.bus.faults[a->first].from = *a->second;
      o.bus.faults[a->first].until = *until;
    } else if (name == "--late") {
      const auto a = addressWith(value);
      if (!a || !a->second) return bad();
      o.bus.faults[a->first].late = *a->second;
    } else if (name == "--seed") {
      const auto v = integer(value);
      // Only 0 up to the largest int reads, so the cast to unsigned keeps the value.
      if (!v || *v < 0) return bad();
      o.seed = static_cast<unsigned>(*v);
    } else {
      return "unknown option " + name;
    }
  }

  // For each bin a per-bin triple beats the all-bin one, and without either the HopperParams
  // defaults stay; the other values replace the defaults in every bin only when given.
  for (int bin = 0; bin < 8; ++bin) {
    HopperParams& p = o.plant.hoppers[bin];
    if (rateBin[bin])
      p.rate = *rateBin[bin];
    else if (rate)
      p.rate = *rate;
    if (inflightBin[bin])
      p.inflight = *inflightBin[bin];
    else if (inflight)
      p.inflight = *inflight;
    if (fall) p.fallTime = *fall;
    if (discharge) p.dischargeRate = *discharge;
    if (swing) p.swing = *swing;
    if (settle) p.settleTime = *settle;
    if (residue) p.residue = *residue;
    if (inflightVary) p.inflightVary = *inflightVary;
    if (creep) p.creep = *creep;
  }
  return o;
}

// Each key names either a string member, which takes the default text as it stands, or a double
// member, which takes the text converted by blend::VAL.
blend::Settings defaultSettings() {
  blend::Settings s;
  for (const blend::SettingsKey& key : blend::settingsKeys()) {
    const std::string text = blend::defaultText(key);
    if (const auto* field = std::get_if<std::string blend::Settings::*>(&key.member))
      s.*(*field) = text;
    else
      s.*std::get<double blend::Settings::*>(key.member) = blend::VAL(text);
  }
  return s;
}

std::optional<blend::Settings> readSettings(const std::filesystem::path& ini) {
  std::error_code ec;
  // A path that is missing, not a regular file or cannot be examined gives nullopt before IniFile
  // is built.
  if (!std::filesystem::is_regular_file(ini, ec)) return std::nullopt;
  // IniFile only reads until save() is called, which this never does: the station owns the
  // file and completes it itself.
  const blend::IniFile file(ini);
  if (file.problem())
    return std::nullopt;  // unreadable, UTF-16, damaged: not the station's settings
  blend::Settings s = defaultSettings();
  // Keys the file lacks keep the defaults laid down above.
  for (const blend::SettingsKey& key : blend::settingsKeys()) {
    const auto text = file.value(key.section, key.key);
    if (!text) continue;
    if (const auto* field = std::get_if<std::string blend::Settings::*>(&key.member))
      s.*(*field) = *text;
    else
      s.*std::get<double blend::Settings::*>(key.member) = blend::VAL(*text);
  }
  return s;
}

void applySettings(Options& options, const blend::Settings& settings) {
  PlantConfig& plant = options.plant;
  for (int bin = 0; bin < 8; ++bin) {
    // Each character of CMPORT is one bin's indicator address: "12345678" gives addresses 1 to 8,
    // and "1203" gives 1, 2, 0, 3 and 0 for the four bins past the string's end. Any character but
    // 1 to 9 gives 0.
    const char c = bin < static_cast<int>(settings.CMPORT.size()) ? settings.CMPORT[bin] : '0';
    plant.indicator[bin] = c >= '1' && c <= '9' ? c - '0' : 0;
  }
  // Masking with 0xFF keeps each address within 0 to 255, the range the fault options take: 270
  // becomes 14 and -1 becomes 255.
  plant.ioBox = static_cast<int>(blend::VAL(settings.CIPORT)) & 0xFF;
  plant.printer = static_cast<int>(blend::VAL(settings.CPPORT)) & 0xFF;
  plant.display = static_cast<int>(blend::VAL(settings.CREMOTE)) & 0xFF;
  const double divisor = blend::VAL(settings.CDFIX);
  // A divisor of zero or below counts as 1, so the stable band below never divides by zero; at 10
  // counts/kg the band is 0.05 kg.
  plant.countsPerKg = divisor > 0 ? divisor : 1;
  // Still means within half a count.
  for (HopperParams& p : plant.hoppers) p.stableBand = 0.5 / plant.countsPerKg;

  // "1:9600,N,8,1": one start bit, the data bits, a parity bit unless N, the stop bits.
  std::string_view line = settings.CCPORT;
  const std::size_t colon = line.find(':');
  // Drops the port number before the colon; a setting without a colon is taken whole.
  line.remove_prefix(colon == std::string_view::npos ? 0 : colon + 1);
  double baud = blend::VAL(line);
  // Stays 10 when no comma follows the baud rate: start bit, 8 data bits, stop bit.
  int bits = 10;
  const std::size_t p1 = line.find(',');
  if (p1 != std::string_view::npos && p1 + 1 < line.size()) {
    // Clearing bit 0x20 upper-cases an ASCII letter, so "n" counts as no parity as "N" does.
    const char parity = line[p1 + 1] & ~0x20;
    const std::size_t p2 = line.find(',', p1 + 1);
    const double data = p2 == std::string_view::npos ? 8 : blend::VAL(line.substr(p2 + 1));
    const std::size_t p3 = p2 == std::string_view::npos ? p2 : line.find(',', p2 + 1);
    const double stop = p3 == std::string_view::npos ? 1 : blend::VAL(line.substr(p3 + 1));
    // "1:9600,N,8,1" gives 1 + 8 + 0 + 1 = 10 bits and "9600,E,7,2" gives 1 + 7 + 1 + 2 = 11. Data
    // or stop bits missing or not above zero count as 8 and 1.
    bits = 1 + static_cast<int>(data > 0 ? data : 8) + (parity == 'N' ? 0 : 1) +
           static_cast<int>(stop > 0 ? stop : 1);
  }
  if (baud <= 0) baud = 9600;
  // Seconds a byte takes on the line, and only with --pace: 10 bits at 9600 baud is about 1.04 ms
  // a byte. Without --pace it is 0.
  options.bus.byteTime = options.pace ? bits / baud : 0;
}

}  // namespace plantsim
