// The simulated plant without a terminal: hoppers that feed, settle and discharge, the line
// framing with its faults, the I/O box's bag input, the label printer and the remote display.
#include <gtest/gtest.h>

#include <set>

#include "bus.h"
#include "display.h"
#include "hopper.h"
#include "label_printer.h"
#include "options.h"
#include "plant.h"

namespace plantsim {
namespace {

// Step of simulated time used by every hopper test; runUntilStill stops at t = 120, so it makes at
// most 12000 steps.
constexpr double kDt = 0.01;

// Runs the hopper until it is still (or a minute has passed); the speeds it fed at, in order.
std::vector<int> runUntilStill(Hopper& h) {
  std::vector<int> speeds;
  // The loop ends when the hopper reports stable or t reaches 120, whichever comes first, so a
  // hopper that never settles still returns; callers check stable() themselves.
  for (double t = 0; t < 120 && !h.stable(); t += kDt) {
    // A negative feeding() means no feed and is never recorded; a speed is pushed only when it
    // differs from the last one pushed, so thousands of steps collapse to a list such as {kBig,
    // kFast, kFinal}.
    if (h.feeding() >= 0 && (speeds.empty() || speeds.back() != h.feeding()))
      speeds.push_back(h.feeding());
    h.advance(kDt);
  }
  return speeds;
}

// Each case gives the final, fast and big cut-offs; a zero cut-off drops that speed from the
// sequence, as the second and third cases show.
TEST(Hopper, FeedsThroughItsSpeedsAndStopsAtTheFinalCutOffPlusItsInFlight) {
  HopperParams p;
  // Rates and in-flight amounts are indexed by the speed constants, as inflight[kFinal] below
  // shows.
  p.rate = {40, 10, 2};
  p.inflight = {6, 1.5, 0.3};
  p.fallTime = 0.5;
  const struct {
    double final, fast, big;
    std::vector<int> speeds;
  } cases[] = {
      {100, 90, 70, {kBig, kFast, kFinal}},
      {100, 90, 0, {kFast, kFinal}},  // big switched off
      {100, 0, 0, {kFinal}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.final);
    Hopper h(p);
    h.load(c.final, c.fast, c.big);
    const std::vector<int> speeds = runUntilStill(h);
    ASSERT_TRUE(h.stable());
    EXPECT_EQ(speeds, c.speeds);
    // First case: cut at 100, then the final speed's 0.3 in flight lands, so material settles at
    // 100.3; the tight 1e-6 tolerance means the cut falls exactly on the set point.
    EXPECT_NEAR(h.material(), c.final + p.inflight[kFinal], 1e-6);
    EXPECT_NEAR(h.reading(), h.material(), p.stableBand);
  }
}

TEST(Hopper, MaterialInFlightLandsAfterTheCutOffAndTheReadingSettles) {
  HopperParams p;
  p.swing = 0.5;
  p.settleTime = 0.3;
  Hopper h(p);
  h.load(10, 0, 0);  // final speed only, 2 kg/s: cut at 5 s
  while (h.feeding() >= 0) h.advance(kDt);
  // At the cut the material has reached the set point, but the in-flight part has not landed yet,
  // so it stays below 10.1.
  EXPECT_GE(h.material(), 10);
  EXPECT_LT(h.material(), 10.1) << "in-flight material is still falling";
  EXPECT_FALSE(h.stable());
  // One fallTime plus one step later, the in-flight material has landed in full.
  h.advance(p.fallTime + kDt);
  EXPECT_NEAR(h.material(), 10 + p.inflight[kFinal], 1e-6);
  EXPECT_FALSE(h.stable()) << "the reading swings once the material stops";
  EXPECT_GT(std::abs(h.reading() - h.material()), 0.1);
  // 300 steps are 3 s of simulated time, well past the 0.3 s settleTime, so the swing has died
  // down.
  for (int i = 0; i < 300; ++i) h.advance(kDt);
  EXPECT_TRUE(h.stable());
}

TEST(Hopper, ClearingTheSetPointsStopsTheFeed) {
  Hopper h;
  h.load(100, 90, 70);
  for (int i = 0; i < 50; ++i) h.advance(kDt);  // 0.5 s of big feeding: 20 kg
  // All-zero set points during big feeding cut the feed at once; what ends up in the hopper is the
  // 20 kg already fed plus the big speed's in-flight.
  h.load(0, 0, 0);
  runUntilStill(h);
  EXPECT_NEAR(h.material(), 20 + h.params().inflight[kBig], 1e-6);
}

TEST(Hopper, DischargesToEmptyAndZeroesOnCommand) {
  // The second constructor argument shows up again after discharge: see the net of -12.5 below.
  Hopper h({}, 12.5);
  h.zero();
  EXPECT_DOUBLE_EQ(h.net(), 0);
  h.load(50, 45, 30);
  runUntilStill(h);
  EXPECT_GT(h.net(), 50);

  // The discharge is requested first and then opened; while the gate is open, load() does not
  // start a feed.
  h.requestDischarge();
  h.openDischarge();
  EXPECT_TRUE(h.discharging());
  h.load(50, 45, 30);  // set points that come while the gate is open do not feed
  runUntilStill(h);
  EXPECT_FALSE(h.discharging());
  EXPECT_DOUBLE_EQ(h.material(), 0);
  // zero() taken at the start is kept through the discharge, so the empty hopper reads the
  // negative of the 12.5 given at construction until zero() is called again.
  EXPECT_DOUBLE_EQ(h.net(), -12.5) << "the zero stays where it was set";
  h.zero();
  EXPECT_NEAR(h.reading(), 0, h.params().stableBand);
}

// ---- The line ------------------------------------------------------------------------------

std::string setPoints(char address, const char* fields) {
  // Frame layout: STX, address, 'G', the fields, one checksum byte, then CR LF. With 20 field
  // characters the checksum sits at index 23, which the tests index directly.
  std::string f{STX, address, 'G'};
  f += fields;
  unsigned sum = 0;
  for (char c : f) sum += static_cast<unsigned char>(c);
  // The checksum is the byte sum mod 256 of everything before it, STX and address included.
  f += static_cast<char>(sum % 256);
  return f + "\r\n";
}

struct Line {
  // plant is declared before bus, so it is built first, as bus(plant, bus) needs; the parameter
  // named bus hides the member, hence this->bus in the body. The printer and display callbacks
  // only append to the strings below.
  explicit Line(PlantConfig config = {}, BusConfig bus = {}) : plant(config), bus(plant, bus) {
    this->bus.printer = [this](std::string_view d) { printer += d; };
    this->bus.display = [this](std::string_view d) { display += d; };
  }
  // What the line carries back after `bytes`, sent in pieces.
  std::string exchange(std::initializer_list<std::string_view> pieces, double at) {
    // Every piece is received at the same time `at` and the bus is serviced once, so the result is
    // what a single look at the line yields.
    for (std::string_view p : pieces) bus.receive(p, at);
    return bus.service(at);
  }
  Plant plant;
  Bus bus;
  std::string printer, display;
};

TEST(Bus, CutsFramesByTheirCommandNotByTheLineEndsInside) {
  PlantConfig config;
  // 12.34 kg at 100 counts per kg gives the 1234 that appears as +0001234 in address 4's replies.
  config.contents[3] = 12.34;
  config.countsPerKg = 100;
  Line line(config);
  // The all-zero set points of address 1 have the checksum LF and those of address 4 CR;
  // the output bytes of the I/O frame are CR and LF too.
  const std::string zero1 = setPoints(1, "00000000000000000000");
  const std::string zero4 = setPoints(4, "00000000000000000000");
  // These checksum bytes are line ends themselves, so a framer that split at CR or LF would cut
  // these frames short.
  ASSERT_EQ(zero1[23], '\n');
  ASSERT_EQ(zero4[23], '\r');
  // The stream holds set points for 1 and 4, a read to 9, an I/O write to 14 whose two output
  // bytes are CR LF, and a read to 4.
  const std::string stream = zero1 + zero4 + std::string{STX, 9, 'R', '!', '\r', '\n'} +
                             std::string{STX, 14, 'W', '\r', '\n', ETX} +
                             std::string{STX, 4, 'R', '!', '\r', '\n'};
  // The cut at byte 20 falls inside the first frame, so the bus must join pieces before framing.
  const std::string out = line.exchange(
      {std::string_view(stream).substr(0, 20), std::string_view(stream).substr(20)}, 1.0);

  // Address 9 has no device: four replies, in order.
  ASSERT_EQ(out.size(), 26u * 3 + 7) << hex(out);
  // 85 bytes are three 26-byte indicator replies plus the 7-byte I/O reply.
  EXPECT_EQ(out.substr(0, 3), (std::string{STX, 1, '+'}));
  EXPECT_EQ(out.substr(26, 10), (std::string{STX, 4} + "+0001234"));
  // The I/O box reply repeats the write frame with one added byte before ETX.
  EXPECT_EQ(out.substr(52, 7), (std::string{STX, 14, 'W', '\r', '\n', 0x08, ETX}));
  EXPECT_EQ(out.substr(59, 12), (std::string{STX, 4} + "+0001234SR"));
  EXPECT_TRUE(out.ends_with("\r\n"));
}

TEST(Bus, IgnoresSetPointsWithAWrongChecksum) {
  Line line;
  std::string frame = setPoints(2, "01000009000000000000");
  // Flipping the low bit of the checksum must bring no reply and no feed; the same frame sent
  // correctly at 1.1 is answered and starts the fast speed.
  frame[23] ^= 1;
  EXPECT_EQ(line.exchange({frame}, 1.0), "");
  EXPECT_LT(line.plant.hopper(2).feeding(), 0);
  EXPECT_NE(line.exchange({setPoints(2, "01000009000000000000")}, 1.1), "");
  EXPECT_EQ(line.plant.hopper(2).feeding(), kFast);
}

// The display line of a batch with 250.5 kg in bin 1 and 150.25 kg in bin 2.
std::string displayLine() {
  // The total 400.75 is 250.50 plus 150.25; the line's length is checked against kDisplayLineSize
  // further down.
  return std::string{STX} + " 400.75 250.50 150.25   0.00   0.00   0.00   0.00   0.00   0.00" +
         "   0001\r\n";
}

TEST(Bus, PassThroughDataGoToPrinterAndDisplayOnceTheLineIsQuiet) {
  Line line;
  std::vector<std::pair<double, std::string>> notes;
  line.bus.log = [&](double at, const std::string& n) { notes.emplace_back(at, n); };
  // A 'B' 11 head sends what follows to the display and a 'B' 12 head sends it to the printer;
  // nothing goes out until the line has been quiet.
  line.exchange({std::string{'B', 11}, displayLine()}, 1.0);
  EXPECT_EQ(line.display, "") << "the frame may go on";
  // Servicing after twice the quiet gap, with no new bytes, completes the frame and delivers it.
  line.bus.service(1.0 + 2 * kQuietGap);
  EXPECT_EQ(line.display, displayLine());
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].first, 1.0) << "logged with the time its first byte came";
  EXPECT_EQ(notes[1].second,
            "remote display: total 400.75 | bins 250.50 150.25 0.00 0.00 0.00 0.00 0.00 0.00 | "
            "batch 0001");

  line.exchange({std::string{'B', 12} + "CLS\r\n"}, 2.0);
  line.bus.service(2.0 + 2 * kQuietGap);
  line.exchange({"PRINT 1\r\n"}, 3.0);  // a printer line sent without the head
  line.bus.service(3.0 + 2 * kQuietGap);
  // The printer gets the bodies without their heads, and the bare line sent without a head as
  // well.
  EXPECT_EQ(line.printer, "CLS\r\nPRINT 1\r\n");

  // Label lines and the display line read late, in one piece: each frame still goes where its
  // head says.
  line.printer.clear();
  line.display.clear();
  line.exchange({std::string{'B', 12} + "CLS\r\n" + std::string{'B', 12} + "PRINT 1\r\n" +
                 std::string{'B', 11} + displayLine()},
                4.0);
  line.bus.service(4.0 + 2 * kQuietGap);
  EXPECT_EQ(line.printer, "CLS\r\nPRINT 1\r\n");
  EXPECT_EQ(line.display, displayLine());
}

// What review found: bytes that came close together swallowed the request after them, which
// then went unanswered (or to the label printer). Each case ends with a request that must be
// answered in the same look at the line, and the printer and display get what was theirs.
TEST(Bus, ARequestIsAnsweredWhateverCameJustBeforeIt) {
  // Read request to address 1; in every case it must be answered with exactly one 26-byte reply.
  const std::string read1{STX, 1, 'R', '!', '\r', '\n'};
  const std::string setPoints1 = setPoints(1, "01000009000000000000");
  const struct {
    const char* name;
    std::vector<std::pair<std::string, double>> pieces;  // bytes and when they came
    std::string printer, display, note;
  } cases[] = {
      {"a stray byte before the request", {{"\xFF" + read1, 1.0}}, "", "", "stray"},
      {"a pass-through frame 20 ms before the request",
       {{std::string{'B', 12} + "CLS\r\n", 1.0}, {read1, 1.02}},
       "CLS\r\n",
       "",
       "label printer"},
      {"a display line and the request in one piece",
       {{std::string{'B', 11} + displayLine() + read1, 1.0}},
       "",
       displayLine(),
       "remote display"},
      {"bare printer lines that begin with STX",
       {{std::string{STX} + "L\r", 1.0}, {std::string{STX} + "E\r", 1.2}, {read1, 1.4}},
       std::string{STX} + "L\r" + STX + "E\r",
       "",
       "no head"},
      {"a frame cut short, the request 100 ms later",
       {{setPoints1.substr(0, 10), 1.0}, {read1, 1.1}},
       "",
       "",
       "unfinished"},
      {"a frame cut short, the request right after it",
       {{setPoints1.substr(0, 10) + read1, 1.0}},
       "",
       "",
       "unfinished"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Line line;
    std::string notes;
    line.bus.log = [&](double, const std::string& n) { notes += n + "\n"; };
    std::string out;
    for (const auto& [bytes, at] : c.pieces) out += line.exchange({bytes}, at);
    EXPECT_EQ(out.size(), 26u) << hex(out) << "\n" << notes;
    // A second later every pass-through frame has passed its quiet gap and has been delivered.
    line.bus.service(c.pieces.back().second + 1);
    EXPECT_EQ(hex(line.printer), hex(c.printer)) << notes;
    EXPECT_EQ(hex(line.display), hex(c.display)) << notes;
    EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
    EXPECT_LT(line.plant.hopper(1).feeding(), 0) << "set points cut short were not taken";
  }
}

TEST(Bus, InjectsTheFaultsAskedFor) {
  const std::string read1{STX, 1, 'R', '!', '\r', '\n'};
  const std::string io{STX, 14, 'W', 0, 0, ETX};
  const struct {
    const char* name;
    Fault fault;
    std::string request;
    std::size_t size;  // of the reply; 0 = none
    char first;
  } cases[] = {
      {"silent", {.silent = 1}, read1, 0, 0},
      {"garbled", {.garble = 1}, read1, 26, '?'},
      {"short indicator", {.shorten = 1}, read1, 25, STX},
      {"short I/O box", {.shorten = 1}, io, 6, STX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BusConfig bus;
    // The fault is keyed by the address byte, request[1]: 1 for the read and 14 for the I/O box.
    bus.faults[static_cast<unsigned char>(c.request[1])] = c.fault;
    Line line({}, bus);
    const std::string out = line.exchange({c.request}, 1.0);
    ASSERT_EQ(out.size(), c.size) << hex(out);
    if (c.size) {
      EXPECT_EQ(out[0], c.first);
    }
    // A shortened indicator reply still ends in CR LF, so the missing byte comes from inside the
    // reply.
    if (c.size == 25) {
      EXPECT_TRUE(out.ends_with("\r\n"));
    }
  }

  BusConfig late;
  // A request at 1.0 with late 2.5 is due at 3.5: nothing goes out at 3.4 and the full reply goes
  // out at 3.5.
  late.faults[1].late = 2.5;
  Line line({}, late);
  EXPECT_EQ(line.exchange({read1}, 1.0), "");
  EXPECT_EQ(*line.bus.nextDue(), 3.5);
  EXPECT_EQ(line.bus.service(3.4), "");
  EXPECT_EQ(line.bus.service(3.5).size(), 26u);
}

TEST(Bus, AFloodWithoutFrameEndsIsDroppedAndTheNextRequestAnsweredAtOnce) {
  const std::string read1{STX, 1, 'R', '!', '\r', '\n'};
  // A megabyte of noise without a line end, in pieces as a terminal hands them over: either
  // bare bytes, which would go to the label printer, or after an STX and a command letter no
  // device knows, which runs to CR LF.
  std::string noise(1024, 0);
  // Letters picked at i * 7 % 26 contain no CR, LF or STX, so nothing in the noise ends a frame.
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = "abcdefghijklmnopqrstuvwxyz"[i * 7 % 26];
  const struct {
    const char* name;
    std::string head;
  } floods[] = {{"bare bytes", ""}, {"an STX frame that never ends", {STX, 1, 'x'}}};
  for (const auto& flood : floods) {
    SCOPED_TRACE(flood.name);
    Line line;
    std::vector<std::string> notes;
    line.bus.log = [&](double, const std::string& n) { notes.push_back(n); };
    double t = 1.0;
    std::size_t most = 0;
    // The head goes first, so the second flood is one STX frame that keeps growing.
    line.exchange({flood.head}, t);
    for (int i = 0; i < 1024; ++i, t += 0.001) {
      line.exchange({noise}, t);
      // The largest buffer seen after any of the 1024 pieces must stay within kMaxFrame, even
      // though a megabyte arrives in total.
      most = std::max(most, line.bus.buffered());
    }
    EXPECT_LE(most, kMaxFrame);

    const std::string out = line.exchange({read1}, t + 2 * kQuietGap);
    EXPECT_EQ(out.size(), 26u) << "answered in the same look at the line";
    EXPECT_EQ(line.printer, "") << "noise is not printed";
    // The drop note is the first one and stays short however much was dropped.
    ASSERT_EQ(notes.size(), 3u) << "one line for the whole flood";
    EXPECT_NE(notes[0].find("dropped"), std::string::npos) << notes[0];
    EXPECT_LT(notes[0].size(), 200u);
  }
}

TEST(LabelPrinter, DrawsWhatItsCommandsSayAndPrintsOnPrint) {
  LabelPrinter printer;
  std::vector<Label> printed;
  std::vector<std::string> notes;
  printer.printed = [&](const Label& l) { printed.push_back(l); };
  printer.note = [&](const std::string& n) { notes.push_back(n); };
  // Lines end in CR LF or LF alone and may come in any pieces.
  const std::string commands =
      "SIZE 50 mm,30 mm\r\nGAP 3 mm,0 mm\r\nCLS\r\n"
      "QRCODE 24,24,M,4,A,0,\"A~B|\\[\"]1,2\"\r\n"
      "TEXT 264,48,\"5\",90,2,3,\"0001\"\n"
      "BAR 0,300,400,4\r\nFEED 100\r\nTEXT 1,1,\"ROMAN.TTF\",0,1,1,\"x\"\r\n"
      "PRINT 2,3\r\n";
  // The first 37 bytes end between the CR and the LF of CLS, so the printer must keep a partial
  // line across pieces.
  printer.receive(commands.substr(0, 37));
  EXPECT_TRUE(printed.empty());
  printer.receive(commands.substr(37));
  ASSERT_EQ(printed.size(), 1u);
  const Label& label = printed[0];
  // 50 mm by 30 mm at 8 dots per mm gives 400 by 240 dots.
  EXPECT_EQ(label.width, 400);
  EXPECT_EQ(label.height, 240);
  // PRINT 2,3 gives 2 × 3 = 6 copies.
  EXPECT_EQ(label.copies, 6);
  // Only QRCODE, TEXT and BAR become items; the two notes, in order, are for a command the printer
  // does not know and for the second TEXT's font, which is not drawn.
  ASSERT_EQ(label.items.size(), 3u);
  const auto& qr = std::get<LabelQr>(label.items[0]);
  EXPECT_EQ(qr.data, "A~B|\"1,2") << "a comma inside the quotes is data, \\[\"] a quote";
  EXPECT_EQ(qr.ecc, 'M');
  EXPECT_EQ(qr.cell, 4);
  const auto& text = std::get<LabelText>(label.items[1]);
  EXPECT_EQ(std::tie(text.x, text.y, text.font, text.rotation, text.xMul, text.yMul, text.content),
            std::make_tuple(264, 48, std::string("5"), 90, 2, 3, std::string("0001")));
  EXPECT_EQ(std::get<LabelBar>(label.items[2]).width, 400);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("does not know"), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find("font"), std::string::npos) << notes[1];

  // The image stays after printing, until CLS.
  printer.receive("PRINT 1\nCLS\nPRINT 1\n");
  // The first PRINT repeats the kept image; CLS then empties it, so the last label has no items.
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[1].items.size(), 3u);
  EXPECT_TRUE(printed[2].items.empty());
}

TEST(Display, ReadsTheFieldsOfItsLineAndSaysWhatIsWrongWithAnyOther) {
  const auto line = parseDisplayLine(displayLine());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->total, "400.75");
  EXPECT_EQ(line->bins, (std::array<std::string, 8>{"250.50", "150.25", "0.00", "0.00", "0.00",
                                                    "0.00", "0.00", "0.00"}));
  EXPECT_EQ(line->batch, "0001");
  EXPECT_EQ(displayLine().size(), kDisplayLineSize);

  const std::string withoutStx = " " + displayLine().substr(1);  // as long, but no STX
  for (const std::string& bad : {displayLine().substr(0, 40), withoutStx}) {
    EXPECT_FALSE(parseDisplayLine(bad));
    EXPECT_NE(describeDisplayLine(bad).find("not a display line"), std::string::npos);
  }
}

TEST(IoBox, TheBagComesBackABagDelayAfterTheGateClosed) {
  // Per the test name, 5 is the bag delay: the gate closes at 12, so the bag input returns at 17,
  // and not yet at 16.9.
  IoBox box(5);
  EXPECT_EQ(box.inputs(), kBagInput) << "a bag is in place at the start";
  box.setOutputs(kGateOutput | 1, 10);
  box.advanceTo(12);
  EXPECT_EQ(box.inputs(), kBagInput) << "the bag fills while the gate is open";
  box.setOutputs(1, 12);
  box.advanceTo(16.9);
  EXPECT_EQ(box.inputs(), 0);
  box.advanceTo(17);
  EXPECT_EQ(box.inputs(), kBagInput);
}

TEST(Options, TakeTheBusLayoutFromTheSettingsAndReportBadValues) {
  auto parsed = parseOptions({"--rate", "30,8,1.5", "--rate-bin", "3:20,5,1", "--silent", "14",
                              "--garble", "2:0.25", "--pace"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
  Options o = std::get<Options>(parsed);
  EXPECT_EQ(o.plant.hoppers[0].rate, (std::array<double, 3>{30, 8, 1.5}));
  EXPECT_EQ(o.plant.hoppers[2].rate, (std::array<double, 3>{20, 5, 1}));
  EXPECT_EQ(o.bus.faults[14].silent, 1);
  EXPECT_EQ(o.bus.faults[2].garble, 0.25);

  blend::Settings s = defaultSettings();
  s.CMPORT = "1203";
  s.CIPORT = "7";
  s.CDFIX = "100";
  s.CCPORT = "1:19200,E,8,1";
  applySettings(o, s);
  // Each digit of CMPORT "1203" fills one position in turn, and the rest stay 0.
  EXPECT_EQ(o.plant.indicator, (std::array<int, 8>{1, 2, 0, 3, 0, 0, 0, 0}));
  EXPECT_EQ(o.plant.ioBox, 7);
  EXPECT_EQ(o.plant.countsPerKg, 100);
  // One start bit, 8 data bits, one parity bit for E and one stop bit make 11 bits per byte at
  // 19200 baud.
  EXPECT_DOUBLE_EQ(o.bus.byteTime, 11.0 / 19200);

  // Each of these argument lists must come back as the error string rather than as Options.
  for (auto bad : std::vector<std::vector<std::string>>{{"--rate", "1,2"},
                                                        {"--contents", "9:5"},
                                                        {"--garble", "3:2"},
                                                        {"--frobnicate"},
                                                        {"--log"}})
    EXPECT_TRUE(std::holds_alternative<std::string>(parseOptions(bad))) << bad[0];
}

}  // namespace
}  // namespace plantsim
