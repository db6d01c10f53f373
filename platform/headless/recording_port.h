// The runner's port: the program's own, with every write recorded for the caller and, when
// asked, logged one line each ("address byte", in decimal).
#pragma once

#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/display/output_file.h"
#include "common/program.h"
#include "port/port.h"

namespace voltwise {

class RecordingPort : public PortDecorator {
 public:
  // Keeps the first `limit` writes in `record`; `log` may be null.
  RecordingPort(Port& inner, OutputFile* log, std::vector<std::pair<int, int>>& record,
                std::size_t limit)
      : PortDecorator(inner), log_(log), record_(record), limit_(limit) {}

  void write(int address, std::uint8_t value) override {
    PortDecorator::write(address, value);
    if (record_.size() < limit_) record_.emplace_back(address, value);
    if (log_) {
      // A log that cannot be written ends the run: a test reading it would see too little.
      char line[32];
      const int n = std::snprintf(line, sizeof line, "%d %d\n", address, value);
      if (!log_->write(line, static_cast<std::size_t>(n)))
        throw ProgramFailure{*log_->write_error()};
    }
  }

 private:
  OutputFile* log_;
  std::vector<std::pair<int, int>>& record_;
  std::size_t limit_;
};

}  // namespace voltwise
