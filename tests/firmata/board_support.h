// Test support for the board port: settings in the environment for one run, and waiting on
// something the board sends.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace voltwise::testing {

// Sets an environment variable for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvVar() { ::unsetenv(name_); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
};

// The board port on `device` for the runs made while it lives.
struct BoardSettings {
  BoardSettings(const std::string& device, const std::string& options = "")
      : kind("VOLTWISE_PORT", "firmata"), settings("VOLTWISE_FIRMATA", device + options) {}
  EnvVar kind;
  EnvVar settings;
};

// Polls `done` until it holds or `limit` passes.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace voltwise::testing
