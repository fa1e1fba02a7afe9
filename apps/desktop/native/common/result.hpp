/*
 * Holds either a value or an error, and lets functions return a plain value or fail(...) through
 * implicit conversions. Callers test ok() before reading either side.
 */
#pragma once
// Errors are values: every fallible operation returns Result<T, E>.
#include <string>
#include <utility>
#include <variant>

namespace corvane {

template <class E>
struct Err {
  E error;
};

template <class E>
Err(E) -> Err<E>;
inline Err<std::string> fail(std::string message) { return Err<std::string>{std::move(message)}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  // Built by index because T and E may be the same type, as in Result<std::string>.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  // Takes an error of another type as long as E can be constructed from it.
  template <class F>
  Result(Err<F> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Throws std::bad_variant_access when an error is held.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const E& error() const { return std::get<1>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, E> v_;
};

struct Unit {
  bool operator==(const Unit&) const = default;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F>
  Result(Err<F> e) : err_(E(std::move(e.error))), failed_(true) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // On success this is a default-constructed E, so E must have a default constructor.
  const E& error() const { return err_; }

 private:
  E err_{};
  bool failed_ = false;
};

}  // namespace corvane
