#include "common/measured_data.h"

#include <algorithm>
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

void MeasuredData::start(std::span<const std::string_view> columns, std::size_t kept,
                         Expand expand) {
  columns_.assign(columns.begin(), columns.end());
  kept_ = expand != nullptr && kept > 0 ? kept : columns_.size();
  expand_ = kept_ == columns_.size() ? nullptr : expand;
  slots_.clear();
  traces_.clear();
  rows_ = 0;
}

void MeasuredData::start_trace(std::span<const std::string_view> columns, std::size_t slots,
                               Expand expand) {
  start(columns, 2, expand);
  traces_.resize(slots);
}

void MeasuredData::clear() {
  columns_.clear();
  kept_ = 0;
  expand_ = nullptr;
  slots_.clear();
  traces_.clear();
  rows_ = 0;
}

void MeasuredData::drop_samples(Trace& s, std::uint32_t pass) {
  rows_ -= s.times.size();
  s.times.clear();
  s.levels.clear();
  s.pass = pass;
}

void MeasuredData::drop_rows(Slot& s, std::uint32_t pass) {
  rows_ -= s.values.size() / kept_;
  s.values.clear();
  s.pass = pass;
}

void MeasuredData::clear_slots(std::size_t first, std::size_t count) {
  if (columns_.empty()) return;
  for (std::size_t slot = first; slot < first + count && slot < slots_.size(); ++slot) {
    rows_ -= slots_[slot].values.size() / kept_;
    slots_[slot].values.clear();
  }
  for (std::size_t slot = first; slot < first + count && slot < traces_.size(); ++slot) {
    rows_ -= traces_[slot].times.size();
    traces_[slot].times.clear();
    traces_[slot].levels.clear();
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
  std::vector<double> row(n);
  const auto append_row = [&] {
    for (std::size_t i = 0; i < n; ++i) {
      if (i) out += ',';
      append_number(out, row[i]);
    }
    out += "\r\n";
  };
  for (std::size_t slot = 0; slot < traces_.size(); ++slot) {
    const Trace& t = traces_[slot];
    for (std::size_t r = 0; r < t.times.size(); ++r) {
      const double kept[2] = {t.times[r], static_cast<double>(t.levels[r])};
      if (expand_ != nullptr) {
        expand_(slot, kept, row.data());
      } else {
        std::copy(kept, kept + std::min<std::size_t>(n, 2), row.begin());
      }
      append_row();
    }
  }
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    const std::vector<double>& values = slots_[slot].values;
    for (std::size_t r = 0; r + kept_ <= values.size(); r += kept_) {
      if (expand_ != nullptr)
        expand_(slot, values.data() + r, row.data());
      else
        std::copy(values.begin() + static_cast<std::ptrdiff_t>(r),
                  values.begin() + static_cast<std::ptrdiff_t>(r + n), row.begin());
      append_row();
    }
  }
  return out;
}

}  // namespace voltwise
