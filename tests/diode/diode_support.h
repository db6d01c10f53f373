// Helpers for the diode module's tests: hand-off files, the resistor tables and the traces.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/suite_fixture.h"

namespace voltwise::testing {

// The installed table, one item a line.
inline std::vector<std::string> table_lines(const std::string& name) {
  std::ifstream in(std::string(VOLTWISE_SUITE_DIR) + "/" + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// The lowest and highest y of the pixels of `colour` in columns x0..x1, rows y0..y1; {-1, -1}
// when there are none.
struct Span {
  int top = -1;
  int bottom = -1;
  friend bool operator==(const Span&, const Span&) = default;
};
inline Span trace_span(const Screen& s, int x0, int x1, int y0, int y1, int colour) {
  Span span;
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y)
      if (s.pixel(x, y) == colour) {
        if (span.top < 0 || y < span.top) span.top = y;
        span.bottom = std::max(span.bottom, y);
      }
  return span;
}
inline std::ostream& operator<<(std::ostream& o, const Span& s) {
  return o << s.top << ".." << s.bottom;
}

inline std::string repeat(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

}  // namespace voltwise::testing
