// A value or the one line that says why there is none.
//
// Code that can fail on input from outside (a file, a setting, a device) returns a Result; the
// caller either passes the error on (`return r.error_value();`) or shows its message and stops.
// Exceptions are kept for what unwinds page loops (QuitRequested, SwitchProgram) and for a device
// lost while a page runs (PortError).
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace voltwise {

// Why something failed: one line naming the file or device and what is wrong with it.
struct Error {
  std::string message;
};

// Says a failure in a function that returns any Result: `return fail("cannot open " + path);`.
inline Error fail(std::string message) { return Error{std::move(message)}; }

namespace detail {
inline const std::string& no_error() {
  static const std::string none;
  return none;
}
}  // namespace detail

// `E` is Error unless a caller needs more than the line (it has a `message` too).
template <typename T, typename E = Error>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::remove_cv_t<T>, E>, "a Result holds a value, not an error");

 public:
  // NOLINTBEGIN(google-explicit-constructor): a value or an error converts to its Result.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}
  // NOLINTEND(google-explicit-constructor)

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure's message; empty when ok().
  const std::string& error() const {
    return ok() ? detail::no_error() : std::get<1>(state_).message;
  }
  // The failure itself, to pass on from a function returning another kind of Result.
  const E& error_value() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Success with nothing to give, or an error.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }

  // The failure's message; empty when ok().
  const std::string& error() const { return error_ ? error_->message : detail::no_error(); }
  const E& error_value() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace voltwise
