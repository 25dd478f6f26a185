// plantsim: the blending plant's serial bus on a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include <QGuiApplication>

#include "bus.h"
#include "label_image.h"
#include "label_printer.h"
#include "options.h"
#include "plant.h"
#include "stale_exclusive.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void onSignal(int) {
  gStop = 1;
}
// The bag by hand: 1 put in, 2 taken away, 0 nothing asked.
volatile std::sig_atomic_t gBag = 0;
void onBagSignal(int signal) {
  gBag = signal == SIGUSR1 ? 1 : 2;
}

std::string timeOfDay(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      now - std::chrono::system_clock::from_time_t(t))
                      .count();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms));
  return text;
}

int fail(const std::string& message) {
  std::cerr << "plantsim: " << message << "\n";
  return 1;
}

// What Qt has to say about its set-up (no runtime folder, no session bus) is no business of
// whoever reads plantsim's output.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::cerr << "plantsim: " << message.toStdString() << std::endl;
    std::abort();
  }
}

// The fonts the label pictures need come with a QGuiApplication; it is made when the first
// label is drawn, on no screen (plantsim shows no window).
void needGui(std::unique_ptr<QGuiApplication>& app) {
  if (app) return;
  qInstallMessageHandler(quietQt);
  static int argc = 1;
  static char name[] = "plantsim";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  app = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace plantsim;
  auto parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "plantsim: " << *error << "\n(plantsim --help lists the options)\n";
    return 2;
  }
  Options options = std::get<Options>(std::move(parsed));
  if (options.help) {
    std::cout << usage();
    return 0;
  }
  blend::Settings settings = defaultSettings();
  if (options.ini) {
    auto read = readSettings(*options.ini);
    if (!read) return fail("cannot read " + *options.ini);
    settings = *read;
  }
  applySettings(options, settings);

  // The terminal. plantsim keeps its own descriptor of the station's side open, so the line
  // stays up while no station has it open and the station's settings need not be ours.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    return fail(std::string("no pseudo-terminal: ") + std::strerror(errno));
  const char* name = ptsname(master);
  if (!name) return fail("no pseudo-terminal name");
  const std::string device = name;
  const int slave = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return fail("cannot open " + device + ": " + std::strerror(errno));
  termios tio{};
  tcgetattr(slave, &tio);
  cfmakeraw(&tio);  // no echo and no line-end translation until the station sets its own
  tcsetattr(slave, TCSANOW, &tio);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  if (options.link) {
    std::error_code ec;
    const std::filesystem::path link = *options.link;
    if (std::filesystem::is_symlink(link, ec)) std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(device, link, ec);
    if (ec) return fail("cannot make the link " + link.string() + ": " + ec.message());
  }

  std::ofstream log;
  if (options.log) {
    log.open(*options.log, std::ios::app);
    if (!log) return fail("cannot write " + *options.log);
  }
  // The device files are made when their device first receives something.
  std::ofstream printer, display;
  const auto append = [](std::ofstream& file, const std::string& path, std::string_view data) {
    if (!file.is_open()) file.open(path, std::ios::app | std::ios::binary);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    file.flush();
  };

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction bagAction {};
  bagAction.sa_handler = onBagSignal;
  sigaction(SIGUSR1, &bagAction, nullptr);
  sigaction(SIGUSR2, &bagAction, nullptr);

  // The bus counts seconds from the start on a steady clock, sped up by --speed; the log tells
  // the plant's time of day.
  const auto start = std::chrono::steady_clock::now();
  const auto wallStart = std::chrono::system_clock::now();
  const double speed = options.speed;
  const auto clock = [&] {
    return speed * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const auto logLine = [&](double at, const std::string& line) {
    if (!log.is_open()) return;
    const auto when = wallStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                      std::chrono::duration<double>(at));
    log << timeOfDay(when) << ' ' << line << std::endl;
  };

  std::ofstream record;
  if (options.record) {
    record.open(*options.record, std::ios::app);
    if (!record) return fail("cannot write " + *options.record);
  }
  Plant plant(options.plant, options.seed);
  int batchesOut = 0, emptyBags = 0;
  // What the mixer let go and what the station did wrong, to the log and the record at once.
  const auto report = [&] {
    for (const BatchRecord& b : plant.takeBatches()) {
      ++(b.empty ? emptyBags : batchesOut);
      logLine(clock(), "mixer: batch " + recordJson(b));
      if (record.is_open()) record << recordJson(b) << std::endl;
    }
    for (const std::string& n : plant.takeNotes()) logLine(clock(), n);
    for (const std::string& v : plant.takeViolations()) {
      logLine(clock(), "VIOLATION: " + v);
      if (record.is_open()) {
        char at[32];
        std::snprintf(at, sizeof at, "%.3f", clock());
        record << "{\"violation\":\"" << v << "\",\"at\":" << at << "}" << std::endl;
      }
    }
  };
  Bus bus(plant, options.bus, options.seed + 1);
  bus.log = logLine;

  std::unique_ptr<QGuiApplication> gui;
  LabelPrinter labels;
  labels.note = [&](const std::string& line) { logLine(clock(), line); };
  labels.printed = [&](const Label& label) {
    needGui(gui);
    std::vector<std::string> problems;
    const QImage image = drawLabel(label, problems);
    for (const std::string& p : problems) logLine(clock(), "label printer: " + p);
    const std::filesystem::path path = nextLabelPath(options.labels);
    std::string why;
    std::string what = saveLabelPng(image, path, why) ? "printed to " + path.string() : why;
    if (label.copies > 1) what += " (" + std::to_string(label.copies) + " copies)";
    for (const LabelItem& item : label.items) {
      if (const auto* qr = std::get_if<LabelQr>(&item))
        what += ", QR code \"" + printable(qr->data) + "\"";
      else if (const auto* text = std::get_if<LabelText>(&item))
        what += ", text \"" + printable(text->content) + "\"";
    }
    logLine(clock(), "label printer: label " + what);
  };
  bus.printer = [&](std::string_view data) {
    append(printer, options.printer, data);
    labels.receive(data);
  };
  bus.display = [&](std::string_view data) { append(display, options.display, data); };

  std::cout << device << std::endl;
  std::cerr << "plantsim: indicators at";
  for (int bin = 0; bin < 8; ++bin) std::cerr << ' ' << options.plant.indicator[bin];
  std::cerr << ", I/O box " << options.plant.ioBox << ", label printer " << options.plant.printer
            << ", display " << options.plant.display << ", " << options.plant.countsPerKg
            << " counts/kg" << std::endl;

  char buffer[4096];
  auto lookedForStale = std::chrono::steady_clock::now();
  while (!gStop) {
    // Twice a second: a station that died on the line must not keep the next one off it.
    if (std::chrono::steady_clock::now() - lookedForStale > std::chrono::milliseconds(500)) {
      lookedForStale = std::chrono::steady_clock::now();
      if (releaseStaleExclusive(slave))
        logLine(clock(), "line: the exclusive mode of a station that is gone released");
    }
    // Look at least every 20 ms: the model moves on and a pass-through frame ends on a quiet
    // line; sooner when a held-back reply falls due.
    int timeout = 20;
    // The due time is on the plant's clock; the wait is real time (a held-back reply at twenty
    // times the speed was sent up to twenty times too late).
    if (const auto due = bus.nextDue())
      timeout = std::clamp(static_cast<int>((*due - clock()) / speed * 1000) + 1, 0, 20);
    pollfd fd{master, POLLIN, 0};
    const int ready = poll(&fd, 1, timeout);
    if (ready < 0 && errno != EINTR) return fail(std::string("poll: ") + std::strerror(errno));
    if (ready > 0 && (fd.revents & POLLIN)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) bus.receive(std::string_view(buffer, static_cast<std::size_t>(n)), clock());
    }
    if (const int bag = gBag) {
      gBag = 0;
      plant.ioBox().setBag(bag == 1);
      logLine(clock(), bag == 1 ? "bag put in place" : "bag taken away");
    }
    const std::string out = bus.service(clock());
    if (!out.empty() && write(master, out.data(), out.size()) < 0)
      logLine(clock(), std::string("reply lost: ") + std::strerror(errno));
    report();
  }
  plant.stationGone();
  report();
  if (record.is_open())
    record << "{\"end\":true,\"batches\":" << batchesOut
           << (emptyBags ? ",\"empty_bags\":" + std::to_string(emptyBags) : std::string())
           << ",\"violations\":" << plant.violationCount() << "}" << std::endl;

  if (options.link) {
    std::error_code ec;
    std::filesystem::remove(*options.link, ec);
  }
  close(slave);
  close(master);
  return 0;
}
