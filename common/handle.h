// Ownership of what C libraries and the system hand out: a handle closed once, by its owner, on
// every way out of a scope, and a guard for a clean-up that is not a single handle.
#pragma once

#include <cstdio>
#include <utility>

namespace voltwise {

// Owns one `T` (a pointer or a file descriptor) and closes it with `Closer` unless it is `kEmpty`.
// A caller that must know whether closing failed (a file written to its end) takes the handle
// back with release() and closes it itself.
template <typename T, typename Closer, T kEmpty = T{}>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(T handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  T get() const { return handle_; }
  explicit operator bool() const { return handle_ != kEmpty; }

  // Closes what it holds and holds `handle` instead.
  void reset(T handle = kEmpty) {
    const T old = std::exchange(handle_, handle);
    if (old != kEmpty) Closer{}(old);
  }
  // Gives the handle up unclosed.
  [[nodiscard]] T release() { return std::exchange(handle_, kEmpty); }

 private:
  T handle_ = kEmpty;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = UniqueHandle<std::FILE*, FileCloser>;

// Runs `f` when the scope ends, unless dismissed.
template <typename F>
class [[nodiscard]] ScopeGuard {
 public:
  explicit ScopeGuard(F f) : f_(std::move(f)) {}
  ~ScopeGuard() {
    if (armed_) f_();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

  void dismiss() { armed_ = false; }

 private:
  F f_;
  bool armed_ = true;
};

}  // namespace voltwise
