// A port that records every write, one line each: the address and the byte, in decimal.
#pragma once

#include <cstdio>

#include "port/port.h"

namespace voltwise {

class LoggingPort : public Port {
 public:
  LoggingPort(Port& inner, std::FILE* log) : inner_(inner), log_(log) {}
  std::uint8_t read(int address) override { return inner_.read(address); }
  void write(int address, std::uint8_t value) override {
    inner_.write(address, value);
    std::fprintf(log_, "%d %d\n", address, value);
  }

 private:
  Port& inner_;
  std::FILE* log_;
};

}  // namespace voltwise
