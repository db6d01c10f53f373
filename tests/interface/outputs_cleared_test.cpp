// Leaving the interfacing module by any way but the end of a key script leaves no output driven:
// every data register the module left set goes back to 0, the current port's last.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "app/programs.h"
#include "common/suite_runner.h"
#include "interface/interface_support.h"
#include "support/stub_backend.h"

namespace voltwise {
namespace {

using testing::handoff;
using testing::kBase0;
using testing::kBase1;
using testing::kBase2;
using testing::kFirstEntry;
using testing::StubBackend;
using testing::SuiteDir;

// The data registers as the lines would show them.
class LatchPort : public Port {
 public:
  std::uint8_t read(int) override { return 0xFF; }
  void write(int address, std::uint8_t value) override {
    latched[address] = value;
    writes.emplace_back(address, value);
  }
  std::map<int, int> latched;
  std::vector<std::pair<int, int>> writes;
};

// A device that stops answering after a number of reads, as a board pulled out does.
class FailingPort : public LatchPort {
 public:
  explicit FailingPort(int reads) : reads_left_(reads) {}
  std::uint8_t read(int address) override {
    if (reads_left_-- <= 0) throw PortError("/dev/parport0: the device went away");
    return LatchPort::read(address);
  }

 private:
  int reads_left_;
};

SuiteOutcome run_module(const SuiteDir& d, std::string keys, LatchPort& port) {
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(d.path());
  // Keys, then the window is closed.
  StubBackend backend(keys);
  backend.close_after_idle_polls(20);
  Screen screen;
  const auto out =
      run_suite(suite_programs(), "ZEMOE001", screen, backend, port, std::vector<std::string>{});
  std::filesystem::current_path(saved);
  return out;
}

// Bits set on the first port, then on the second, then the port key again.
const std::string kSetOnTwoPorts = "5P37P";

TEST(OutputsCleared, WhenTheWindowIsClosed) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", handoff(0, kFirstEntry));
  LatchPort port;
  const auto out = run_module(d, kSetOnTwoPorts, port);
  EXPECT_EQ(out.kind, SuiteOutcome::Kind::Quit) << out.message;
  EXPECT_EQ(port.latched, (std::map<int, int>{{kBase0, 0}, {kBase1, 0}, {kBase2, 0}}));
  // The current port's register is the last one cleared; the hand-off file is not touched.
  EXPECT_EQ(port.writes.back(), (std::pair<int, int>{kBase2, 0}));
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), handoff(0, kFirstEntry));
}

TEST(OutputsCleared, WhenThePortFails) {
  // The program ends with the port's own words, and what it set is cleared on the way out.
  SuiteDir d;
  d.write("ZEMOPATH.TXT", handoff(0, kFirstEntry));
  FailingPort port(3);
  const auto out = run_module(d, "5", port);
  EXPECT_EQ(out.kind, SuiteOutcome::Kind::Failed);
  EXPECT_EQ(out.message, "ZEMOE001: /dev/parport0: the device went away");
  EXPECT_EQ(port.latched.at(kBase0), 0);
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), handoff(0, kFirstEntry));
}

TEST(OutputsCleared, WhenTheHandoffFileCannotBeWritten) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", handoff(0, kFirstEntry));
  int pipe_fd[2];
  ASSERT_EQ(pipe(pipe_fd), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fd[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{3, 3};  // a full disk for the new hand-off file
    setrlimit(RLIMIT_FSIZE, &rl);
    LatchPort port;
    auto keys = kSetOnTwoPorts;
    keys += 'M';
    const auto out = run_module(d, keys, port);
    std::string report = out.message + "\n";
    for (const auto& [address, value] : port.latched) report += std::to_string(value) + " ";
    (void)!write(pipe_fd[1], report.data(), report.size());
    _exit(out.kind == SuiteOutcome::Kind::Failed ? 0 : 1);
  }
  close(pipe_fd[1]);
  std::string report;
  char buf[512];
  for (ssize_t n; (n = read(pipe_fd[0], buf, sizeof buf)) > 0;)
    report.append(buf, static_cast<std::size_t>(n));
  close(pipe_fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
  EXPECT_NE(report.find("ZEMOPATH.TXT: cannot write"), std::string::npos) << report;
  EXPECT_EQ(report.substr(report.find('\n') + 1), "0 0 0 ") << report;
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), handoff(0, kFirstEntry));
}

}  // namespace
}  // namespace voltwise
