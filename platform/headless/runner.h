// The headless runner: runs a program of the suite with scripted keys and a virtual clock,
// following program switches in-process exactly as the window does.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/page_keys.h"
#include "common/screen.h"
#include "common/suite_runner.h"

namespace voltwise {

struct HeadlessOptions {
  std::string dir;        // current directory for the run; empty: stay where we are
  std::string keys;       // key script
  std::string shot;       // PNG written when the run ends; empty: none
  std::string shot_size;  // "WxH" of the shots, the picture as shown; empty: 640 x 350 indexed
  std::string port_log;   // every port write, "address byte" a line; empty: none
  std::string sim;        // bench settings
  std::string gif;        // animated GIF of the whole run; empty: none
  std::string gif_size;   // "WxH" of the GIF; empty: 1280 x 960
  std::string text;       // the screen's text at the end; empty: none
  std::string csv;        // what the page measured, as CSV, at the end; empty: none
  std::string program;    // one of the four
  std::optional<std::string> open;  // a page's name, in place of `program`
  bool stay = false;  // with open: M and Escape open that page afresh instead of leaving it
  // File: the hand-off file in `dir` is read and written as the programs do. Kept: it is read
  // there, and what the run writes stays in the run, so the run repeats and leaves it alone.
  enum class Handoff { File, Kept };
  Handoff handoff = Handoff::File;
  // Where outside programs may stand; default: beside the suite's own programs.
  std::optional<std::vector<std::string>> program_folders;
  std::optional<double>
      start_s;  // time of day at the start; default VOLTWISE_START_TIME or 10:00:00
  std::size_t record_limit = std::size_t{1}
                             << 20;  // port writes kept in HeadlessResult::port_writes
  // HeadlessResult::measured_csv is made (a trace may be a million samples); --csv makes it too.
  bool keep_measured = true;
};

struct HeadlessResult {
  int exit_status = 0;  // 0 ended or script used up, 1 a program failed, 2 usage
  std::string message;  // the one line for stderr, if any
  SuiteOutcome outcome;
  std::shared_ptr<Screen> screen;                // the screen as it stood at the end
  std::vector<std::pair<int, int>> port_writes;  // (address, byte), the first record_limit writes
  std::int64_t elapsed_us = 0;                   // virtual time the run took
  std::vector<std::string> page_titles;          // every page shown, in order
  std::vector<KeyButton> page_keys;              // the keys the last page said it answers
  PageKeys page{};                               // the last page as it described itself
  std::vector<std::string> announcements;        // what F2 and F1 said, in order
  std::string measured_csv;  // what the run measured (the last page that measured), as CSV
};

HeadlessResult run_headless(const HeadlessOptions& options);

}  // namespace voltwise
