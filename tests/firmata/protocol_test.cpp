// The Firmata messages a board sends, read byte by byte, and the settings of the board port.
#include <gtest/gtest.h>

#include "port/firmata.h"
#include "port/firmata_protocol.h"

namespace voltwise::firmata {
namespace {

std::vector<Message> parse(const std::vector<std::uint8_t>& bytes) {
  Parser p;
  std::vector<Message> out;
  for (auto b : bytes)
    if (auto m = p.feed(b)) out.push_back(*m);
  return out;
}

TEST(FirmataParser, ReadsEachMessageTheBoardSends) {
  auto m = parse({0xF9, 2,    5,                                         // version
                  0xF0, 0x79, 2,    5,    'S',  0,    'F',  0,    0xF7,  // firmware "SF"
                  0x91, 0x7F, 0x01,                                      // port 1: all eight high
                  0xE0, 0x2B, 0x05,                                      // A0 = 0x2AB
                  0xF0, 0x6C, 0x7F, 0,    1,    1,    1,    0x0B, 1,    0x7F,
                  2,    10,   0x7F, 0xF7, 0xF0, 0x6A, 0x7F, 0x7F, 0,    0xF7});
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(std::get<VersionReport>(m[0]).minor, 5);
  EXPECT_EQ(std::get<FirmwareReport>(m[1]).name, "SF");
  EXPECT_EQ(std::get<DigitalPortReport>(m[2]).port, 1);
  EXPECT_EQ(std::get<DigitalPortReport>(m[2]).levels, 0xFF);
  EXPECT_EQ(std::get<AnalogReport>(m[3]).value, 0x2AB);
  const auto& caps = std::get<CapabilityReport>(m[4]).modes;
  ASSERT_EQ(caps.size(), 3u);
  EXPECT_EQ(caps[0], 0u);
  EXPECT_EQ(caps[1], (1u << kModeInput) | (1u << kModeOutput) | (1u << kModeInputPullup));
  EXPECT_EQ(caps[2], 1u << kModeAnalog);
  EXPECT_EQ(std::get<AnalogMappingReport>(m[5]).channel, (std::vector<int>{-1, -1, 0}));
}

TEST(FirmataParser, FindsItsWayBackAfterNoiseAndCutMessages) {
  // Stray data bytes, a port message cut short by a new command, a system-exclusive message cut
  // short, an unknown one and one too long to keep: only the whole, known messages come out.
  std::vector<std::uint8_t> bytes{0x12, 0x34, 0x90, 0x01, 0xE0, 0x10, 0x00,  // cut, then A0=16
                                  0xF0, 0x79, 2,    0x91, 0x05, 0x00,        // cut sysex, port 1
                                  0xF0, 0x55, 1,    2,    3,    0xF7};       // unknown sysex
  bytes.push_back(0xF0);
  bytes.push_back(0x79);
  bytes.insert(bytes.end(), 10000, 'x');
  bytes.push_back(0xF7);
  bytes.insert(bytes.end(), {0xF9, 2, 4});
  auto m = parse(bytes);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(std::get<AnalogReport>(m[0]).value, 16);
  EXPECT_EQ(std::get<DigitalPortReport>(m[1]).levels, 5);
  EXPECT_EQ(std::get<VersionReport>(m[2]).minor, 4);
}

TEST(FirmataMessages, AreEncodedAsTheFirmwareReadsThem) {
  EXPECT_EQ(digital_port(1, 0x9E), (Bytes{0x91, 0x1E, 0x01}));
  EXPECT_EQ(set_pin_mode(15, kModeInputPullup), (Bytes{0xF4, 15, 0x0B}));
  EXPECT_EQ(report_digital(2, true), (Bytes{0xD2, 1}));
  EXPECT_EQ(report_analog(0, false), (Bytes{0xC0, 0}));
  EXPECT_EQ(sampling_interval(300), (Bytes{0xF0, 0x7A, 0x2C, 0x02, 0xF7}));
}

}  // namespace
}  // namespace voltwise::firmata

namespace voltwise {
namespace {

TEST(FirmataSettings, ReadsDeviceAndOptions) {
  struct Case {
    const char* text;
    const char* device;
    int baud;
    Input1 in1;
  } cases[] = {
      {"", "", 57600, Input1::Adc},
      {"/dev/ttyACM0", "/dev/ttyACM0", 57600, Input1::Adc},
      {"/dev/ttyUSB0,baud=115200,in1=pin", "/dev/ttyUSB0", 115200, Input1::Pin},
      {",in1=adc", "", 57600, Input1::Adc},
      {"in1=pin", "", 57600, Input1::Pin},
  };
  for (const auto& c : cases) {
    auto s = FirmataSettings::parse(c.text);
    ASSERT_TRUE(s.ok()) << c.text << ": " << s.error();
    EXPECT_EQ(s->device, c.device) << c.text;
    EXPECT_EQ(s->baud, c.baud) << c.text;
    EXPECT_EQ(s->in1, c.in1) << c.text;
  }
  for (const char* bad :
       {"/dev/ttyACM0,baud=fast", "/dev/ttyACM0,in1=d11", "/dev/x,speed=9600", "/dev/x,baud=-5"}) {
    const auto s = FirmataSettings::parse(bad);
    ASSERT_FALSE(s.ok()) << bad;
    EXPECT_NE(s.error().find("VOLTWISE_FIRMATA"), std::string::npos) << s.error();
  }
}

}  // namespace
}  // namespace voltwise
