#include "common/text_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/program.h"

namespace voltwise {

TextFiles::~TextFiles() { abandon(); }

void TextFiles::open_text_file(std::string_view name, FileMode mode) {
  const std::string n(name);
  if (mode == FileMode::Read) {
    std::ifstream in(n, std::ios::binary);
    if (!in) {
      const int e = errno;
      throw ProgramFailure{n + ": cannot open for reading: " +
                           (e == ENOENT ? std::string("no such file in the current directory")
                                        : std::string(std::strerror(e)))};
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw ProgramFailure{n + ": cannot read: " + std::strerror(errno)};
    data_ = buf.str();
    pos_ = 0;
    read_name_ = n;
    reading_ = true;
    return;
  }
  abandon();
  temp_name_ = n + ".new";
  out_ = std::fopen(temp_name_.c_str(), "wb");
  if (out_ == nullptr)
    throw ProgramFailure{n + ": cannot write: " + std::strerror(errno)};
  write_name_ = n;
}

std::optional<std::string> next_item(std::string_view data, std::size_t& pos) {
  while (pos < data.size() && data[pos] == ' ') ++pos;
  if (pos >= data.size()) return std::nullopt;
  std::string item;
  while (pos < data.size()) {
    const char c = data[pos++];
    if (c == ',') return item;
    if (c == '\n' || c == '\r') {
      if (c == '\r' && pos < data.size() && data[pos] == '\n') ++pos;
      return item;
    }
    item += c;
  }
  return item;
}

std::string TextFiles::read_item() {
  if (!reading_) throw ProgramFailure{"read_item: no file is open for reading"};
  auto item = next_item(data_, pos_);
  if (!item) throw ProgramFailure{read_name_ + ": read past the end of the file"};
  return std::move(*item);
}

void TextFiles::write_line(std::string_view text) {
  if (out_ == nullptr) throw ProgramFailure{"write_line: no file is open for writing"};
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fputc('\n', out_) == EOF) {
    const std::string name = write_name_;
    const int e = errno;
    abandon();
    throw ProgramFailure{name + ": cannot write: " + std::strerror(e)};
  }
}

void TextFiles::close_files() {
  reading_ = false;
  data_.clear();
  pos_ = 0;
  if (out_ == nullptr) return;
  const std::string name = write_name_;
  bool ok = std::fflush(out_) == 0;
  int e = errno;
  if (ok && ::fsync(::fileno(out_)) != 0) {
    ok = false;
    e = errno;
  }
  if (std::fclose(out_) != 0 && ok) {
    ok = false;
    e = errno;
  }
  out_ = nullptr;
  if (ok && std::rename(temp_name_.c_str(), write_name_.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    std::remove(temp_name_.c_str());
    throw ProgramFailure{name + ": cannot write: " + std::strerror(e) +
                         " (the previous file is unchanged)"};
  }
}

void TextFiles::abandon() {
  if (out_ != nullptr) {
    std::fclose(out_);
    out_ = nullptr;
    std::remove(temp_name_.c_str());
  }
}

}  // namespace voltwise
