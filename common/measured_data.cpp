#include "common/measured_data.h"

#include <cmath>
#include <cstdio>

namespace voltwise {

namespace {

void append_field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Up to nine significant digits, no exponent for the sizes a page measures, and never a comma:
// snprintf follows the C locale, which the suite never changes.
void append_number(std::string& out, double v) {
  if (!std::isfinite(v)) return;  // an empty field
  char buf[40];
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
  } else {
    std::snprintf(buf, sizeof buf, "%.9g", v);
  }
  out += buf;
}

}  // namespace

void MeasuredData::start(std::span<const std::string_view> columns) {
  columns_.assign(columns.begin(), columns.end());
  slots_.clear();
  rows_ = 0;
}

void MeasuredData::clear() {
  columns_.clear();
  slots_.clear();
  rows_ = 0;
}

void MeasuredData::add_at(std::size_t slot, std::uint32_t pass,
                          std::initializer_list<double> values) {
  if (columns_.empty()) return;
  if (slot >= slots_.size()) slots_.resize(slot + 1);
  Slot& s = slots_[slot];
  if (s.pass != pass) {
    rows_ -= s.values.size() / columns_.size();
    s.values.clear();
    s.pass = pass;
  }
  if (rows_ >= kMaxRows) return;
  for (std::size_t i = 0; i < columns_.size(); ++i)
    s.values.push_back(i < values.size() ? values.begin()[i] : NAN);
  ++rows_;
}

void MeasuredData::clear_slots(std::size_t first, std::size_t count) {
  if (columns_.empty()) return;
  for (std::size_t slot = first; slot < first + count && slot < slots_.size(); ++slot) {
    rows_ -= slots_[slot].values.size() / columns_.size();
    slots_[slot].values.clear();
  }
}

std::string MeasuredData::csv() const {
  std::string out;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i) out += ',';
    append_field(out, columns_[i]);
  }
  out += "\r\n";
  const std::size_t n = columns_.size();
  for (const Slot& s : slots_) {
    for (std::size_t r = 0; r + n <= s.values.size(); r += n) {
      for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ',';
        append_number(out, s.values[r + i]);
      }
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace voltwise
