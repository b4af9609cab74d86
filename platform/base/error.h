// Error values returned beside results. Nothing is thrown across module boundaries.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace platform {

// What an error is, beyond its text: callers test the kind of an error that may have been
// wrapped ("is, or wraps, the page-budget error").
enum class ErrorKind {
  Generic,
  Help,              // the flag parser's help outcome: exit 0, print nothing more
  DeadlineExceeded,  // the run deadline passed: "context deadline exceeded"
  PageBudget,        // the page budget was crossed while reading a body
  SizeLimit,         // a LimitedWriter / readLimited budget was crossed
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::Generic;

  Error() = default;
  explicit Error(std::string msg, ErrorKind k = ErrorKind::Generic) : message(std::move(msg)), kind(k) {}

  bool is(ErrorKind k) const { return kind == k; }
};

// "context: cause" — the wrapped error keeps its kind.
inline Error wrap(std::string_view context, const Error& cause) {
  std::string msg;
  msg.reserve(context.size() + 2 + cause.message.size());
  msg.append(context).append(": ").append(cause.message);
  return Error(std::move(msg), cause.kind);
}

inline Error deadlineExceeded() { return Error("context deadline exceeded", ErrorKind::DeadlineExceeded); }

// An optional error: empty means success.
class Status {
 public:
  Status() = default;
  Status(Error e) : err_(std::move(e)), failed_(true) {}  // NOLINT: implicit on purpose
  bool ok() const { return !failed_; }
  explicit operator bool() const { return !failed_; }
  const Error& error() const { return err_; }
  static Status Ok() { return Status(); }

 private:
  Error err_;
  bool failed_ = false;
};

// A value or an error.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}    // NOLINT: implicit on purpose
  Result(Error err) : v_(std::move(err)) {}    // NOLINT: implicit on purpose
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return std::get<0>(v_); }
  const Error& error() const { return std::get<1>(v_); }
  Status status() const { return ok() ? Status() : Status(error()); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace platform
