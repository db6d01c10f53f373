// The serial link on a pseudo-terminal: the terminal's own settings are given back at close.
#include "port/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace voltwise {
namespace {

TEST(SerialLink, GivesTheTerminalItsSettingsBackAtClose) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master) | ::unlockpt(master), 0);
  const std::string device = ::ptsname(master);
  // A terminal as a shell leaves it: line editing and echo on, 9600 baud.
  const int keep = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(keep, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(keep, &before), 0);
  before.c_lflag |= ICANON | ECHO;
  ::cfsetspeed(&before, B9600);
  ASSERT_EQ(::tcsetattr(keep, TCSANOW, &before), 0);
  ASSERT_EQ(::tcgetattr(keep, &before), 0);
  {
    const auto link = open_serial_device(device, 57600);
    ASSERT_TRUE(link.ok()) << link.error();
    termios raw{};
    ASSERT_EQ(::tcgetattr(keep, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);  // the link's own, while it is open
  }
  termios after{};
  ASSERT_EQ(::tcgetattr(keep, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
  ::close(keep);
  ::close(master);
}

}  // namespace
}  // namespace voltwise
