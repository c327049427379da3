// How a failure travels through the reference host and plughost: a step that
// can fail returns an Expected, which holds either its value or the Error
// that stopped it, by value. Nothing in the host throws. No exception may
// reach a plug-in, because plug-in code has no unwind tables.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace refhost {

// Why the host did not do what it was asked: one line, and whose fault it was.
struct Error {
  enum Kind {
    // The host will not or cannot do it. Examples: a file it cannot load as a
    // plug-in, a call that does not match the method's declaration, an
    // argument it cannot read, a string it has no memory for.
    Refused,
    // The plug-in broke the host's rules: it registered no routine, changed a
    // String argument, or returned a handle that is no new string of the host.
    PluginFault,
  };
  explicit Error(std::string text, Kind whose = Refused) : message(std::move(text)), kind(whose) {}
  std::string message;
  Kind kind;
};

// The value of a step that gives nothing but its success.
struct Done {};

// A step's value, or the Error that stopped it. It works like C++23's
// std::expected, which this C++17 code cannot use yet.
template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  Expected(Error error) : error_(std::move(error)) {}

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Only when there is no value.
  const Error& error() const { return *error_; }

  // Whether it holds this value.
  friend bool operator==(const Expected& e, const T& value) { return e.value_ == value; }

 private:
  std::optional<T> value_;
  std::optional<Error> error_;
};

}  // namespace refhost
