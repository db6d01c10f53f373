// The board port against a scripted board on a pseudo-terminal: what it sends for the port's
// writes, how it builds the status register, the converter it answers itself, and every way
// start-up and a run can fail.
#include "firmata/fake_board.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "firmata/board_support.h"
#include "interface/interface_support.h"
#include "port/firmata.h"

namespace voltwise::testing {
namespace {

using Script = FakeBoard::Script;

std::unique_ptr<FirmataBoard> connect(FakeBoard& fake, Input1 in1 = Input1::Adc) {
  FirmataSettings s;
  s.device = fake.device();
  s.in1 = in1;
  auto board = connect_firmata_board(s, "/dev", nullptr, [](const std::string&) {});
  EXPECT_TRUE(board.ok()) << board.error();
  return board ? std::move(*board) : nullptr;
}

TEST(FirmataBoardPort, SetsTheModesAndPullUpsTheWiringNeeds) {
  FakeBoard fake(Script::Uno);
  auto board = connect(fake);
  ASSERT_TRUE(board);
  const auto in = fake.received();
  auto has = [&](std::vector<std::uint8_t> m) {
    return std::search(in.begin(), in.end(), m.begin(), m.end()) != in.end();
  };
  for (int pin = 2; pin <= 9; ++pin) EXPECT_TRUE(has({0xF4, std::uint8_t(pin), 1})) << pin;
  for (int pin : {10, 11, 12, 15, 16}) EXPECT_TRUE(has({0xF4, std::uint8_t(pin), 0x0B})) << pin;
  EXPECT_TRUE(has({0xF4, 14, 2}));                // A0 analogue
  EXPECT_TRUE(has({0xD1, 1}) && has({0xD2, 1}));  // the input pins' ports report
  EXPECT_TRUE(has({0xF0, 0x7A, 1, 0, 0xF7}));     // sampled every millisecond
}

TEST(FirmataBoardPort, SendsOneMessageForEachBoardPortAChangeTouches) {
  FakeBoard fake(Script::Uno);
  auto board = connect(fake);
  ASSERT_TRUE(board);
  // Data bits 0 to 5 are D2 to D7 (port 0, bits 2 to 7), bits 6 and 7 are D8 and D9 (port 1,
  // bits 0 and 1); port 1 also carries the pull-ups of D10 to D12 and A1 (bits 2, 3, 4, 7).
  const auto before0 = fake.port_messages(0).size(), before1 = fake.port_messages(1).size();
  board->write(0x378, 0x85);  // D2, D4, D9
  board->write(0x278, 0x85);  // the same byte through another address: nothing new
  board->write(0x378, 0x84);  // only D2 changes: only port 0
  board->write(0x37A, 0xFF);  // not a data register
  ASSERT_TRUE(eventually([&] { return fake.port_messages(0).size() >= before0 + 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto p0 = fake.port_messages(0), p1 = fake.port_messages(1);
  ASSERT_EQ(p0.size(), before0 + 2);
  ASSERT_EQ(p1.size(), before1 + 1);
  EXPECT_EQ(p0[before0], 0x14);
  EXPECT_EQ(p0[before0 + 1], 0x10);
  EXPECT_EQ(p1[before1], 0x02 | 0x1C | 0x80);
  // On the way out the data pins are written 0, the pull-ups stay.
  board.reset();
  ASSERT_TRUE(eventually([&] { return fake.port_messages(1).size() == before1 + 2; }));
  EXPECT_EQ(fake.port_messages(0).back(), 0);
  EXPECT_EQ(fake.port_messages(1).back(), 0x1C | 0x80);
}

TEST(FirmataBoardPort, KeepsOnlyTheNewestLevelsWhileTheLinkIsFull) {
  // A page that toggles a data line flat out (the converter's clock, say) sends no more than
  // the link carries, and the levels it leaves are the ones the board ends with.
  FakeBoard fake(Script::Uno);
  auto board = connect(fake);
  ASSERT_TRUE(board);
  const auto before = fake.port_messages(0).size();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000; ++i) board->write(0x378, static_cast<std::uint8_t>(i & 3));
  board->write(0x378, 0x21);
  const double took_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(eventually([&] {
    board->read(0x379);  // the page goes on reading
    return !fake.port_messages(0).empty() && fake.port_messages(0).back() == 0x84;
  }));
  // 57600 baud: 1920 three-byte messages a second, and a burst of 16 at the start.
  const auto sent = fake.port_messages(0).size() - before;
  EXPECT_LE(sent, 16 + 1920 * (took_s + 0.05)) << took_s << " s";
  EXPECT_GE(sent, 2u);
}

TEST(FirmataBoardPort, ABurstOfReportsEndsOnTheNewestLevel) {
  // While nothing reads the link (the menu, a power page) the board goes on reporting (as much
  // as the line holds); the level the page then reads is the last reported.
  for (const int reports : {300, 1000}) {
    FakeBoard fake(Script::Uno);
    auto board = connect(fake, Input1::Pin);
    ASSERT_TRUE(board);
    for (int i = 0; i < reports; ++i) fake.set_port(1, (i % 2) ? 0xFF : 0xFB);  // D10 toggles
    fake.set_port(1, 0xFF);                                                     // last: high
    EXPECT_TRUE(eventually(
        [&] {
          board->read(0x379);
          return board->kept_reports() == 0 && (board->read(0x379) & 8) != 0;
        },
        std::chrono::milliseconds(5000)))
        << reports << ": " << board->kept_reports() << " kept";
    EXPECT_LE(board->kept_reports(), FirmataBoard::kMaxKept);
  }
}

TEST(FirmataBoardPort, ABoardThatStopsReadingKeepsWhatWaitsBounded) {
  // The scope writes all the time; the board takes nothing for 5 s: only the newest levels wait.
  FakeBoard fake(Script::Uno);
  auto board = connect(fake);
  ASSERT_TRUE(board);
  fake.stop_reading();
  std::size_t most = 0, most_late = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(5); ++i) {
    board->write(0x378, static_cast<std::uint8_t>(i & 3));
    board->read(0x379);
    most = std::max(most, board->bytes_waiting());
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(4))
      most_late = std::max(most_late, board->bytes_waiting());
  }
  EXPECT_LE(most, 256u);
  EXPECT_LE(most_late, most);
}

TEST(FirmataBoardPort, A0ReportingStopsWhenThePageEnds) {
  FakeBoard fake(Script::Uno);
  auto board = connect(fake);
  ASSERT_TRUE(board);
  board->write(0x378, 0);  // the converter selected: A0 is wanted
  board->write(0x378, 2);
  auto count = [&](std::uint8_t on) {
    const auto in = fake.received();
    int n = 0;
    for (std::size_t i = 0; i + 1 < in.size(); ++i) n += in[i] == 0xC0 && in[i + 1] == on;
    return n;
  };
  const int offs = count(0);
  board->page_ended();
  EXPECT_TRUE(eventually([&] { return count(0) == offs + 1; })) << count(0);
  EXPECT_GE(count(1), 1);
}

TEST(FirmataBoardPort, BuildsTheStatusRegisterFromTheReportedLevels) {
  // Input n is bit n + 3 at every status address, input 4 (A2) reads inverted, bits 0 to 2
  // read 0; input 1 is the converter (low while idle) or D11.
  struct Case {
    Input1 in1;
    int port1, port2;  // D10 = port 1 bit 2, D11 bit 3, D12 bit 4, A1 bit 7; A2 = port 2 bit 0
    int status;
  } cases[] = {
      {Input1::Adc, 0xFF, 0xFF, 8 | 32 | 64},  {Input1::Pin, 0xFF, 0xFF, 8 | 16 | 32 | 64},
      {Input1::Pin, 0x00, 0x00, 128},          {Input1::Pin, 0x08, 0x01, 16},
      {Input1::Adc, 0x7F, 0xFE, 8 | 32 | 128},
  };
  for (const auto& c : cases) {
    FakeBoard fake(Script::Uno);
    fake.set_port(1, c.port1);
    fake.set_port(2, c.port2);
    auto board = connect(fake, c.in1);
    ASSERT_TRUE(board);
    for (int address : {0x379, 0x279, 0x3BD})
      EXPECT_TRUE(eventually([&] { return board->read(address) == c.status; }))
          << address << ": " << int(board->read(address)) << " for " << c.status;
    EXPECT_EQ(board->read(0x378), 0xFF);
    // A change is seen without waiting on the board: the next reads give it.
    fake.set_port(1, c.port1 ^ 0x04);
    EXPECT_TRUE(eventually([&] { return board->read(0x379) == (c.status ^ 8); }));
  }
}

TEST(FirmataBoardPort, AnswersTheSerialConverterFromA0) {
  FakeBoard fake(Script::Uno);
  auto board = connect(fake);
  ASSERT_TRUE(board);
  auto convert = [&] {
    board->write(0x378, 2);
    int value = 0;
    for (int i = 0; i < 8; ++i) {
      board->write(0x378, 1);
      value = value * 2 + ((board->read(0x379) & 16) ? 1 : 0);
      board->write(0x378, 0);
    }
    return value;
  };
  for (int a0 : {0x2AB, 0, 1023, 512}) {
    fake.set_analog(a0);
    EXPECT_TRUE(eventually([&] { return convert() == a0 >> 2; })) << a0 << ": " << convert();
  }
}

// Runs of the interfacing module on the fake: every failure is one line naming the device, with
// exit status 1 and the hand-off file as it was.
TEST(FirmataBoardFailures, StartUpEndsWithOneLineNamingTheDevice) {
  struct Case {
    Script script;
    const char* says;
  } cases[] = {
      {Script::Silent, "no Firmata answer within 5 s (load StandardFirmata"},
      {Script::WrongName, "runs \"Blink.ino\", not StandardFirmata"},
      {Script::FewPins,
       "lacks D9 as an output, D10 as an input, D11 as an input, D12 as an input, "
       "A1 as an input, A2 as an input (the port needs"},
      // The check stops at the first pin out of reach (no shift past the ports' bits).
      {Script::ManyPins,
       ": A1 is board pin 998, beyond the pins 0 to 127 that port messages reach (the port "
       "needs outputs D2 to D9, inputs D10 to D12, A1 and A2, and analogue input A0: use an Uno "
       "or a Nano)"},
  };
  for (const auto& c : cases) {
    FakeBoard fake(c.script);
    BoardSettings settings(fake.device(), ",in1=pin");
    SuiteDir d;
    const std::string handoff_before = handoff(0, kFirstEntry);
    const auto start = std::chrono::steady_clock::now();
    auto r = run_topic(d, 0, "{IDLE 100}M");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(7));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.message.find(fake.device() + ": "), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), handoff_before);
  }
}

TEST(FirmataBoardFailures, AFirmwareNameIsShownAsPrintableTextOnly) {
  // Escape sequences that would set the terminal's title and clear it, a newline, and more
  // than fits in a message.
  const std::string name = "\x1b]0;owned\x07\x1b[2J\nBlink\\" + std::string(80, 'x');
  FakeBoard fake(Script::WrongName, name);
  BoardSettings settings(fake.device(), ",in1=pin");
  SuiteDir d;
  auto r = run_topic(d, 0, "{IDLE 100}M");
  EXPECT_EQ(r.exit_status, 1);
  const std::string shown =
      "\\x1B]0;owned\\x07\\x1B[2J\\x0ABlink\\\\" + std::string(27, 'x') + "...";
  EXPECT_EQ(shown.size(), 64u);
  EXPECT_NE(r.message.find("the board runs \"" + shown + "\", not StandardFirmata"),
            std::string::npos)
      << r.message;
  EXPECT_TRUE(std::all_of(r.message.begin(), r.message.end(), [](char c) {
    return c >= 0x20 && c < 0x7F;
  })) << r.message;
}

TEST(FirmataBoardFailures, ABoardUnpluggedMidRunEndsTheRun) {
  FakeBoard fake(Script::Uno);
  BoardSettings settings(fake.device());
  SuiteDir d;
  std::thread unplug([&] {
    eventually([&] { return fake.port_messages(0).size() >= 2; }, std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fake.hang_up();
  });
  // The display page, then a long wait: the board goes during it.
  auto r = run_topic(d, 0, "1{IDLE 20000}M");
  unplug.join();
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.message.find(fake.device() + ": the board went away"), std::string::npos)
      << r.message;
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), handoff(0, kFirstEntry));
  EXPECT_LT(r.elapsed_us, 10'000'000);
}

TEST(FirmataBoardFailures, PermissionDeniedSaysWhichGroupToJoin) {
  // Opened as a user outside the device's group: a test run as root acts as nobody for this.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to open the device as another user";
  FakeBoard fake(Script::Uno);
  ::chmod(fake.device().c_str(), 0600);
  ASSERT_EQ(::seteuid(65534), 0);
  const auto opened = open_serial_device(fake.device(), 57600);
  ASSERT_EQ(::seteuid(0), 0);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), fake.device() +
                                ": permission denied (add your user to group dialout with "
                                "'sudo adduser $USER dialout', then log in again)");
}

// Discovery on a folder standing for /dev, its devices links to fake boards.
class DeviceFolder {
 public:
  DeviceFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("voltwise-dev-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  ~DeviceFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  void link(const std::string& name, const std::string& target) {
    std::filesystem::create_symlink(target, path_ / name);
  }
  std::string path() const { return path_.string(); }

 private:
  static inline int counter_ = 0;  // NOLINT(readability-identifier-naming): a member like the rest
  std::filesystem::path path_;
};

TEST(FirmataDiscovery, TakesTheFirstDeviceWhoseBoardAnswers) {
  FakeBoard wrong(Script::WrongName), uno(Script::Uno), later(Script::Uno);
  DeviceFolder dev;
  dev.link("ttyACM0", dev.path() + "/nothing");  // unplugged
  dev.link("ttyACM1", wrong.device());
  dev.link("ttyUSB0", uno.device());
  dev.link("ttyUSB1", later.device());
  dev.link("ttyS0", uno.device());  // not a USB serial device: never tried
  std::vector<std::string> shown;
  auto board = connect_firmata_board({}, dev.path(), nullptr,
                                     [&](const std::string& s) { shown.push_back(s); });
  ASSERT_TRUE(board.ok()) << board.error();
  EXPECT_EQ((*board)->device(), dev.path() + "/ttyUSB0");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "CONNECTING TO THE BOARD ON " + dev.path() + "/ttyUSB0");
}

TEST(FirmataDiscovery, SaysWhichDevicesItTried) {
  FakeBoard wrong(Script::WrongName);
  DeviceFolder dev;
  const auto none = connect_firmata_board({}, dev.path(), nullptr, [](const std::string&) {});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "no board found: there is no " + dev.path() + "/ttyACM* or " +
                              dev.path() +
                              "/ttyUSB* device (plug the board in, or name its device with "
                              "VOLTWISE_FIRMATA=/dev/ttyACM0)");
  dev.link("ttyACM10", wrong.device());
  dev.link("ttyACM9", dev.path() + "/nothing");
  const auto tried = connect_firmata_board({}, dev.path(), nullptr, [](const std::string&) {});
  ASSERT_FALSE(tried.ok());
  const std::string& error = tried.error();
  EXPECT_EQ(error.rfind("no board found; tried " + dev.path() + "/ttyACM9: no such device", 0), 0u)
      << error;
  EXPECT_NE(error.find("; " + dev.path() + "/ttyACM10: the board runs \"Blink.ino\""),
            std::string::npos)
      << error;
}

}  // namespace
}  // namespace voltwise::testing
