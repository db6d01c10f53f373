/*
 * Reads items separated by commas or line ends from text files, and writes lines to new ones, with
 * at most one file open each way. Opening for reading loads the whole file into data_, and
 * read_item then moves pos_ through it. Written lines go to a temporary file that close_files
 * syncs and renames over the real name, so output counts only once close_files has succeeded.
 * Files the session keeps are written to kept_text_ instead, which close_files hands to the
 * session.
 */
#include "common/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/posix_handles.h"
#include "common/program.h"
#include "common/result.h"
#include "common/session.h"

namespace voltwise {

// Output that close_files has not completed is discarded here, and the real file keeps its earlier
// contents.
TextFiles::~TextFiles() { abandon(); }

namespace {

// The folder a relative name is looked up in, for messages.
std::string folder_of(const std::string& name) {
  std::error_code ec;
  const auto p = std::filesystem::absolute(name, ec);
  return ec ? std::string("the current folder") : p.parent_path().string();
}

// Reads a whole regular file, never blocking on a pipe or device and never more than
// kMaxTextFileBytes; the error line names the file.
Result<std::string> read_regular_file(const std::string& name) {
  // O_NONBLOCK keeps open itself from waiting for a writer on a FIFO. The type is checked
  // afterwards on the descriptor, so the file checked is the file read.
  const UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    const int e = errno;
    if (e == ENOENT)
      return fail(name + ": cannot open for reading: no such file in " + folder_of(name) +
                  " (start the suite with the command voltwise, or from the folder that holds its "
                  "programs and files)");
    return fail(name + ": cannot open for reading: " + std::strerror(e));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return fail(name + ": cannot open for reading: " +
                (S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "not a regular file"));
  std::string data;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(name + ": cannot read: " + std::strerror(errno));
    if (n == 0) break;
    // Counts the bytes really read rather than trusting st_size, so a file that grows meanwhile is
    // also stopped.
    if (data.size() + static_cast<std::size_t>(n) > kMaxTextFileBytes)
      return fail(name + ": cannot read: larger than " + std::to_string(kMaxTextFileBytes) +
                  " bytes, which no file of this suite is");
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

}  // namespace

void TextFiles::open_text_file(std::string_view name, FileMode mode) {
  const std::string n(name);
  const auto* kept = session_ ? session_->kept(n) : nullptr;
  if (mode == FileMode::Read) {
    if (kept && kept->has_value()) {
      data_ = **kept;
    } else {
      auto read = read_regular_file(n);
      if (!read) throw ProgramFailure{read.error()};
      // A failed read has thrown before this, leaving any earlier file still open at its position.
      data_ = std::move(*read);
    }
    pos_ = 0;
    items_read_ = 0;
    read_name_ = n;
    reading_ = true;
    return;
  }
  // Opening a second file for writing drops unfinished output of the first; a file open for
  // reading is not affected.
  abandon();
  if (kept) {
    writing_kept_ = true;
    kept_text_.clear();
    write_name_ = n;
    return;
  }
  // A temporary of a unique name beside the file, made exclusively (no link is followed, no
  // other writer's temporary is touched), then renamed over the file when it is complete.
  const auto slash = n.rfind('/');
  // The folder keeps its slash: "data/A.TXT" gives "data/" and "A.TXT", and the template
  // "data/.A.TXT.XXXXXX". Staying in the same folder matters because rename cannot cross file
  // systems.
  const std::string dir = slash == std::string::npos ? std::string() : n.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) throw ProgramFailure{n + ": cannot write: " + std::strerror(errno)};
  // The new file keeps the old one's permission bits (a group-shared file stays shared); a first
  // file gets what the user's umask gives.
  struct stat old {};
  mode_t perms = 0;
  if (::stat(n.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    perms = old.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666 &
    // ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    perms = 0666 & ~mask;
  }
  // mkostemp creates the file as 0600, hence the explicit bits. If either call fails, out_ stays
  // empty and errno holds the reason.
  if (::fchmod(fd.get(), perms) == 0) out_.reset(::fdopen(fd.get(), "wb"));
  if (!out_) {
    const int e = errno;
    fd.reset();
    ::unlink(temp.c_str());
    throw ProgramFailure{n + ": cannot write: " + std::strerror(e)};
  }
  (void)fd.release();  // the stream owns it now
  temp_name_ = std::move(temp);
  write_name_ = n;
}

// Skips leading spaces, then takes everything up to a comma or line end and consumes that
// separator. Trailing spaces stay in the item, and "1,,3" gives "1", "" and "3". Nothing is
// returned when only spaces or no characters remain, so a separator at the very end starts no
// further item.
std::optional<std::string> next_item(std::string_view data, std::size_t& pos) {
  while (pos < data.size() && data[pos] == ' ') ++pos;
  if (pos >= data.size()) return std::nullopt;
  std::string item;
  while (pos < data.size()) {
    const char c = data[pos++];
    if (c == ',') return item;
    if (c == '\n' || c == '\r') {
      // CR LF counts as one line end; otherwise the LF would yield an extra empty item.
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
  if (!item)
    throw ProgramFailure{read_name_ + ": read past the end of the file (it ends before item " +
                         std::to_string(items_read_ + 1) + ")"};
  ++items_read_;
  return std::move(*item);
}

void TextFiles::write_line(std::string_view text) {
  if (writing_kept_) {
    kept_text_.append(text).push_back('\n');
    return;
  }
  if (!out_) throw ProgramFailure{"write_line: no file is open for writing"};
  if (std::fwrite(text.data(), 1, text.size(), out_.get()) != text.size() ||
      std::fputc('\n', out_.get()) == EOF) {
    const std::string name = write_name_;
    // Saved before abandon, whose close and unlink may change errno.
    const int e = errno;
    abandon();
    throw ProgramFailure{name + ": cannot write: " + std::strerror(e)};
  }
}

void TextFiles::close_files() {
  // Reading ends first, whatever becomes of the output below.
  reading_ = false;
  data_.clear();
  pos_ = 0;
  if (writing_kept_) {
    writing_kept_ = false;
    // session_ is set here, because writing_kept_ becomes true only for a file that the session
    // reported as kept.
    session_->store(write_name_, std::move(kept_text_));
    kept_text_.clear();
    return;
  }
  if (!out_) return;
  const std::string name = write_name_;
  // The order matters: the stream's buffer goes to the system, then to disk, and only then does
  // the rename make the file visible under its real name. Each step depends on ok, so e keeps the
  // first error.
  bool ok = std::fflush(out_.get()) == 0;
  int e = errno;
  if (ok && ::fsync(::fileno(out_.get())) != 0) {
    ok = false;
    e = errno;
  }
  // Closed here, not by the handle: a failed close is a failed write.
  if (std::fclose(out_.release()) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && std::rename(temp_name_.c_str(), write_name_.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (ok) {
    // The rename itself reaches the disk with the folder.
    const auto slash = write_name_.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : write_name_.substr(0, slash + 1);
    if (const UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder)
      ::fsync(folder.get());
  }
  if (!ok) {
    ::unlink(temp_name_.c_str());
    throw ProgramFailure{name + ": cannot write: " + std::strerror(e) +
                         " (the previous file is unchanged)"};
  }
}

// Does nothing to the disk when no stream is open, so after close_files has renamed the temporary
// a later call removes no file.
void TextFiles::abandon() {
  writing_kept_ = false;
  if (out_) {
    out_.reset();
    ::unlink(temp_name_.c_str());
  }
}

}  // namespace voltwise
