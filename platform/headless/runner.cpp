/*
 * Turns the options into one run of the suite and gathers what it left behind. Names, sizes, times
 * and the key script are checked first and fail as usage errors, then the folder and outputs, and
 * only then is the port made. The run itself happens inside the chosen folder, with scripted keys
 * from the backend and writes passing through the recording port. Afterwards the log, data,
 * picture, text and GIF are completed, and an error in one of them fails a run that had otherwise
 * succeeded.
 */
#include "platform/headless/runner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/page_catalogue.h"
#include "app/port_setup.h"
#include "app/programs.h"
#include "common/display/gif_recorder.h"
#include "common/display/output_file.h"
#include "common/display/png_shot.h"
#include "common/handoff.h"
#include "common/program.h"
#include "common/text_files.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/headless/outputs.h"
#include "platform/headless/recording_port.h"

namespace voltwise {

namespace {

// A picture goes to a file whose name says it is a PNG, or straight to a device or a pipe
// (/dev/stdout).
bool is_png_name(const std::string& path) {
  // The name needs something before the ending, and case counts: "a.png" passes, while ".png" and
  // "a.PNG" go on to the device test.
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) return true;
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
         !std::filesystem::is_directory(st);
}

// Cuts the contents at each newline and hands the pieces to write_line, so "a\nb" and "a\nb\n"
// both give two lines. A ProgramFailure becomes an error result here, as the caller works with
// results.
Result<void> write_kept_file(const std::string& name, const std::string& contents) {
  try {
    TextFiles file;
    file.open_text_file(name, FileMode::Write);
    std::size_t pos = 0;
    while (pos < contents.size()) {
      const auto end = contents.find('\n', pos);
      // With no newline left, end is npos and the huge count is cut by substr to the rest of the
      // text.
      file.write_line(std::string_view(contents).substr(pos, end - pos));
      pos = end == std::string::npos ? contents.size() : end + 1;
    }
    file.close_files();
  } catch (const ProgramFailure& f) {
    return fail(f.message);
  }
  return {};
}

// Empty stays empty, since it means that no such output was asked for. When the path cannot be
// resolved it is returned as given.
std::string absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const auto p = std::filesystem::absolute(path, ec);
  return ec ? path : p.string();
}

// Enters a folder for the life of the object and goes back on destruction, also when an exception
// leaves the scope. An empty name changes nothing and counts as ok.
class DirectoryChange {
 public:
  explicit DirectoryChange(const std::string& dir) {
    if (dir.empty()) return;
    std::error_code ec;
    saved_ = std::filesystem::current_path(ec);
    std::filesystem::current_path(dir, ec);
    ok_ = !ec;
    changed_ = ok_;
  }
  ~DirectoryChange() {
    if (changed_) {
      std::error_code ec;
      std::filesystem::current_path(saved_, ec);
    }
  }
  DirectoryChange(const DirectoryChange&) = delete;
  DirectoryChange& operator=(const DirectoryChange&) = delete;
  bool ok() const { return ok_; }

 private:
  std::filesystem::path saved_;
  bool ok_ = true;
  bool changed_ = false;
};

}  // namespace

HeadlessResult run_headless(const HeadlessOptions& options) {
  HeadlessResult result;
  // Made before the first return, so a caller gets a screen even from a usage error.
  result.screen = std::make_shared<Screen>();
  auto usage = [&](std::string message) {
    result.exit_status = 2;
    result.message = std::move(message);
    return result;
  };
  std::string program = options.program;
  SuiteSession session;
  if (options.open) {
    if (!program.empty())
      return usage("voltwise-headless: --open NAME is in place of a program; give one of them");
    const auto page = find_page(*options.open);
    if (!page) return usage("voltwise-headless: --open: " + page.error());
    session = SuiteSession((*page)->choices);
    session.set_lesson({}, options.stay);
    program = kPagesOpenFrom;
  }
  // Must follow the --open branch, which replaces the whole session and would lose this setting.
  if (options.handoff == HeadlessOptions::Handoff::Kept) session.keep_file(kHandoffFile);
  if (find_program(suite_programs(), program) == nullptr)
    return usage("voltwise-headless: \"" + program +
                 "\" is not a program of the suite (ZEMOMENU, ZEMOJ001, ZEMOE001, ZEMOF001)");
  auto steps = parse_key_script(options.keys);
  if (!steps) return usage("voltwise-headless: " + steps.error());
  // The option wins over VOLTWISE_START_TIME, and an unset or empty variable leaves the default.
  double start_s = HeadlessBackend::kDefaultStartS;
  if (options.start_s) {
    start_s = *options.start_s;
  } else if (const char* t = std::getenv("VOLTWISE_START_TIME"); t && *t) {
    const auto parsed = parse_time_of_day(t);
    if (!parsed)
      return usage(std::string("voltwise-headless: VOLTWISE_START_TIME: \"") + t +
                   "\" is not hh:mm:ss");
    start_s = *parsed;
  }
  std::optional<GifSize> shot_size;
  if (!options.shot_size.empty()) {
    auto parsed = GifRecorder::parse_size(options.shot_size, "--shot-size");
    if (!parsed) return usage("voltwise-headless: " + parsed.error());
    shot_size = *parsed;
  }
  if (!options.shot.empty() && !is_png_name(options.shot))
    return usage("voltwise-headless: --shot " + options.shot + ": a picture's name ends in .png");
  // Paths given on the command line are taken from where the runner was started.
  const std::string shot = absolute(options.shot), log_path = absolute(options.port_log),
                    csv_path = absolute(options.csv);
  // Script paths are settled before the run, because the steps are carried out while the current
  // folder may be options.dir. A bad picture name is refused here too, before anything has run.
  for (auto& step : *steps) {
    if (step.kind == ScriptStep::Kind::Shot && !is_png_name(step.path))
      return usage("voltwise-headless: {SHOT " + step.path + "}: a picture's name ends in .png");
    if (step.kind == ScriptStep::Kind::Shot || step.kind == ScriptStep::Kind::Text)
      step.path = absolute(step.path);
  }

  std::string shot_error;
  // Serves both the {SHOT} steps and the final --shot. A failed picture does not stop the run; the
  // first error waits in shot_error.
  const auto write_shot = [&](const Screen& s, const std::string& path) {
    const auto written = shot_size ? write_png_scaled(s, shot_size->width, shot_size->height, path)
                                   : write_png_shot(s, path);
    if (!written && shot_error.empty()) shot_error = written.error();
  };
  HeadlessBackend backend(std::move(*steps), start_s, write_shot);
  backend.keep_measured(options.keep_measured || !options.csv.empty());
  // Every output and the folder are checked before a port is opened: a board is reset and
  // configured when it is opened, which a run that cannot write its results must not do.
  auto bad_output = [&](std::string message) {
    result.exit_status = 1;
    result.message = std::move(message);
    return result;
  };
  if (!options.dir.empty() && !std::filesystem::is_directory(options.dir))
    return bad_output("voltwise-headless: " + options.dir + ": no such directory");
  if (!shot.empty())
    if (auto checked = OutputFile::check(shot, "the picture"); !checked)
      return bad_output(checked.error());
  HeadlessOutputs outputs;
  // The frame watcher keeps a pointer to session when a page is opened by name. session is
  // declared before backend, so it outlives it.
  if (auto started = outputs.start(absolute(options.gif), options.gif_size, absolute(options.text),
                                   backend, options.open ? &session : nullptr);
      !started)
    return bad_output(started.error());
  OutputFile log;
  if (!log_path.empty()) {
    if (auto opened = log.open(log_path, "the port log"); !opened)
      return bad_output("voltwise-headless: " + opened.error());
  }

  ConnectView view{*result.screen, backend};
  std::optional<PortSetup> setup;
  try {
    auto made = make_port_from_settings(backend, options.sim, {}, &view);
    if (!made) {
      // A recording that cannot be played, or a board that cannot be reached, is bad input,
      // like a bad data file.
      usage("voltwise-headless: " + made.error());
      // usage was called only to fill result, and its returned copy is dropped. A failed source
      // then turns status 2 into 1.
      if (made.error_value().source_failed) result.exit_status = 1;
      return result;
    }
    setup = std::move(*made);
  } catch (const QuitRequested&) {
    result.outcome.kind = SuiteOutcome::Kind::Quit;  // a signal while a board was connecting
    return result;
  }
  if (setup->real_clock) backend.use_real_clock();
  // The log pointer is null without --port-log, so writes are then only passed on and, up to
  // record_limit, kept.
  RecordingPort port(*setup->port, log_path.empty() ? nullptr : &log, result.port_writes,
                     options.record_limit);
  {
    // This scope ends before the outputs are finished, which puts the starting folder back. The
    // hand-off file is written inside it, as it belongs in options.dir.
    DirectoryChange cd(options.dir);
    if (!cd.ok()) return bad_output("voltwise-headless: " + options.dir + ": no such directory");
    result.outcome = run_suite(suite_programs(), program, *result.screen, backend, port,
                               options.program_folders, &session);
    // A program of the family outside the suite takes the process over and learns its topic
    // from the hand-off file: what the run kept goes there first.
    if (result.outcome.kind == SuiteOutcome::Kind::External)
      if (const auto* kept = session.kept(kHandoffFile); kept && kept->has_value())
        if (auto written = write_kept_file(kHandoffFile, **kept); !written) {
          // Failed instead of External keeps the caller from starting a program that would find no
          // topic.
          result.outcome.kind = SuiteOutcome::Kind::Failed;
          result.outcome.message = written.error();
        }
  }
  // Stays a success when no log was asked for.
  Result<void> log_written;
  if (!log_path.empty()) log_written = log.commit();
  result.elapsed_us = backend.elapsed_us();
  result.page_titles = backend.page_titles();
  result.page_keys = backend.page_keys();
  result.page = backend.page();
  result.announcements = backend.announcements();
  if (options.keep_measured || !csv_path.empty()) result.measured_csv = backend.measured_csv();
  if (!csv_path.empty()) {
    // A page that measured nothing gives a file with no rows at all; one that had not measured
    // yet, its header alone.
    if (auto written = write_text_file(csv_path, result.measured_csv, "the measured data");
        !written && shot_error.empty())
      shot_error = written.error();
  }
  if (!backend.data_error().empty() && shot_error.empty()) shot_error = backend.data_error();
  // Set before the output errors are weighed below, which look at whether the run itself ended
  // with 0.
  result.exit_status = result.outcome.exit_status();
  result.message = result.outcome.message;
  if (!shot.empty()) write_shot(*result.screen, shot);
  if (auto finished = outputs.finish(*result.screen); !finished && shot_error.empty())
    shot_error = finished.error();
  if (!log_written && shot_error.empty()) shot_error = log_written.error();
  // A failed run keeps its own status and message. If the program ended with 0 but the CSV and the
  // final picture both failed, the status is 1 and the message is the CSV's, the earlier one.
  if (!shot_error.empty() && result.exit_status == 0) {
    result.exit_status = 1;
    result.message = shot_error;
  }
  return result;
}

}  // namespace voltwise
