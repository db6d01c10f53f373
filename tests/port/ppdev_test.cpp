// The ppdev backend's system calls through its seam: the order of the ioctls and the one clear
// line for each way the device can be out of reach.
#include "port/ppdev.h"

#include <gtest/gtest.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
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
    if (request == PPCLAIM) return "claim";
    if (request == PPRELEASE) return "release";
    if (request == PPSETMODE) return "setmode";
    if (request == PPWDATA) return "wdata";
    if (request == PPRSTATUS) return "rstatus";
    return "other";
  }

  std::map<int, std::string> found{{0x378, "/dev/parport0"}};
  std::optional<int> open_errno, claim_errno;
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
              (std::vector<std::string>{"discover", "open /dev/parport0", "claim 7", "setmode 7",
                                        "wdata 7", "wdata 7", "rstatus 7"}));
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
  std::string error;
  const auto map = parse_ppdev_map("378=/dev/parport1,3BC=/dev/parport2", error);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->at(0x378), "/dev/parport1");
  EXPECT_EQ(map->at(0x3BC), "/dev/parport2");
  EXPECT_FALSE(parse_ppdev_map("379=/dev/parport1", error));
  EXPECT_NE(error.find("379=/dev/parport1"), std::string::npos);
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
  EXPECT_EQ(sys.calls, (std::vector<std::string>{"discover", "open /dev/parport0", "claim 7",
                                                 "setmode 7", "wdata 7", "rstatus 7"}));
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
      {"claim refused",
       {{0x378, "/dev/parport0"}},
       std::nullopt,
       EBUSY,
       "/dev/parport0",
       "held by another driver"},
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
