// voltwise-headless: runs a program of the suite without a window, for tests, documentation and
// pictures of pages.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/display/quit_signals.h"
#include "platform/headless/key_script.h"
#include "platform/headless/runner.h"

namespace {

constexpr const char* kUsage =
    "usage: voltwise-headless [--dir DIR] [--keys SCRIPT | --keys-file FILE|-] [--shot FILE.png] "
    "[--shot-size WxH] [--port-log FILE] [--write-handoff] "
    "[--sim SETTINGS] [--gif FILE.gif] [--gif-size WxH] [--text FILE.txt] [--csv FILE.csv] "
    "(PROGRAM | --open NAME [--stay])\n";

}  // namespace

// The run's exit status is passed on, with 2 for a bad command line or key file and 1 when an
// outside program cannot be started. A quit signal takes the place of either through
// exit_status_after_signals.
int main(int argc, char** argv) {
  voltwise::catch_quit_signals();
  voltwise::HeadlessOptions options;
  options.record_limit = 0;       // nobody reads the writes kept in memory
  options.keep_measured = false;  // nor the measured data, unless --csv asks for it
  // A command run again gives the same pictures: the hand-off file is read, never written.
  options.handoff = voltwise::HeadlessOptions::Handoff::Kept;
  // Empty stands for no --keys-file, which is why that option refuses an empty value below.
  std::string keys_file;
  // Tells --keys "" from no --keys at all, as options.keys is empty both ways.
  bool keys_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument whatever it looks like and moves i past it: "--dir --stay" makes
    // "--stay" the folder. False when nothing follows.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--dir")
      ok = value(options.dir);
    else if (arg == "--keys")
      ok = keys_given = value(options.keys);
    else if (arg == "--keys-file")
      ok = value(keys_file) && !keys_file.empty();
    else if (arg == "--shot")
      ok = value(options.shot);
    else if (arg == "--shot-size")
      ok = value(options.shot_size);
    else if (arg == "--write-handoff")
      options.handoff = voltwise::HeadlessOptions::Handoff::File;
    else if (arg == "--open")
      ok = value(options.open.emplace());
    else if (arg == "--stay")
      options.stay = true;
    else if (arg == "--port-log")
      ok = value(options.port_log);
    else if (arg == "--sim")
      ok = value(options.sim);
    else if (arg == "--gif")
      ok = value(options.gif);
    else if (arg == "--gif-size")
      ok = value(options.gif_size);
    else if (arg == "--text")
      ok = value(options.text);
    else if (arg == "--csv")
      ok = value(options.csv) && !options.csv.empty();
    else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!arg.empty() && arg[0] == '-')
      ok = false;  // NOLINT(bugprone-branch-clone)
    else if (options.program.empty())
      options.program = arg;
    else
      ok = false;
    // Reached for an unknown option, an option without its value and a second program name.
    if (!ok) {
      std::fprintf(stderr, "voltwise-headless: bad argument \"%s\"\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  // A program together with --open passes here; run_headless refuses the pair.
  if (options.program.empty() && !options.open) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!keys_file.empty()) {
    if (keys_given) {
      std::fprintf(stderr, "voltwise-headless: --keys and --keys-file together\n%s", kUsage);
      return 2;
    }
    auto read = voltwise::read_keys_file(keys_file);
    // A signal while the script was read (from a pipe, say) ends the runner before it starts.
    if (voltwise::quit_signal() != 0) return voltwise::exit_status_after_signals(2);
    if (!read) {
      std::fprintf(stderr, "voltwise-headless: %s\n", read.error().c_str());
      return 2;
    }
    options.keys = std::move(*read);
  }
  const voltwise::HeadlessResult r = voltwise::run_headless(options);
  if (!r.message.empty()) std::fprintf(stderr, "%s\n", r.message.c_str());
  // Comes before the hand-over below, so that no outside program starts once a quit was asked for.
  if (voltwise::quit_signal() != 0) return voltwise::exit_status_after_signals(r.exit_status);
  if (r.outcome.kind == voltwise::SuiteOutcome::Kind::External) {
    // execl replaces the process without flushing stdio, so text still buffered would be lost.
    std::fflush(nullptr);
    const std::string path = r.outcome.external_path;
    // run_headless has put the starting folder back by now, so --dir is entered again for the
    // program to inherit.
    if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) return 1;
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    // Only a failed execl comes back to this line.
    std::fprintf(stderr, "%s: cannot start: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  return r.exit_status;
}
