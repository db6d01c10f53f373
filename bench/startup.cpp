// Whole-process start-up: voltwise-headless ZEMOMENU with the key script "Q", from process start
// to exit. Reported as the median over the repetitions.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

// Times a child process from spawn to exit, one at a time, and ends the benchmark with an error if
// a child cannot start or fails. The child inherits this environment, which POSIX leaves the
// program to declare.
extern char** environ;

namespace {

void BM_Startup_HeadlessMenu(benchmark::State& state) {
  const std::string dir = VOLTWISE_SUITE_DIR;
  const std::string exe = dir + "/voltwise-headless";
  for (auto _ : state) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(exe.c_str()),
                    const_cast<char*>("--dir"),
                    const_cast<char*>(dir.c_str()),
                    const_cast<char*>("--keys"),
                    const_cast<char*>("Q"),
                    const_cast<char*>("ZEMOMENU"),
                    nullptr};
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start voltwise-headless");
      return;
    }
    int status = 0;
    // Waiting inside the loop puts the child's whole run in the measured time and reaps it before
    // the next starts.
    waitpid(pid, &status, 0);
    // The exit status means something only after a normal exit, so death by a signal is tested
    // first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("voltwise-headless failed");
      return;
    }
  }
}
BENCHMARK(BM_Startup_HeadlessMenu)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
