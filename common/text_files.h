// Sequential text files in the current directory: one file open at a time for reading or
// writing. Only regular files are read (a folder, pipe or device is refused at once, never
// waited on), up to kMaxTextFileBytes. A file opened for writing replaces the old one only when
// it is closed (written to a temporary file of a unique name beside it, flushed to disk, then
// renamed over it), so a failure, a kill or a second writer at the same time never leaves
// anything but a whole old or a whole new file.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/handle.h"

namespace voltwise {

class SuiteSession;

enum class FileMode { Read, Write };

// No file of the suite comes near this; a longer one is refused rather than read into memory.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{1} << 20;

// The item rule on its own: skips leading blanks from `pos`, returns the text up to the next
// comma or line end (CR, LF or CR LF, consumed) and moves `pos` past it; nothing at the end.
std::optional<std::string> next_item(std::string_view data, std::size_t& pos);

class TextFiles {
 public:
  TextFiles() = default;
  ~TextFiles();
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  // Throw ProgramFailure naming the file on failure.
  void open_text_file(std::string_view name, FileMode mode);
  // The next item, up to a comma or the line end; leading blanks skipped. Reading past the end
  // of the file is a failure.
  std::string read_item();
  void write_line(std::string_view text);
  void close_files();
  // Drops a file being written without replacing the old one.
  void abandon();
  // Files the session keeps are read from it once written, and written to it, not to disk.
  void keep_in(SuiteSession* session) { session_ = session; }

 private:
  SuiteSession* session_ = nullptr;
  bool writing_kept_ = false;
  std::string kept_text_;
  std::string read_name_;
  std::string data_;
  std::size_t pos_ = 0;
  int items_read_ = 0;  // of the file open for reading, for the message when it ends too soon
  bool reading_ = false;
  std::string write_name_;
  std::string temp_name_;
  UniqueFile out_;
};

}  // namespace voltwise
