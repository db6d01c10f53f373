// The ppdev backend's system calls through its seam: the order of the ioctls and the one clear
// line for each way the device can be out of reach.
#include "port/ppdev.h"

#include <gtest/gtest.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

namespace voltwise {
namespace {

class FakePpdev : public PpdevSystem {
 public:
  int open_device(const std::string& path) override {
    calls.push_back("open " + path);
    if (open_errno) {
      errno = *open_errno;
      return -1;
    }
    return 7;
  }
  int ioctl_call(int fd, unsigned long request, void* arg) override {
    calls.push_back(name(request) + " " + std::to_string(fd));
    if (request == PPCLAIM && !claim_errnos.empty()) {
      errno = claim_errnos.front();
      claim_errnos.erase(claim_errnos.begin());
      return -1;
    }
    if (request == PPCLAIM && claim_errno) {
      errno = *claim_errno;
      return -1;
    }
    if (request == PPWDATA) data.push_back(*static_cast<unsigned char*>(arg));
    if (request == PPRSTATUS) *static_cast<unsigned char*>(arg) = status;
    return 0;
  }
  void close_device(int fd) override { calls.push_back("close " + std::to_string(fd)); }
  std::map<int, std::string> discover() override {
    calls.push_back("discover");
    return found;
  }

  static std::string name(unsigned long request) {
    if (request == PPEXCL) return "excl";
    if (request == PPCLAIM) return "claim";
    if (request == PPRELEASE) return "release";
    if (request == PPSETMODE) return "setmode";
    if (request == PPWDATA) return "wdata";
    if (request == PPRSTATUS) return "rstatus";
    return "other";
  }

  std::map<int, std::string> found{{0x378, "/dev/parport0"}};
  std::optional<int> open_errno, claim_errno;
  std::vector<int> claim_errnos;  // answered once each, before claim_errno
  unsigned char status = 0x5A;
  std::vector<std::string> calls;
  std::vector<int> data;
};

TEST(Ppdev, ClaimsOnFirstUseThenWritesAndReads) {
  FakePpdev sys;
  {
    PpdevPort port(sys, {});
    port.write(0x378, 0);
    port.write(0x378, 165);
    EXPECT_EQ(port.read(0x379), 0x5A);
    EXPECT_EQ(sys.data, (std::vector<int>{0, 165}));
    EXPECT_EQ(sys.calls,
              (std::vector<std::string>{"discover", "open /dev/parport0", "excl 7", "claim 7",
                                        "setmode 7", "wdata 7", "wdata 7", "rstatus 7"}));
  }
  // Released and closed when the port goes.
  EXPECT_EQ(sys.calls.back(), "close 7");
  EXPECT_EQ(sys.calls[sys.calls.size() - 2], "release 7");
}

TEST(Ppdev, ExplicitDeviceMapWinsOverDiscovery) {
  FakePpdev sys;
  PpdevPort port(sys, {{0x378, "/dev/parport3"}});
  port.read(0x379);
  EXPECT_EQ(sys.calls[1], "open /dev/parport3");
  const auto map = parse_ppdev_map("378=/dev/parport1,3BC=/dev/parport2");
  ASSERT_TRUE(map.ok()) << map.error();
  EXPECT_EQ(map->at(0x378), "/dev/parport1");
  EXPECT_EQ(map->at(0x3BC), "/dev/parport2");
  const auto bad = parse_ppdev_map("379=/dev/parport1");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("379=/dev/parport1"), std::string::npos);
}

// On a machine with one port, the other two addresses are an empty bus: the port key steps
// through them and the pages go on, reading 0xFF there.
TEST(Ppdev, AddressWithNoDeviceIsAnEmptyBusWhileAnotherIsServed) {
  FakePpdev sys;
  PpdevPort port(sys, {});
  port.write(0x278, 5);
  EXPECT_EQ(port.read(0x279), 0xFF);
  EXPECT_EQ(port.read(0x3BD), 0xFF);
  port.write(0x378, 9);
  EXPECT_EQ(port.read(0x379), 0x5A);
  EXPECT_EQ(sys.data, (std::vector<int>{9}));
  EXPECT_EQ(sys.calls, (std::vector<std::string>{"discover", "open /dev/parport0", "excl 7",
                                                 "claim 7", "setmode 7", "wdata 7", "rstatus 7"}));
}

TEST(Ppdev, EachFailureGivesOneClearLineAndNoAccessAfterwards) {
  struct Case {
    const char* what;
    std::map<int, std::string> found;
    std::optional<int> open_errno, claim_errno;
    const char* names;
    const char* says;
  };
  const Case cases[] = {
      {"no device reported", {}, std::nullopt, std::nullopt, "&H378", "no /dev/parportN"},
      {"no such device",
       {{0x378, "/dev/parport0"}},
       ENOENT,
       std::nullopt,
       "/dev/parport0",
       "no such device"},
      {"no permission",
       {{0x378, "/dev/parport0"}},
       EACCES,
       std::nullopt,
       "/dev/parport0",
       "permission denied"},
      {"claim refused, busy",
       {{0x378, "/dev/parport0"}},
       std::nullopt,
       EBUSY,
       "/dev/parport0",
       "held by another driver or program"},
      // Exclusive access refused while the printer driver has the port.
      {"exclusive claim refused",
       {{0x378, "/dev/parport0"}},
       std::nullopt,
       ENXIO,
       "/dev/parport0",
       "sudo rmmod lp"},
      {"claim failing otherwise",
       {{0x378, "/dev/parport0"}},
       std::nullopt,
       EIO,
       "/dev/parport0",
       "cannot claim the port"},
  };
  for (const Case& c : cases) {
    FakePpdev sys;
    sys.found = c.found;
    sys.open_errno = c.open_errno;
    sys.claim_errno = c.claim_errno;
    PpdevPort port(sys, {});
    std::string message;
    try {
      port.write(0x378, 0);
    } catch (const PortError& e) {
      message = e.what();
    }
    ASSERT_FALSE(message.empty()) << c.what;
    EXPECT_NE(message.find(c.names), std::string::npos) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    // Nothing reaches the system afterwards, on any port.
    const auto calls = sys.calls;
    EXPECT_THROW(port.read(0x379), PortError) << c.what;
    EXPECT_THROW(port.write(0x278, 1), PortError) << c.what;
    EXPECT_EQ(sys.calls, calls) << c.what;
    EXPECT_TRUE(sys.data.empty()) << c.what;
    // A refused claim closes the device it opened.
    if (c.claim_errno) {
      EXPECT_EQ(calls.back(), "close 7");
    }
  }
}

// A signal during the claim is no refusal: the claim is asked for again and the port works.
TEST(Ppdev, InterruptedClaimIsRetried) {
  FakePpdev sys;
  sys.claim_errnos = {EINTR, EINTR};
  PpdevPort port(sys, {});
  port.write(0x378, 3);
  EXPECT_EQ(sys.data, (std::vector<int>{3}));
  EXPECT_EQ(sys.calls,
            (std::vector<std::string>{"discover", "open /dev/parport0", "excl 7", "claim 7",
                                      "claim 7", "claim 7", "setmode 7", "wdata 7"}));
}

// A device named by hand that the kernel reports no port for: ENXIO then means no port, not busy.
TEST(Ppdev, DeviceWithoutAPortBehindItHasItsOwnLine) {
  FakePpdev sys;
  sys.claim_errno = ENXIO;
  PpdevPort port(sys, {{0x378, "/dev/parport5"}});
  try {
    port.write(0x378, 0);
    FAIL() << "no refusal";
  } catch (const PortError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("/dev/parport5: no parallel port behind this device"), std::string::npos) << m;
  }
  EXPECT_EQ(sys.calls, (std::vector<std::string>{"discover", "open /dev/parport5", "excl 7",
                                                 "claim 7", "close 7"}));
}

// Discovery itself, on /proc trees made for the test.
class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("voltwise-parport-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void port(const std::string& folder, const std::string& base_addr) {
    std::filesystem::create_directories(root_ / folder);
    std::ofstream(root_ / folder / "base-addr") << base_addr;
  }
  std::map<int, std::string> found() { return discover_ppdev_ports(root_.string()); }
  std::filesystem::path root_;
};

TEST_F(Discovery, OnePortTwoPortsAndNone) {
  EXPECT_TRUE(found().empty());
  EXPECT_TRUE(discover_ppdev_ports((root_ / "missing").string()).empty());
  port("parport0", "888\t0\n");
  std::filesystem::create_directories(root_ / "default");  // the kernel's own settings folder
  EXPECT_EQ(found(), (std::map<int, std::string>{{0x378, "/dev/parport0"}}));
  port("parport1", "632\t1656\n");
  EXPECT_EQ(found(),
            (std::map<int, std::string>{{0x378, "/dev/parport0"}, {0x278, "/dev/parport1"}}));
}

TEST_F(Discovery, OddOrUnreadableFilesAreLeftOut) {
  port("parport0", "956\t0\n");
  const std::pair<const char*, const char*> odd[] = {
      {"parport1", ""},          {"parport2", "abc\n"},
      {"parport3", "-888\t0\n"}, {"parport4", "99999999999999999999\n"},
      {"parport5", "888x\n"},    {"parportX", "632\n"},
      {"parport", "632\n"}};
  for (const auto& [folder, text] : odd) port(folder, text);
  std::filesystem::create_directories(root_ / "parport6" / "base-addr");  // not a file
  std::filesystem::create_directories(root_ / "parport7");                // no file at all
  EXPECT_EQ(found(), (std::map<int, std::string>{{0x3BC, "/dev/parport0"}}));
  // Leading blanks and a missing second number are fine; the same base twice goes to the lowest N.
  port("parport12", "  632\n");
  port("parport10", "632\t0\n");
  EXPECT_EQ(found(),
            (std::map<int, std::string>{{0x3BC, "/dev/parport0"}, {0x278, "/dev/parport10"}}));
}

// The port as the programs build it, on a fake tree: the device /proc names is the one opened.
TEST_F(Discovery, LinuxSystemOpensTheReportedDevice) {
  port("parport2", "888\t0\n");
  const auto sys = make_linux_ppdev_system(root_.string());
  PpdevPort p(*sys, {});
  try {
    p.write(0x378, 0);
  } catch (const PortError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("/dev/parport2: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace voltwise

#include "support/suite_fixture.h"

namespace voltwise {
namespace {

// The real program on an unreachable device ends with the device's one line and status 1.
TEST(Ppdev, ProgramOnAMissingDeviceEndsWithItsLine) {
  testing::SuiteDir d;
  ::setenv("VOLTWISE_PORT", "ppdev", 1);
  ::setenv("VOLTWISE_PPDEV", "378=/dev/voltwise-no-such-port", 1);
  const auto r = d.run("ZEMOE001", "{IDLE 5}");
  ::unsetenv("VOLTWISE_PORT");
  ::unsetenv("VOLTWISE_PPDEV");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.message.find("/dev/voltwise-no-such-port: no such device"), std::string::npos)
      << r.message;
  EXPECT_EQ(r.message.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace voltwise
