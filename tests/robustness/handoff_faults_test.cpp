// The hand-off file under faults: a writer killed at any point, a full disk, a folder that cannot
// be written, planted links, two writers at once, things that are not files in its place. The
// previous file always stays whole and readable.
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "common/program.h"
#include "common/text_files.h"
#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;

// Temporaries of the hand-off file's writers left in `dir`.
std::vector<std::string> temporaries(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name != "ZEMOPATH.TXT" && name.find("ZEMOPATH.TXT") != std::string::npos &&
        name != "ZEMOPATH.TXT.new")
      out.push_back(name);
  }
  return out;
}

// A run of a program in another folder than a SuiteDir's own.
HeadlessResult testing_run_in(const std::filesystem::path& dir, const std::string& program,
                              const std::string& keys) {
  HeadlessOptions o;
  o.dir = dir.string();
  o.keys = keys;
  o.program = program;
  return run_headless(o);
}

const std::string kA = " 2\n 9\n 1\n 4\n";
const std::string kB = " 1\n 11\n 2\n 0\n";

// Writes the two contents in turn, for ever, the way every program writes the file.
[[noreturn]] void write_for_ever(const std::filesystem::path& dir) {
  std::filesystem::current_path(dir);
  for (unsigned n = 0;; ++n) {
    TextFiles f;
    f.open_text_file("ZEMOPATH.TXT", FileMode::Write);
    const std::string& content = n % 2 ? kB : kA;
    for (std::size_t start = 0, end; (end = content.find('\n', start)) != std::string::npos;
         start = end + 1)
      f.write_line(content.substr(start, end - start));
    f.close_files();
  }
}

TEST(HandoffFaults, AWriterKilledAtAnyPointLeavesAWholeFile) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", kA);
  std::set<std::string> seen;
  // On a loaded machine one write takes longer: the kills then spread further, until they have
  // landed in writes of both kinds.
  for (int i = 0; i < 150 || (seen.size() < 2 && i < 600); ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) write_for_ever(d.path());
    usleep(static_cast<useconds_t>(200 + (i * 997) % (5000 + 100 * i)));  // spread over the cycle
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string now = d.read("ZEMOPATH.TXT");
    ASSERT_TRUE(now == kA || now == kB) << "after kill " << i << ": \"" << now << "\"";
    seen.insert(now);
  }
  EXPECT_EQ(seen.size(), 2u);  // the kills did land between writes of both kinds
  // A temporary file left behind by a kill does not disturb the next run.
  const auto r = d.run("ZEMOMENU", "{ENTER}");
  EXPECT_EQ(r.exit_status, 0) << r.message;
}

// Runs the menu's Enter in a child process limited to files of `limit` bytes (a full disk).
int run_with_file_limit(const SuiteDir& d, rlim_t limit, std::string& message) {
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fd[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    const auto r = d.run("ZEMOMENU", "{ENTER}");
    (void)!write(pipe_fd[1], r.message.data(), r.message.size());
    _exit(r.exit_status);
  }
  close(pipe_fd[1]);
  char buf[512];
  ssize_t n = 0;
  while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0)
    message.append(buf, static_cast<std::size_t>(n));
  close(pipe_fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HandoffFaults, FullDiskKeepsThePreviousFile) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 0\n 9\n 1\n 4\n");
  std::string message;
  EXPECT_EQ(run_with_file_limit(d, 3, message), 1);
  EXPECT_NE(message.find("ZEMOPATH.TXT: cannot write"), std::string::npos) << message;
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 0\n 9\n 1\n 4\n");
  EXPECT_EQ(temporaries(d.path()), std::vector<std::string>{});
}

// Runs `body` in a child process (limited to `seconds`), which reports a status and a line.
struct ChildResult {
  int status = -1;  // the child's exit status; -1 killed (a hang ended by the alarm)
  std::string message;
};
template <typename Body>
ChildResult in_child(Body body, unsigned seconds = 20) {
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fd[0]);
    alarm(seconds);
    std::string message;
    const int status = body(message);
    (void)!write(pipe_fd[1], message.data(), message.size());
    _exit(status);
  }
  close(pipe_fd[1]);
  ChildResult out;
  char buf[512];
  ssize_t n = 0;
  while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0)
    out.message.append(buf, static_cast<std::size_t>(n));
  close(pipe_fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// An unprivileged user for the child, so that folder permissions hold (as they do for students).
constexpr uid_t kSpareId = 65534;
bool become_unprivileged() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setresgid(kSpareId, kSpareId, kSpareId) == 0 &&
         setresuid(kSpareId, kSpareId, kSpareId) == 0;
}

TEST(HandoffFaults, UnwritableFolderKeepsThePreviousFile) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 0\n 9\n 1\n 4\n");
  chmod(d.path().c_str(), 0555);
  const auto r = in_child([&](std::string& message) {
    if (!become_unprivileged()) {
      message = "cannot become an unprivileged user";
      return 99;
    }
    const auto run = d.run("ZEMOMENU", "{ENTER}");
    message = run.message;
    return run.exit_status;
  });
  chmod(d.path().c_str(), 0755);
  ASSERT_NE(r.status, 99) << r.message;
  EXPECT_EQ(r.status, 1) << r.message;
  EXPECT_NE(r.message.find("ZEMOPATH.TXT: cannot write"), std::string::npos) << r.message;
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 0\n 9\n 1\n 4\n");
  EXPECT_EQ(temporaries(d.path()), std::vector<std::string>{});
}

// A file system that is full: the temporary is made, its contents cannot be, and it goes again.
TEST(HandoffFaults, FullFileSystemKeepsThePreviousFileAndLeavesNoTemporary) {
  SuiteDir d;
  const auto mnt = d.path() / "small";
  std::filesystem::create_directory(mnt);
  const auto r = in_child([&](std::string& message) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
      message = std::string("no private tmpfs: ") + std::strerror(errno);
      return 77;
    }
    for (const auto& e : std::filesystem::directory_iterator(d.path()))
      if (e.is_regular_file()) std::filesystem::copy_file(e.path(), mnt / e.path().filename());
    std::ofstream(mnt / "ZEMOPATH.TXT") << " 0\n 9\n 1\n 4\n";
    {
      std::ofstream fill(mnt / "fill", std::ios::binary);
      const std::string block(4096, 'x');
      while (fill.write(block.data(), block.size())) {
      }
    }
    const auto run = testing_run_in(mnt, "ZEMOMENU", "{ENTER}");
    std::ifstream in(mnt / "ZEMOPATH.TXT");
    const std::string now((std::istreambuf_iterator<char>(in)), {});
    message = run.message + "|" + now + "|";
    for (const auto& t : temporaries(mnt)) message += t + ",";
    return run.exit_status;
  });
  if (r.status == 77) GTEST_SKIP() << r.message;
  EXPECT_EQ(r.status, 1) << r.message;
  EXPECT_EQ(r.message.substr(r.message.find('|')), "| 0\n 9\n 1\n 4\n|") << r.message;
  EXPECT_NE(r.message.find("ZEMOPATH.TXT: cannot write"), std::string::npos) << r.message;
}

// Files older versions left at the temporary's old fixed name, or planted there, are neither
// followed nor in the way.
TEST(HandoffFaults, PlantedOrStaleTemporariesAreNotFollowedAndDoNotBlock) {
  SuiteDir d;
  d.write("victim", "precious\n");
  for (const char* plant : {"link", "file", "folder"}) {
    SCOPED_TRACE(plant);
    d.write("ZEMOPATH.TXT", " 0\n 9\n 1\n 4\n");
    const auto stale = d.path() / "ZEMOPATH.TXT.new";
    std::filesystem::remove_all(stale);
    if (plant == std::string("link")) std::filesystem::create_symlink(d.path() / "victim", stale);
    if (plant == std::string("file")) d.write("ZEMOPATH.TXT.new", "stale\n");
    if (plant == std::string("folder")) std::filesystem::create_directory(stale);
    const auto r = d.run("ZEMOMENU", "{ENTER}");
    EXPECT_EQ(r.exit_status, 0) << r.message;
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 2\n 9\n 1\n4\n");
    EXPECT_EQ(d.read("victim"), "precious\n");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(stale)));
  }
}

TEST(HandoffFaults, PermissionBitsOfTheOldFileAreKept) {
  for (const auto mode : {0664, 0600, 0640}) {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", " 0\n 9\n 0\n 0\n");
    chmod((d.path() / "ZEMOPATH.TXT").c_str(), static_cast<mode_t>(mode));
    const auto r = d.run("ZEMOMENU", "{ENTER}");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    struct stat st {};
    ASSERT_EQ(stat((d.path() / "ZEMOPATH.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(mode));
  }
}

// Two writers at once (the headless runner beside an open window share the per-user folder) and
// readers beside them: no write fails because of the other, no reader sees a torn file.
TEST(HandoffFaults, ConcurrentWritersAndReadersSeeOnlyWholeFiles) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", kA);
  constexpr int kWrites = 300;
  std::vector<pid_t> writers;
  for (int w = 0; w < 2; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(60);
      std::filesystem::current_path(d.path());
      int failed = 0;
      for (int n = 0; n < kWrites; ++n) {
        try {
          TextFiles f;
          f.open_text_file("ZEMOPATH.TXT", FileMode::Write);
          const std::string& content = (n + w) % 2 ? kB : kA;
          for (std::size_t start = 0, end; (end = content.find('\n', start)) != std::string::npos;
               start = end + 1)
            f.write_line(content.substr(start, end - start));
          f.close_files();
        } catch (const ProgramFailure&) {
          ++failed;
        }
      }
      _exit(failed > 100 ? 100 : failed);
    }
    writers.push_back(pid);
  }
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(d.path());
  int torn = 0, reads = 0, running = 2;
  std::vector<int> failures;
  while (running > 0) {
    TextFiles f;
    try {
      f.open_text_file("ZEMOPATH.TXT", FileMode::Read);
      std::string whole;
      for (int i = 0; i < 4; ++i) whole += " " + f.read_item() + "\n";
      f.close_files();
      if (whole != kA && whole != kB) ++torn;
    } catch (const ProgramFailure&) {
      ++torn;
    }
    ++reads;
    for (auto& pid : writers) {
      int status = 0;
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        failures.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        pid = 0;
        --running;
      }
    }
  }
  std::filesystem::current_path(saved);
  EXPECT_EQ(failures, (std::vector<int>{0, 0}));
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(temporaries(d.path()), std::vector<std::string>{});
}

// What stands at ZEMOPATH.TXT is not a file: one line, at once, and nothing is waited on or
// read without end.
TEST(HandoffFaults, FolderPipeOrDeviceInPlaceOfTheFile) {
  struct Case {
    const char* what;
    const char* says;
  };
  for (const Case& c : {Case{"folder", "it is a folder"}, Case{"fifo", "not a regular file"},
                        Case{"zero", "not a regular file"}, Case{"huge", "larger than"}}) {
    SCOPED_TRACE(c.what);
    SuiteDir d;
    const auto file = d.path() / "ZEMOPATH.TXT";
    std::filesystem::remove(file);
    const std::string what = c.what;
    if (what == "folder") std::filesystem::create_directory(file);
    if (what == "fifo") {
      ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    }
    if (what == "zero") std::filesystem::create_symlink("/dev/zero", file);
    if (what == "huge") {
      d.write("ZEMOPATH.TXT", " 0\n");
      std::filesystem::resize_file(file, 64 << 20);
    }
    const auto r = in_child([&](std::string& message) {
      const auto run = d.run("ZEMOMENU", "");
      message = run.message;
      return run.exit_status;
    });
    EXPECT_EQ(r.status, 1) << r.message;
    EXPECT_EQ(r.message.rfind("ZEMOMENU: ZEMOPATH.TXT: ", 0), 0u) << r.message;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
  }
}

}  // namespace
}  // namespace voltwise
