// The hand-off file under faults: a writer killed at any point, a full disk, a folder that cannot
// be written. The previous file always stays whole and readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "common/text_files.h"
#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;

const std::string kA = " 2\n 9\n 1\n 4\n";
const std::string kB = " 1\n 11\n 2\n 0\n";

// Writes the two contents in turn, for ever, the way every program writes the file.
[[noreturn]] void write_for_ever(const std::filesystem::path& dir) {
  std::filesystem::current_path(dir);
  for (unsigned n = 0;; ++n) {
    TextFiles f;
    f.open_text_file("ZEMOPATH.TXT", FileMode::Write);
    const std::string& content = n % 2 ? kB : kA;
    for (std::size_t start = 0, end; (end = content.find('\n', start)) != std::string::npos; start = end + 1)
      f.write_line(content.substr(start, end - start));
    f.close_files();
  }
}

TEST(HandoffFaults, AWriterKilledAtAnyPointLeavesAWholeFile) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", kA);
  std::set<std::string> seen;
  for (int i = 0; i < 150; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) write_for_ever(d.path());
    usleep(static_cast<useconds_t>(200 + (i * 997) % 5000));  // spread the kills over the cycle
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
  while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0) message.append(buf, static_cast<std::size_t>(n));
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
  EXPECT_FALSE(d.exists("ZEMOPATH.TXT.new"));
}

TEST(HandoffFaults, UnwritableFolderKeepsThePreviousFile) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 0\n 9\n 1\n 4\n");
  // The file beside it cannot be made: a folder stands in its place (this holds for every user,
  // root included, unlike a read-only folder).
  std::filesystem::create_directory(d.path() / "ZEMOPATH.TXT.new");
  auto r = d.run("ZEMOMENU", "{ENTER}");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.message.find("ZEMOPATH.TXT: cannot write"), std::string::npos) << r.message;
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 0\n 9\n 1\n 4\n");
  std::filesystem::remove(d.path() / "ZEMOPATH.TXT.new");

  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  chmod(d.path().c_str(), 0555);
  r = d.run("ZEMOMENU", "{ENTER}");
  chmod(d.path().c_str(), 0755);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.message.find("ZEMOPATH.TXT: cannot write"), std::string::npos) << r.message;
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 0\n 9\n 1\n 4\n");
}

}  // namespace
}  // namespace voltwise
