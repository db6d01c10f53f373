// What the headless runner writes besides the screen, when writing fails: a picture into a folder
// or onto a full disk, a port log onto a full disk. One line, status 1, nothing left behind. And
// key scripts too long for a command line, from a file or standard input.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;
namespace fs = std::filesystem;

// Runs the real voltwise-headless in a scratch SuiteDir by shell command and checks its exit
// status, its error text and, where files could be left over, the folder listing. run_runner
// launches it and gathers the results; names_in sorts a listing so that two can be compared. The
// full-file-system test does this in a forked child with its own mount, which reports back as text
// over a pipe.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The runner as a program: its exit status and what it printed on standard error.
struct Run {
  int status = -1;
  std::string err;
};
// The command goes through the shell, so callers quote paths and scripts themselves. The process
// id in the file name gives a forked child a scratch file of its own; runs within one process
// share the name and must not overlap.
Run run_runner(const std::string& arguments, const std::string& input = "") {
  const std::string err_file =
      fs::temp_directory_path() / ("voltwise-err-" + std::to_string(getpid()));
  std::string command =
      std::string(VOLTWISE_SUITE_DIR) + "/voltwise-headless " + arguments + " 2>" + err_file;
  Run r;
  if (input.empty()) {
    r.status = std::system(command.c_str());
  } else {
    std::FILE* p = popen(command.c_str(), "w");
    std::fwrite(input.data(), 1, input.size(), p);
    r.status = pclose(p);
  }
  // Both system and pclose give a wait status: on Linux an exit with 1 arrives as 256 and becomes
  // 1 here. Anything but a normal exit becomes -1, which no test expects.
  r.status = WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
  std::ifstream in(err_file);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(err_file);
  return r;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(RunnerOutputs, PictureIntoAFolderOrOntoAFullDiskLeavesOneLineAndNoFile) {
  SuiteDir d;
  // Listed before pictures.png is made, so that folder has to come out of the later listing before
  // the two are compared.
  const auto before = names_in(d.path());
  fs::create_directory(d.path() / "pictures.png");
  for (const std::string& target : {std::string("pictures.png"), std::string("/dev/full")}) {
    SCOPED_TRACE(target);
    const fs::path shot = target[0] == '/' ? fs::path(target) : d.path() / target;
    for (const std::string& how :
         {"--shot " + quoted(shot), "--keys '{SHOT " + shot.string() + "}'"}) {
      const auto r = run_runner("--dir " + quoted(d.path()) + " " + how + " ZEMOMENU");
      EXPECT_EQ(r.status, 1) << how;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(r.err.rfind(shot.string() + ": ", 0), 0u) << r.err;
      EXPECT_EQ(r.err.find("libpng"), std::string::npos) << r.err;
      EXPECT_TRUE(names_in(d.path() / "pictures.png").empty());
    }
  }
  auto after = names_in(d.path());
  after.erase(std::find(after.begin(), after.end(), "pictures.png"));
  EXPECT_EQ(after, before);
}

TEST(RunnerOutputs, PortLogOntoAFullDiskEndsTheRunWithOneLine) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 0\n 10\n 0\n 0\n");
  // A few writes (flushed at the end) and very many (flushed while the page runs).
  for (const std::string& keys :
       {std::string("{ENTER}{IDLE 5}"), "{ENTER}" + std::string(3000, '1')}) {
    // /dev/full opens normally but refuses each write with ENOSPC, so the failure shows only when
    // buffered log text is flushed.
    const auto r = run_runner("--dir " + quoted(d.path()) + " --port-log /dev/full --keys '" +
                              keys + "' ZEMOMENU");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("/dev/full: writing the port log failed: No space left on device"),
              std::string::npos)
        << r.err;
  }
}

// A disk that fills up: the picture's and the log's scratch files go again.
TEST(RunnerOutputs, FullFileSystemKeepsNoPartialPictureOrLog) {
  SuiteDir d;
  const auto mnt = d.path() / "small";
  fs::create_directory(mnt);
  d.write("ZEMOPATH.TXT", " 0\n 10\n 0\n 0\n");
  int pipe_fd[2];
  ASSERT_EQ(pipe(pipe_fd), 0);
  // A child takes the mount, because unshare changes the calling process and the test process must
  // keep its own view of the file systems.
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fd[0]);
    std::string out;
    int status = 0;
    // The order matters: first a mount namespace of its own, then no propagation from / down, so
    // that the tmpfs is not seen outside. The first failure stops the chain and leaves its errno
    // for the skip text.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
      out = std::string("skip: no private tmpfs: ") + std::strerror(errno);
      status = 77;
    } else {
      for (const char* what : {"--shot ", "--port-log "}) {
        {
          std::ofstream fill(mnt / "fill", std::ios::binary);
          const std::string block(512, 'x');
          // The stream fails once the 64 KiB are used up, after about 128 blocks of 512 bytes plus
          // what it still buffers. The inner braces close the file before the runner starts.
          while (fill.write(block.data(), block.size())) {
          }
        }
        const auto r = run_runner("--dir " + quoted(d.path()) + " " + what + quoted(mnt / "out") +
                                  " --keys '{ENTER}" + std::string(4000, '1') + "' ZEMOMENU");
        out += std::to_string(r.status) + " " + r.err;
        fs::remove(mnt / "fill");
        for (const auto& n : names_in(mnt)) out += "left:" + n + "\n";
      }
    }
    (void)!write(pipe_fd[1], out.data(), out.size());
    // Ends the child without returning into the test, where SuiteDir's destructor would delete the
    // folder the parent still uses, and without flushing output buffers copied by fork. The tmpfs
    // goes with the child's namespace.
    _exit(status);
  }
  // The read loop would otherwise never see end of file, as the parent would hold a write end
  // itself.
  close(pipe_fd[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(pipe_fd[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(pipe_fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << out;
  EXPECT_EQ(out.find("left:"), std::string::npos) << out;
  EXPECT_EQ(out.find("0 "), std::string::npos) << out;
  EXPECT_NE(out.find("picture"), std::string::npos) << out;
  EXPECT_NE(out.find("port log"), std::string::npos) << out;
}

// A script longer than one command-line argument may be (128 KiB on Linux).
TEST(RunnerOutputs, KeyScriptFromAFileOrStandardInput) {
  SuiteDir d;
  std::string script;
  // Ten characters a round make 400,000, well over the 131,072 of the limit.
  for (int i = 0; i < 40000; ++i) script += "{DOWN}{UP}";
  script += "{DOWN}{DOWN}{ENTER}";  // on to ZEMOA001's notice
  const fs::path file = d.path() / "keys.txt";
  std::ofstream(file) << script;
  const fs::path text = d.path() / "screen.txt";
  for (const bool from_stdin : {false, true}) {
    SCOPED_TRACE(from_stdin);
    const auto r = run_runner("--dir " + quoted(d.path()) + " --keys-file " +
                                  (from_stdin ? std::string("-") : quoted(file)) + " --text " +
                                  quoted(text) + " ZEMOMENU",
                              from_stdin ? script : "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(d.read("screen.txt").find("PROGRAM ZEMOA001, WHICH IS NOT INSTALLED"),
              std::string::npos);
    // Otherwise the second round could pass on the text of the first.
    d.remove("screen.txt");
  }
  const auto missing = run_runner("--keys-file " + quoted(d.path() / "none") + " ZEMOMENU");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("none: cannot open the key script"), std::string::npos) << missing.err;
  EXPECT_EQ(run_runner("--keys x --keys-file " + quoted(file) + " ZEMOMENU").status, 2);
}

}  // namespace
}  // namespace voltwise
