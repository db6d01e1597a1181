// Fixed-capacity byte texts with the cutting rules of the listing format:
// storing more than the capacity keeps the first characters, and positions
// are 1-based. Any byte, NUL included, is an ordinary character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Copies n bytes between texts that do not overlap; nothing is read when
// n is 0. Texts are copied several times per line of lists that hold
// millions, and a memcpy whose size the compiler knows to be small becomes
// "rep movsb", which costs dozens of cycles per call; this copy uses a few
// block moves instead.
void CopyTextBytes(char* to, const char* from, std::size_t n);

template <std::size_t kCapacity>
class BoundedText {
  static_assert(kCapacity >= 1 && kCapacity <= 255);

 public:
  BoundedText() = default;
  BoundedText(std::string_view text) { Assign(text); }  // NOLINT: cuts
  BoundedText(const BoundedText& other) { Assign(other.View()); }
  template <std::size_t kOther>
  BoundedText(const BoundedText<kOther>& other) {  // NOLINT: cuts
    Assign(other.View());
  }
  BoundedText& operator=(const BoundedText& other) {
    Assign(other.View());
    return *this;
  }

  // Stores the first kCapacity characters of text.
  void Assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(
        text.size() < kCapacity ? text.size() : kCapacity);
    // An empty view may carry a null pointer: nothing is read from it.
    CopyTextBytes(data_, text.data(), length_);
  }
  // Appends as much of text as still fits.
  void Append(std::string_view text) {
    std::size_t room = kCapacity - length_;
    std::size_t n = text.size() < room ? text.size() : room;
    CopyTextBytes(data_ + length_, text.data(), n);
    length_ = static_cast<std::uint8_t>(length_ + n);
  }
  void Append(char c) {
    if (length_ < kCapacity) data_[length_++] = c;
  }
  void Clear() { length_ = 0; }

  std::string_view View() const { return {data_, length_}; }
  operator std::string_view() const { return View(); }  // NOLINT
  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  static constexpr std::size_t Capacity() { return kCapacity; }

  // The characters in place, for changes that keep the length.
  char* Data() { return data_; }

 private:
  std::uint8_t length_ = 0;
  char data_[kCapacity];
};

// The longest text the format knows: a line.
using Text = BoundedText<255>;

template <std::size_t A, std::size_t B>
bool operator==(const BoundedText<A>& a, const BoundedText<B>& b) {
  return a.View() == b.View();
}

// The characters from 1-based start on, at most count of them; nothing when
// start lies beyond the end or count is 0 or less; a start below 1 counts
// as 1.
inline std::string_view Part(std::string_view text, int start, int count) {
  if (start < 1) start = 1;
  if (count <= 0 || static_cast<std::size_t>(start) > text.size()) return {};
  return text.substr(static_cast<std::size_t>(start - 1),
                     static_cast<std::size_t>(count));
}

// 1-based position of the first occurrence of needle in text, 0 if none.
inline std::size_t Position(std::string_view needle, std::string_view text) {
  std::size_t at = text.find(needle);
  return at == std::string_view::npos ? 0 : at + 1;
}

// True when text begins with prefix, byte for byte.
inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
