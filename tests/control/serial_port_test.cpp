#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "control/indicator_link.h"
#include "control/plant_bus.h"
#include "control/serial_port.h"
#include "data/table/child_process.h"
#include "line_support.h"

#include <thread>

namespace blend {
namespace {

TEST(ReceiveRing, KeepsTheNewestBytesWhenItOverflows) {
  std::string sent;
  for (int i = 0; i < 3000; ++i) sent += static_cast<char>(i * 7 % 251);
  for (std::size_t chunk : {std::size_t{1000}, std::size_t{3000}}) {
    SCOPED_TRACE(chunk);
    ReceiveRing ring;
    ring.put("ab", 2);
    EXPECT_EQ(ring.take(1), "a");
    EXPECT_FALSE(ring.takeOverflow());
    for (std::size_t at = 0; at < sent.size(); at += chunk)
      ring.put(sent.data() + at, std::min(chunk, sent.size() - at));
    EXPECT_EQ(ring.size(), ReceiveRing::kCapacity);
    EXPECT_TRUE(ring.takeOverflow());
    EXPECT_FALSE(ring.takeOverflow()) << "reading the flag clears it";
    std::string got = ring.take(1024);
    got += ring.take(5000);
    EXPECT_EQ(got, sent.substr(sent.size() - ReceiveRing::kCapacity));
    EXPECT_EQ(ring.take(10), "");
  }
}

TEST(LineSettings, AcceptsTheUsualFormsAndNothingElse) {
  const auto s = parseLineSettings("COM1:19200,e,7,2");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->baud, 19200);
  EXPECT_EQ(s->parity, 'E');
  EXPECT_EQ(s->dataBits, 7);
  EXPECT_EQ(s->stopBits, 2);
  // The setting is cut at 12 characters, which can leave a trailing comma.
  EXPECT_TRUE(parseLineSettings("COM1:19200,N,8,"));
  EXPECT_TRUE(parseLineSettings("9600"));
  for (const char* bad : {"COM1:9601,N,8,1", "COM1:9600,Q,8,1", "COM1:9600,N,9,1",
                          "COM1:9600,N,8,3", "COM1:,N,8,1", "COM1 9600", "9600,N,8,1,P"})
    EXPECT_FALSE(parseLineSettings(bad)) << bad;
}

class PortOpen : public ::testing::Test {
 protected:
  PortOpen() { setenv("BLENDCTL_COM1", peer.path.c_str(), 1); }
  test::PtyPeer peer;
  test::Station station;
};

TEST_F(PortOpen, AppliesTheLineSettingsRaw) {
  // A pseudo-terminal keeps no character format beyond the stop bits; the speed it keeps.
  station.settings.CCPORT = "1:4800,N,8,2";
  PlantBus bus(station.context);
  ASSERT_TRUE(COPEN(bus));
  const termios tio = peer.settings();
  EXPECT_EQ(cfgetospeed(&tio), B4800);
  EXPECT_EQ(tio.c_cflag & CSTOPB, CSTOPB);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u) << "LF must not become CR LF";
  EXPECT_EQ(tio.c_iflag & (ICRNL | IXON), 0u) << "CR and XON/XOFF must arrive as bytes";
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);

  EXPECT_EQ(bus.port.read(), "") << "a read returns at once";
  peer.send(std::string("\r\n\x11\x13\0", 5));
  std::string got;
  for (int i = 0; i < 20000 && got.size() < 5; ++i) {
    got += bus.port.read();
    station.clock.sleep(0.001);
  }
  EXPECT_EQ(got, std::string("\r\n\x11\x13\0", 5));
}

TEST_F(PortOpen, FailsWithItsMessage) {
  const struct {
    const char* ccport;
    const char* device;  // nullptr: the test's terminal
  } cases[] = {
      {"1:9600,N,8,1", "/nonexistent/ttyX"},
      {"1:9600,N,8,1", "/dev/null"},  // not a serial line
      {"X:9600,N,8,1", nullptr},
      {"1:9601,N,8,1", nullptr},
      {"1-9600,N,8,1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ccport) + " " + (c.device ? c.device : "pty"));
    setenv("BLENDCTL_COM1", c.device ? c.device : peer.path.c_str(), 1);
    station.settings.CCPORT = c.ccport;
    station.ui.expectMessage("ไม่สามารถเปิด COM.PORT ได้", "  ส่วนการอ่านค่าน้ำหนัก");
    PlantBus bus(station.context);
    EXPECT_FALSE(COPEN(bus));
    EXPECT_FALSE(bus.port.isOpen());
  }
}

TEST_F(PortOpen, IsHeldByOneTaskAtATime) {
  station.settings.CCPORT = "1:9600,N,8,1";
  PlantBus first(station.context);
  ASSERT_TRUE(COPEN(first));
  SerialPort second;
  EXPECT_FALSE(second.open(1, "9600,N,8,1"));
  first.port.close();
  EXPECT_TRUE(second.open(1, "9600,N,8,1"));
}

// Root opens a port in exclusive mode regardless, which hides a port that keeps that mode after
// it is closed: here the opens run in a program of their own as an ordinary user. Under root
// that is nobody (65534), who is given the terminal the way an installation gives its serial
// lines to the station's user.
// port_user with these arguments as an ordinary user (nobody) when the tests run as root, the
// terminal given to that user; empty with the reason when that cannot be done here.
std::pair<std::vector<std::string>, std::string> asOrdinaryUser(const std::string& terminal,
                                                                std::vector<std::string> args) {
  std::vector<std::string> command{PORT_USER_PATH};
  command.insert(command.end(), args.begin(), args.end());
  if (geteuid() == 0) {
    const auto found = [](std::initializer_list<const char*> paths) -> std::string {
      for (const char* p : paths)
        if (access(p, X_OK) == 0) return p;
      return {};
    };
    if (const std::string setpriv = found({"/usr/bin/setpriv", "/bin/setpriv"}); !setpriv.empty())
      command.insert(command.begin(),
                     {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    else if (const std::string runuser = found({"/usr/sbin/runuser", "/sbin/runuser"});
             !runuser.empty())
      command.insert(command.begin(), {runuser, "-u", "nobody", "--"});
    else
      return {{}, "neither setpriv nor runuser to run a program as an ordinary user"};
    if (chown(terminal.c_str(), 65534, 65534) != 0)
      return {{}, std::string("the terminal cannot be given to nobody: ") + std::strerror(errno)};
  }
  return {command, {}};
}

TEST_F(PortOpen, OpensAgainForAnOrdinaryUserOnceClosed) {
  const auto [command, why] = asOrdinaryUser(peer.path, {});
  if (command.empty()) GTEST_SKIP() << why;

  test::ChildProcess user(command);
  const auto first = user.readLine();
  if (!first || !first->starts_with("uid ") || *first == "uid 0")
    GTEST_SKIP() << "cannot run a program as an ordinary user here: " << first.value_or("");
  std::string said;
  while (const auto line = user.readLine()) said += *line + "\n";
  EXPECT_EQ(user.wait(), 0) << said;
  EXPECT_EQ(test::hexBytes(peer.receive(6, 5)),
            test::hexBytes(std::string{STX, 1, 'R', '!', CR, LF}))
      << "the port opened again carries the request";
}

TEST(PortNames, FollowTheEnvironmentElseTheSystemsSerialLines) {
  unsetenv("BLENDCTL_COM3");
  EXPECT_EQ(serialDeviceName(3), "/dev/ttyS2");
  setenv("BLENDCTL_COM3", "/tmp/ttyPLANT", 1);
  EXPECT_EQ(serialDeviceName(3), "/tmp/ttyPLANT");
  unsetenv("BLENDCTL_COM3");
}

// A station killed while it holds the line cannot give back the terminal's exclusive mode. On a
// real serial line the mode goes with the line's last close; plantsim keeps the station's side
// open, so it gives the mode back itself once no station holds the line's lock. Without that, an
// ordinary user's next station could not open the line at all.
TEST(PortOnPlant, OpensAgainForAnOrdinaryUserAfterAStationWasKilled) {
  test::PlantSimProcess plant({"--speed", "20"});
  ASSERT_FALSE(plant.device.empty());
  setenv("BLENDCTL_COM1", plant.device.c_str(), 1);
  auto [hold, why] = asOrdinaryUser(plant.device, {"hold"});
  if (hold.empty()) GTEST_SKIP() << why;
  test::ChildProcess station(hold);
  const auto user = station.readLine();
  if (!user || *user == "uid 0") GTEST_SKIP() << "cannot run a program as an ordinary user here";
  ASSERT_EQ(station.readLine(), "open");
  station.kill();
  station.wait();
  std::this_thread::sleep_for(std::chrono::seconds(1));  // plantsim looks twice a second

  test::ChildProcess next(asOrdinaryUser(plant.device, {}).first);
  std::string said;
  while (const auto line = next.readLine()) said += *line + "\n";
  EXPECT_EQ(next.wait(), 0) << said;
  unsetenv("BLENDCTL_COM1");
}

}  // namespace
}  // namespace blend
