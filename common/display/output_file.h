// A file written as a whole: the bytes go to a scratch file of a unique name beside it, which
// takes the file's name only when everything was written, so a failed write (a full disk, say)
// leaves no partial file and an older file of that name as it was. A device or a pipe (/dev/stdout,
// /dev/full) is written directly.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "common/handle.h"
#include "common/result.h"

namespace voltwise {

// Scratch files of `path` (".NAME.XXXXXX" beside it, ours, a regular file) left by a run that was
// killed: removed when older than a minute, so a writer at work is never disturbed.
void remove_stale_scratch(const std::string& path);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Whether `path` can be written, without writing anything: the error line naming it that
  // open would give (a device or a pipe is taken as it is, untouched).
  static Result<void> check(const std::string& path, const std::string& what);

  // `what` names the contents in messages ("the text", "the recording").
  Result<void> open(const std::string& path, const std::string& what);
  // False once a write has failed; later writes are ignored.
  bool write(const void* data, std::size_t size);
  // Finishes the file; the error line names it.
  Result<void> commit();
  // Gives up: the scratch file is removed.
  void abandon();

  // The error line of a failed write, if one failed.
  std::optional<std::string> write_error() const;

  bool is_open() const { return static_cast<bool>(file_); }
  const std::string& path() const { return path_; }

 private:
  Error failed_with(const std::string& doing, int error_number);

  UniqueFile file_;
  std::string path_;
  std::string scratch_;  // empty when writing directly
  std::string what_;
  int error_number_ = 0;
};

// Writes `text` as the whole of the file at `path` (as OutputFile does); the error line names
// it.
Result<void> write_text_file(const std::string& path, const std::string& text,
                             const std::string& what);

}  // namespace voltwise
