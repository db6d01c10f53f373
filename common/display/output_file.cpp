/*
 * Writes a file through a scratch file beside it. open makes the scratch file, write appends and
 * remembers the first error, and commit flushes, closes and renames it over the target; abandon,
 * which the destructor also calls, removes it if that has not happened. Devices and pipes are
 * opened directly, which leaves scratch_ empty, so the rename and removal steps are skipped.
 */
#include "common/display/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/posix_handles.h"

namespace voltwise {

namespace {

// The folder part of `path` with its slash ("" for the current folder) and the name.
std::pair<std::string, std::string> split_path(const std::string& path) {
  // "a/b.gif" gives "a/" and "b.gif"; joining the two gives the path again.
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

constexpr std::time_t kStaleScratchS = 60;

}  // namespace

void remove_stale_scratch(const std::string& path) {
  const auto [dir, base] = split_path(path);
  // A path ending in a slash names no file.
  if (base.empty()) return;
  const std::string prefix = "." + base + ".";
  const UniqueDir d(::opendir(dir.empty() ? "." : dir.c_str()));
  if (!d) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    // mkostemp's six letters or digits after the file's own name.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    bool made_by_mkstemp = true;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
      made_by_mkstemp = made_by_mkstemp && std::isalnum(static_cast<unsigned char>(name[i]));
    if (!made_by_mkstemp) continue;
    const std::string scratch = dir + name;
    struct stat st {};
    // lstat does not follow links, so a link with a matching name is left alone, as is another
    // user's file.
    if (::lstat(scratch.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    if (now - st.st_mtime > kStaleScratchS) ::unlink(scratch.c_str());
  }
}

OutputFile::~OutputFile() { abandon(); }

Result<void> OutputFile::check(const std::string& path, const std::string& what) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_directory(st)) return fail(path + ": cannot write " + what + ": it is a folder");
  // A path that does not exist yet goes on to the folder test.
  if (fs::exists(st) && !fs::is_regular_file(st)) return {};
  const std::string dir = split_path(path).first;
  // The folder's permissions decide, since the scratch file is made and renamed there.
  if (::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) != 0)
    return fail(path + ": cannot write " + what + ": " + std::strerror(errno));
  return {};
}

Result<void> OutputFile::open(const std::string& path, const std::string& what) {
  abandon();
  path_ = path;
  what_ = what;
  error_number_ = 0;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_directory(st)) return fail(path + ": cannot write " + what + ": it is a folder");
  // status follows links, so a link to a device counts as a device.
  const bool special = fs::exists(st) && !fs::is_regular_file(st);
  if (special) {
    errno = 0;
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (!file_) {
      const int e = errno;
      return fail(path + ": cannot write " + what +
                  (e ? std::string(": ") + std::strerror(e) : ""));
    }
    return {};
  }
  // A scratch file of a unique name beside the file, made exclusively (no link is followed, no
  // other file is touched), with the permission bits the user's umask gives a new file.
  remove_stale_scratch(path);
  const auto [dir, base] = split_path(path);
  std::string scratch = dir + "." + base + ".XXXXXX";
  UniqueFd fd(::mkostemp(scratch.data(), O_CLOEXEC));
  if (!fd) return fail(path + ": cannot write " + what + ": " + std::strerror(errno));
  // umask can only be read by setting it, so it is put back at once. mkostemp makes the file for
  // its owner alone; with a mask of 022 the mode becomes 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd.get(), 0666 & ~mask) == 0) file_.reset(::fdopen(fd.get(), "wb"));
  if (!file_) {
    // Closing and unlinking may change errno, so it is kept first.
    const int e = errno;
    fd.reset();
    ::unlink(scratch.c_str());
    return fail(path + ": cannot write " + what + ": " + std::strerror(e));
  }
  (void)fd.release();  // the stream owns it now
  scratch_ = std::move(scratch);
  return {};
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (!file_ || error_number_ != 0) return false;
  if (size == 0) return true;
  // A short fwrite need not set errno; clearing it first tells a reported cause from none, which
  // becomes EIO.
  errno = 0;
  if (std::fwrite(data, 1, size, file_.get()) != size) {
    error_number_ = errno ? errno : EIO;
    return false;
  }
  return true;
}

std::optional<std::string> OutputFile::write_error() const {
  if (error_number_ == 0) return std::nullopt;
  return path_ + ": writing " + what_ + " failed: " + std::strerror(error_number_);
}

Error OutputFile::failed_with(const std::string& doing, int error_number) {
  // abandon leaves path_ and what_ as they are for the message.
  abandon();
  return fail(path_ + ": " + doing + " " + what_ + " failed: " + std::strerror(error_number));
}

Result<void> OutputFile::commit() {
  if (!file_) return fail(path_ + ": " + what_ + " was not written");
  if (error_number_ != 0) return failed_with("writing", error_number_);
  errno = 0;
  // Buffered bytes may fail only here, while abandon can still close the stream and remove the
  // scratch file.
  if (std::fflush(file_.get()) != 0) return failed_with("writing", errno ? errno : EIO);
  errno = 0;
  // Closed here, not by the handle: a failed close is a failed write (NFS, a full quota).
  if (std::fclose(file_.release()) != 0) {
    const int e = errno ? errno : EIO;
    if (!scratch_.empty()) std::remove(scratch_.c_str());
    scratch_.clear();
    return fail(path_ + ": writing " + what_ + " failed: " + std::strerror(e));
  }
  if (!scratch_.empty()) {
    std::error_code ec;
    // Both names are in one folder, so the rename replaces an older file in one step.
    std::filesystem::rename(scratch_, path_, ec);
    if (ec) {
      std::remove(scratch_.c_str());
      scratch_.clear();
      return fail(path_ + ": cannot write " + what_ + ": " + ec.message());
    }
    scratch_.clear();
  }
  return {};
}

void OutputFile::abandon() {
  file_.reset();
  if (!scratch_.empty()) {
    std::remove(scratch_.c_str());
    scratch_.clear();
  }
}

Result<void> write_text_file(const std::string& path, const std::string& text,
                             const std::string& what) {
  OutputFile file;
  if (auto opened = file.open(path, what); !opened) return opened;
  // The result is not needed here: commit reports a failed write from the remembered error.
  file.write(text.data(), text.size());
  return file.commit();
}

}  // namespace voltwise
