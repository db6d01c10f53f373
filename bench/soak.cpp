// Soak run: each animated page for many thousands of passes in the headless runner, with the
// process's resident memory measured after a short run and after a long one. Any growth beyond
// a small allowance is a leak and fails the run (exit status 1).
//   bench_soak [PASSES]   (default 20000 passes a page)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/headless/runner.h"

namespace {

struct Page {
  const char* name;
  const char* program;
  const char* handoff;
  const char* keys;  // the way to the page
};

const Page kPages[] = {
    {"transformer", "ZEMOJ001", " 0\n 24\n 0\n 0\n", "{ENTER}"},
    {"port_display", "ZEMOE001", " 0\n 10\n 0\n 0\n", ""},
    {"frequency_counter", "ZEMOE001", " 1\n 11\n 0\n 0\n", ""},
    {"pulse_recorder", "ZEMOE001", " 2\n 12\n 0\n 0\n", ""},
    {"analogue_scope", "ZEMOE001", " 3\n 13\n 0\n 0\n", ""},
    {"converter_demo", "ZEMOE001", " 4\n 14\n 0\n 0\n", ""},
    {"logic_demo", "ZEMOE001", " 5\n 15\n 0\n 0\n", ""},
    {"simple_diode", "ZEMOF001", " 0\n 7\n 0\n 0\n", ""},
    {"led", "ZEMOF001", " 1\n 8\n 0\n 0\n", ""},
};

long rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const long passes = argc > 1 ? std::atol(argv[1]) : 20000;
  const std::string dir = std::string(VOLTWISE_SUITE_DIR);
  const std::string tmp = std::string("/tmp/voltwise-soak-") + std::to_string(::getpid());
  std::system(
      ("rm -rf " + tmp + " && mkdir -p " + tmp + " && cp " + dir + "/ZEMO* " + tmp + "/").c_str());
  bool grew = false;
  std::printf("%-18s %10s %12s %12s %8s\n", "page", "passes", "RSS short", "RSS long", "growth");
  for (const Page& page : kPages) {
    long rss[2] = {0, 0};
    const long counts[2] = {passes / 10, passes};
    for (int i = 0; i < 2; ++i) {
      std::ofstream(tmp + "/ZEMOPATH.TXT") << page.handoff;
      voltwise::HeadlessOptions o;
      o.dir = tmp;
      o.program = page.program;
      // Each empty poll comes after one pass of the page; the frequency counter's gate is made
      // short in samples with a slow bus.
      o.keys = std::string(page.keys) + "{IDLE " + std::to_string(counts[i]) + "}";
      o.sim = "access_us=100";
      o.record_limit = 0;
      const auto r = voltwise::run_headless(o);
      if (r.exit_status != 0) {
        std::fprintf(stderr, "%s: %s\n", page.name, r.message.c_str());
        return 1;
      }
      rss[i] = rss_kib();
    }
    const long growth = rss[1] - rss[0];
    std::printf("%-18s %10ld %9ld KiB %9ld KiB %5ld KiB\n", page.name, passes, rss[0], rss[1],
                growth);
    if (growth > 1024) grew = true;
  }
  std::system(("rm -rf " + tmp).c_str());
  if (grew) std::fprintf(stderr, "memory grew by more than 1 MiB on a page\n");
  return grew ? 1 : 0;
}
