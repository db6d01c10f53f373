// Bad settings of the bench, the board, the parallel port and the start time: one line naming
// the setting, before anything is opened; and outputs that cannot be written are found before
// a board is reset.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "firmata/board_support.h"
#include "firmata/fake_board.h"
#include "interface/interface_support.h"
#include "platform/headless/headless_backend.h"
#include "port/sim.h"

namespace voltwise::testing {
namespace {

namespace fs = std::filesystem;

// One row of the table: env goes into the process environment and sim into the options of the same
// run, so a row can use either or both. The text in says need only occur somewhere in the message,
// so a row can quote just the part that matters.
struct Case {
  const char* sim;   // --sim
  const char* env;   // "NAME=value;NAME=value" for the run
  const char* says;  // in the one line
};

// "NAME=value;NAME=value" set for the life of the object.
class ScopedEnvironment {
 public:
  // Items are cut at semicolons and then at their first equals sign only, so a value may hold more
  // of them: VOLTWISE_SIM=adc=dc:1,adc=dc:2 sets VOLTWISE_SIM to adc=dc:1,adc=dc:2. An empty text
  // sets nothing.
  explicit ScopedEnvironment(std::string text) {
    while (!text.empty()) {
      const auto semi = text.find(';');
      const std::string item = text.substr(0, semi);
      // npos + 1 wraps to 0, so without this test the last item would be taken again and again and
      // the loop would not end.
      text = semi == std::string::npos ? "" : text.substr(semi + 1);
      const auto eq = item.find('=');
      names_.push_back(item.substr(0, eq));
      ::setenv(names_.back().c_str(), item.substr(eq + 1).c_str(), 1);
    }
  }
  // Unsets the names, so that one row's settings do not reach the next; a value from before the
  // object is not put back.
  ~ScopedEnvironment() {
    for (const auto& n : names_) ::unsetenv(n.c_str());
  }
  // A copy would unset the variables when it died, while the first object was still in use.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::string> names_;
};

// The sampling limit works out as 1000000 / (2 * access_us) Hz: 500000 at 1 us, 250000 at 2 us and
// 125000 at 4 us, so 300000 and 200000 fail in their rows. The hour 4294967306 is 2^32 + 10, which
// would pass for 10 if it were cut to 32 bits.
const Case kBadSettings[] = {
    {"in0=low,in0=high", "", "bench setting \"in0\" is given twice"},
    {"", "VOLTWISE_SIM=adc=dc:1,adc=dc:2", "bench setting \"adc\" is given twice"},
    {"in0=square: 50", "", "\"in0=square: 50\" is not valid"},
    {"in0=square:0x64", "", "\"in0=square:0x64\" is not valid"},
    {"in0=square:+5", "", "\"in0=square:+5\" is not valid"},
    {"access_us= 1", "", "\"access_us= 1\" is not valid"},
    {"in0=square:1e308", "", "\"in0=square:1e308\" is not valid"},
    {"in0=square:500001", "",
     "\"in0\": 500001 Hz is more than the bench can sample (500000 Hz at 1 us an access)"},
    {"access_us=2,in3=square:300000", "", "\"in3\": 300000 Hz is more than"},
    // The limit follows access_us wherever that is given.
    {"access_us=4", "VOLTWISE_SIM=adc=sine:200000", "\"adc\": 200000 Hz is more than"},
    {"", "VOLTWISE_PORT=firmata;VOLTWISE_FIRMATA=/dev/null,baud=9600,baud=57600",
     "VOLTWISE_FIRMATA: \"baud\" is given twice"},
    {"", "VOLTWISE_PORT=firmata;VOLTWISE_FIRMATA=/dev/null,in1=adc,in1=pin",
     "VOLTWISE_FIRMATA: \"in1\" is given twice"},
    {"", "VOLTWISE_PORT=firmata;VOLTWISE_FIRMATA=/dev/null,baud=12345",
     "VOLTWISE_FIRMATA: baud=12345 is not a serial speed this system sets (9600, 19200,"},
    {"", "VOLTWISE_PORT=ppdev;VOLTWISE_PPDEV=378=/dev/parport0,378=/dev/parport1",
     "VOLTWISE_PPDEV: 378 is given twice"},
    {"", "VOLTWISE_START_TIME=4294967306:00:00", "VOLTWISE_START_TIME: \"4294967306:00:00\""},
    {"", "VOLTWISE_START_TIME=-1:00:00", "VOLTWISE_START_TIME: \"-1:00:00\""},
    {"", "VOLTWISE_START_TIME=10:00:00 ", "VOLTWISE_START_TIME: \"10:00:00 \""},
    {"", "VOLTWISE_START_TIME=10:0x:00", "VOLTWISE_START_TIME: \"10:0x:00\""},
};

TEST(BadSettings, EachGivesOneLineNamingItAndStatus2) {
  for (const Case& c : kBadSettings) {
    SCOPED_TRACE(std::string(c.sim) + " | " + c.env);
    // Has to stand before run_headless, which is to find the variables set.
    ScopedEnvironment env(c.env);
    SuiteDir d;
    HeadlessOptions o;
    o.dir = d.path().string();
    o.sim = c.sim;
    o.program = "ZEMOE001";
    const auto r = run_headless(o);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
    EXPECT_TRUE(r.page_titles.empty());
  }
}

TEST(BadSettings, GoodNumbersAtTheirLimitsAreTaken) {
  // At 0.5 us the limit is exactly 1000000 Hz, and with access_us=0 even 99999999 Hz is taken.
  for (const char* good : {"in0=square:500000", "access_us=0.5,in0=square:1000000",
                           "adc=sine:0.25,in2=square:.5", "access_us=0,in3=square:99999999"}) {
    SimSettings s = SimSettings::defaults();
    const auto applied = s.apply(good);
    EXPECT_TRUE(applied.ok()) << good << ": " << applied.error();
  }
  // A later setting of the same name overrides an earlier text's, as --sim does VOLTWISE_SIM.
  SimSettings s = SimSettings::defaults();
  // Two separate calls, because a repeat is an error only within one text, as in the table's first
  // row.
  ASSERT_TRUE(s.apply("in0=low").ok());
  ASSERT_TRUE(s.apply("in0=high").ok());
  EXPECT_EQ(s.inputs[0].kind, SignalSource::Kind::High);
  // Seconds since midnight: 23 * 3600 + 59 * 60 + 59 = 86399, and 9 * 3600 + 5 * 60 = 32700 with a
  // one-digit hour.
  EXPECT_EQ(parse_time_of_day("23:59:59"), 86399.0);
  EXPECT_EQ(parse_time_of_day("9:05:00"), 32700.0);
}

// Outputs and --dir are checked first: a board is reset and configured when it is opened.
TEST(BadSettings, OutputsThatCannotBeWrittenEndTheRunBeforeTheBoardIsOpened) {
  SuiteDir d;
  // This folder is not created, so no output can be opened inside it.
  const std::string nowhere = (d.path() / "no-such-folder").string();
  struct Output {
    std::string option, says;
  } outputs[] = {
      {"--port-log", nowhere + "/port.log: cannot write the port log"},
      {"--text", nowhere + "/end.txt: cannot write the text"},
      {"--shot", nowhere + "/end.png: cannot write the picture"},
      {"--gif", nowhere + "/run.gif: cannot write"},
      {"--dir", nowhere + ": no such directory"},
  };
  for (const Output& out : outputs) {
    SCOPED_TRACE(out.option);
    FakeBoard fake(FakeBoard::Script::Uno);
    BoardSettings settings(fake.device());
    HeadlessOptions o;
    o.dir = d.path().string();
    o.program = "ZEMOE001";
    o.keys = "{IDLE 10}M";
    // The path is whatever stands before the first colon and space in says, so the option and the
    // expected message cannot drift apart. Just one option below receives it in each round.
    const std::string path = out.says.substr(0, out.says.find(": "));
    if (out.option == "--port-log") o.port_log = path;
    if (out.option == "--text") o.text = path;
    if (out.option == "--shot") o.shot = path;
    if (out.option == "--gif") o.gif = path;
    if (out.option == "--dir") o.dir = path;
    const auto r = run_headless(o);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.message.find(out.says), std::string::npos) << r.message;
    // Bytes sent to the board could turn up after the run has returned; the wait gives them time
    // to arrive before the log is checked for being empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fake.received().empty()) << "the board was opened";
  }
}

}  // namespace
}  // namespace voltwise::testing
