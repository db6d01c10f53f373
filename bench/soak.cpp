// Soak run: each animated page for many thousands of passes in the headless runner, with the
// process's resident memory measured after a short run and after a long one. Any growth beyond
// a small allowance is a leak and fails the run (exit status 1).
//   bench_soak [PASSES]   (default 20000 passes a page)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/page_catalogue.h"
#include "platform/headless/runner.h"

namespace {

// The animated pages; the way to each is the page catalogue's.
struct Page {
  const char* name;
  const char* title;
};

const Page kPages[] = {
    {"transformer", "Transformer principle"},
    {"port_display", "Parallel port data display/set"},
    {"frequency_counter", "Computer as frequency counter"},
    {"pulse_recorder", "Pulse input waveform display"},
    {"analogue_scope", "Analogue input waveform display"},
    {"converter_demo", "Analogue-digital-analogue demo"},
    {"logic_demo", "Digital sampling and logic demo"},
    {"simple_diode", "Simple diode"},
    {"led", "Light emitting diode"},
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
    const voltwise::PageRoute& route = voltwise::page_titled(page.title);
    long rss[2] = {0, 0};
    const long counts[2] = {passes / 10, passes};
    for (int i = 0; i < 2; ++i) {
      std::ofstream(tmp + "/ZEMOPATH.TXT")
          << (route.handoff.empty() ? " 0\n 0\n 0\n 0\n" : route.handoff);
      voltwise::HeadlessOptions o;
      o.dir = tmp;
      o.program = std::string(route.program);
      // Each empty poll comes after one pass of the page; the frequency counter's gate is made
      // short in samples with a slow bus.
      o.keys = std::string(route.keys) + "{IDLE " + std::to_string(counts[i]) + "}";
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
