// A function of a table's row that says whether the row gave it. A row's
// checks at build time cannot compare a function's address with null (GCC
// refuses that in a constant expression when it checks for null pointers,
// as the sanitizer build does), so the hook remembers being given one.
#pragma once

#include <cstddef>

template <typename Signature>
class Hook;

template <typename Result, typename... Args>
class Hook<Result(Args...)> {
 public:
  constexpr Hook() = default;
  constexpr Hook(std::nullptr_t) {}
  // A function, or a lambda without captures.
  template <typename Function>
  constexpr Hook(Function function) : function_(function), given_(true) {}

  Result operator()(Args... args) const { return function_(args...); }
  constexpr explicit operator bool() const { return given_; }
  constexpr bool operator==(std::nullptr_t) const { return !given_; }

 private:
  Result (*function_)(Args...) = nullptr;
  bool given_ = false;
};
