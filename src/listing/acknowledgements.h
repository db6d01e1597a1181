// The thanks section at the end of a "/ACK" listing: every credited
// uploader once, in the order of their first upload, in proper case,
// wrapped into indented lines between two rules.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "listing/listing_job.h"
#include "listing/progress_display.h"
#include "support/bounded_text.h"
#include "support/text_file.h"

// One credited name as the table keeps it: its first 23 characters, the
// rest of them zero, and its length in the last byte, so that two names
// are compared and hashed as three whole words.
class UploaderName {
 public:
  static constexpr std::size_t kCapacity = 23;
  UploaderName() = default;
  // Keeps the first 23 characters of text.
  // Requires: 24 bytes readable from text.data() (a credit-file line has
  // the reader's slack behind it).
  static UploaderName FromPadded(std::string_view text);

  std::string_view View() const {
    return {bytes_.data(), static_cast<unsigned char>(bytes_[kCapacity])};
  }
  bool operator==(const UploaderName& other) const {
    return std::memcmp(bytes_.data(), other.bytes_.data(), 24) == 0;
  }
  const char* Bytes() const { return bytes_.data(); }

 private:
  std::array<char, kCapacity + 1> bytes_{};
};

// The uploaders of one section: each distinct name once, in the order of
// its first upload. Only distinct names are kept, so memory grows with the
// number of uploaders, not with the number of uploads.
class UploaderTable {
 public:
  // Forgets every name, keeping the memory for the next section.
  void Clear();
  // Adds each name of batch, in order, unless the same text (case and
  // trailing blanks count) is already in the table.
  void InsertEachNew(std::span<const UploaderName> batch);
  // The names, first occurrences only, in order.
  const std::vector<UploaderName>& names() const { return names_; }

 private:
  // With room for name in names_ and a free slot in the index.
  void Insert(const UploaderName& name, std::uint32_t tag, std::size_t mask,
              std::uint64_t* slots);
  void GrowIndex();

  std::vector<UploaderName> names_;
  // A flat hash index over names_: each slot holds the upper half of the
  // name's hash and its index in names_ plus one; 0 is a free slot.
  std::vector<std::uint64_t> slots_;
};

// Writes the thanks section, reading the credited names from creditFile;
// the spinner goes on from where the walk left it.
// Requires: creditFile open for reading at its start, listing open.
void WriteAcknowledgements(TextReader& creditFile, TextWriter& listing,
                           const ListingJob& job, UploaderTable& table,
                           ProgressDisplay& display);
