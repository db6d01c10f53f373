// SIGTERM, SIGINT and SIGHUP end the headless runner and the window as closing the window does:
// the outputs written 0 (on the bench's port log and on the real firmware of a simulated board),
// the port log whole, no scratch file left, the hand-off file as it was, and status 128 + the
// signal's number. A scratch file a killed run left is removed at the next start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "firmata/simulated_uno.h"
#include "interface/interface_support.h"

extern char** environ;

namespace voltwise::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program started with extra environment, its standard error in a file; taken down if the
// test ends first.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const fs::path& dir) {
    const fs::path err = dir / "err.txt";
    std::vector<std::string> all_env = env;
    for (char** e = environ; *e; ++e) all_env.emplace_back(*e);
    std::vector<char*> a, e;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    for (const auto& s : all_env) e.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The signals arrive as they would from a terminal: not ignored, whatever the test inherited.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    if (::posix_spawn(&pid_, a[0], &actions, &attr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return pid_ > 0; }
  bool running() { return pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == 0; }
  void signal(int number) { ::kill(pid_, number); }
  // The exit status, or -1 when it did not end within `limit` (or was killed by a signal).
  int wait(std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

bool eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Names in the folder that start with a dot: the scratch files of unfinished outputs.
std::vector<std::string> scratch_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
  return out;
}

// Idle polls enough for a minute of the real clock, or for a long stretch of the bench's.
std::string long_idle() {
  std::string keys;
  for (int i = 0; i < 2000; ++i) keys += "{IDLE 1000000}";
  return keys;
}

const std::string kRunner = std::string(VOLTWISE_SUITE_DIR) + "/voltwise-headless";

struct SignalCase {
  int number;
  const char* name;
};
constexpr SignalCase kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

TEST(QuitSignals, TheRunnerOnTheBenchClearsTheOutputsAndFinishesItsPortLog) {
  for (const SignalCase& sig : kSignals) {
    SCOPED_TRACE(sig.name);
    SuiteDir d;
    const std::string before =
        handoff(3, kFirstEntry + 3);  // the converter scope writes all the time
    d.write("ZEMOPATH.TXT", before);
    // A scratch file of a killed run, and one of a run still at work.
    d.write(".port.log.Ab3dE9", "");
    d.write(".port.log.Fresh1", "");
    fs::last_write_time(d.path() / ".port.log.Ab3dE9",
                        fs::file_time_type::clock::now() - std::chrono::minutes(5));
    Child run({kRunner, "--dir", d.path().string(), "--port-log", (d.path() / "port.log").string(),
               "--keys", long_idle(), "ZEMOE001"},
              {}, d.path());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(
        eventually([&] { return scratch_in(d.path()).size() == 2; }, std::chrono::seconds(20)))
        << "the stale scratch file was not removed at start";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(run.running()) << file_text(d.path() / "err.txt");
    run.signal(sig.number);
    EXPECT_EQ(run.wait(std::chrono::seconds(20)), 128 + sig.number)
        << file_text(d.path() / "err.txt");
    const std::string log = file_text(d.path() / "port.log");
    ASSERT_FALSE(log.empty());
    // Whole lines to the end, the last the data register written 0.
    EXPECT_EQ(log.back(), '\n');
    EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1), "888 0\n");
    EXPECT_EQ(scratch_in(d.path()), std::vector<std::string>{".port.log.Fresh1"});
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), before);
    EXPECT_EQ(file_text(d.path() / "err.txt"), "");
  }
}

// The board's D2 to D9 once the firmware has acted on what was sent. The simulated board runs in
// Node beside the whole suite under the sanitizers: connecting and working through the first
// messages can take many seconds then, so the wait is long; it ends as soon as the pins agree.
int settled_data(SimulatedUno& uno, int want) {
  int data = -1;
  eventually(
      [&] {
        data = uno.outputs().data;
        return data == want;
      },
      std::chrono::seconds(20));
  return data;
}

TEST(QuitSignals, TheRunnerOnABoardLeavesNoOutputDriven) {
  for (const SignalCase& sig : kSignals) {
    SCOPED_TRACE(sig.name);
    SimulatedUno uno;
    if (!uno.ready()) GTEST_SKIP() << uno.why_not();
    SuiteDir d;
    const std::string before = handoff(0, kFirstEntry);
    d.write("ZEMOPATH.TXT", before);
    Child run({kRunner, "--dir", d.path().string(), "--keys", "027" + long_idle(), "ZEMOE001"},
              {"VOLTWISE_PORT=firmata", "VOLTWISE_FIRMATA=" + uno.device()}, d.path());
    ASSERT_TRUE(run.started());
    ASSERT_EQ(settled_data(uno, 0x85), 0x85) << file_text(d.path() / "err.txt");
    run.signal(sig.number);
    EXPECT_EQ(run.wait(std::chrono::seconds(20)), 128 + sig.number)
        << file_text(d.path() / "err.txt");
    EXPECT_EQ(settled_data(uno, 0), 0);
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), before);
    EXPECT_TRUE(scratch_in(d.path()).empty());
  }
}

// A private X server for the window, when Xvfb and xdotool are installed.
class XServer {
 public:
  XServer() {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb",       "-displayfd", "3",   "-screen", "0",
                          "800x600x24", "-nolisten",  "tcp", nullptr};
    if (::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) !=
        0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(QuitSignals, TheWindowOnABoardEndsAsWhenItIsClosed) {
  XServer x;
  if (x.display().empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
  for (const SignalCase& sig : kSignals) {
    SCOPED_TRACE(sig.name);
    SimulatedUno uno;
    if (!uno.ready()) GTEST_SKIP() << uno.why_not();
    SuiteDir d;
    const std::string before = handoff(0, kFirstEntry);
    d.write("ZEMOPATH.TXT", before);
    Child window({std::string(VOLTWISE_SUITE_DIR) + "/ZEMOE001"},
                 {"DISPLAY=" + x.display(), "VOLTWISE_PORT=firmata",
                  "VOLTWISE_FIRMATA=" + uno.device(), "SDL_AUDIODRIVER=dummy",
                  // SDL's own libraries (X11, D-Bus) keep memory LeakSanitizer would report.
                  "ASAN_OPTIONS=detect_leaks=0"},
                 d.path());
    ASSERT_TRUE(window.started());
    // The keys go to the window once it shows the port page.
    const std::string keys = "DISPLAY=" + x.display() +
                             " timeout 30 xdotool search --sync --onlyvisible --name "
                             "'^Voltwise - ' windowfocus --sync key --delay 50 0 2 7";
    ASSERT_EQ(std::system(keys.c_str()), 0) << file_text(d.path() / "err.txt");
    ASSERT_EQ(settled_data(uno, 0x85), 0x85) << file_text(d.path() / "err.txt");
    window.signal(sig.number);
    EXPECT_EQ(window.wait(std::chrono::seconds(20)), 128 + sig.number)
        << file_text(d.path() / "err.txt");
    EXPECT_EQ(settled_data(uno, 0), 0);
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), before);
    EXPECT_TRUE(scratch_in(d.path()).empty());
  }
}

}  // namespace
}  // namespace voltwise::testing
