#include "listing/acknowledgements.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "support/cp437.h"
#include "support/text_helpers.h"

namespace {

// A slot holding exactly this text is never printed.
constexpr std::string_view kDuplicateMarker = "NULL$$QXLST$$TMP";

std::string Rule() { return "  " + std::string(76, cp437::kSingleHorizontal); }

struct NamesLine {
  TextWriter& listing;
  std::uint8_t lineLength = 0;  // after the indent; never above 77
};

// The index is probed once per credited upload, a million times for a
// large list, so it is a flat table: a slot holds the upper half of the
// name's hash (which also places it) and the name's index in names plus
// one. A node-based set missed the cache two or three times per lookup.
std::uint32_t TagOf(std::string_view name) {
  // A slot holds at most 23 bytes: three 8-byte words (overlapping when
  // the name is shorter) and three multiplies hash it in a few cycles,
  // several times faster than the library's byte-string hash.
  const char* p = name.data();
  const std::size_t n = name.size();
  std::uint64_t a = n, b = 0, c = 0;
  if (n >= 8) {
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + (n - 8) / 2, 8);
    std::memcpy(&c, p + n - 8, 8);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      b = (b << 8) | static_cast<unsigned char>(p[i]);
    }
  }
  std::uint64_t h = (a ^ 0x9E3779B97F4A7C15u) * 0xBF58476D1CE4E5B9u;
  h = (h ^ (h >> 31) ^ b) * 0x94D049BB133111EBu;
  h = (h ^ (h >> 29) ^ c ^ n) * 0xBF58476D1CE4E5B9u;
  return static_cast<std::uint32_t>(h >> 32);
}

// Inserts each new name of batch into the table and skips its repeats, in
// one pass; the spinner steps once per credit line.
void MarkDuplicates(std::span<const BoundedText<23>> batch,
                    UploaderTable& table, ProgressDisplay& display) {
  table.InsertEachNew(batch);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    StepSpinner(display, SpinnerTurn::kBackward);
  }
}

// Reads every credit line into the emptied table, a batch of lines at a
// time, so that the index slots of a whole batch come from memory together
// rather than one cache miss after another.
void LoadUploaders(TextReader& creditFile, UploaderTable& table,
                   ProgressDisplay& display) {
  table.Clear();
  constexpr std::size_t kBatch = 16;
  std::array<BoundedText<23>, kBatch> batch;  // the slots of the lines
  Text line;
  while (!creditFile.AtEnd()) {
    std::size_t n = 0;
    for (; n < kBatch && !creditFile.AtEnd(); ++n) {
      creditFile.ReadLine(line);
      batch[n] = line;
    }
    MarkDuplicates(std::span(batch.data(), n), table, display);
  }
  FlushProgress(display);
}

void StartNamesLine(NamesLine& names) {
  names.listing.EndLine();
  names.listing.Write("  ");
  names.lineLength = 0;
}

// Writes the names in proper case, each followed by two blanks, wrapped
// into lines indented by two blanks.
void PrintUploaders(const UploaderTable& table, TextWriter& listing) {
  NamesLine names{listing};
  StartNamesLine(names);
  for (const BoundedText<23>& slot : table.names()) {
    // An uploader who is literally called the marker was never printed.
    if (slot.View() == kDuplicateMarker) continue;
    Text name = Trim(slot);
    if (name.Length() + names.lineLength + 1 > 76) StartNamesLine(names);
    names.lineLength =
        static_cast<std::uint8_t>(names.lineLength + name.Length() + 2);
    listing.Write(ProperCase(name));
    listing.Write("  ");
  }
  StartNamesLine(names);
}

}  // namespace

void UploaderTable::Clear() {
  names_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
}

void UploaderTable::InsertEachNew(std::span<const BoundedText<23>> batch) {
  std::array<std::uint32_t, 16> tags;
  for (std::size_t at = 0; at < batch.size(); at += tags.size()) {
    std::size_t n = std::min(tags.size(), batch.size() - at);
    for (std::size_t i = 0; i < n; ++i) {
      tags[i] = TagOf(batch[at + i]);
      if (!slots_.empty()) {
        __builtin_prefetch(&slots_[tags[i] & (slots_.size() - 1)]);
      }
    }
    for (std::size_t i = 0; i < n; ++i) Insert(batch[at + i], tags[i]);
  }
}

// Hashing gives the same survivors as comparing every pair, in linear time.
void UploaderTable::Insert(std::string_view name, std::uint32_t tag) {
  if (2 * (names_.size() + 1) > slots_.size()) GrowIndex();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
    std::uint64_t slot = slots_[at];
    if (slot == 0) {
      names_.emplace_back(name);
      slots_[at] = (std::uint64_t{tag} << 32) | names_.size();
      return;
    }
    if ((slot >> 32) == tag &&
        names_[(slot & 0xFFFFFFFFu) - 1].View() == name) {
      return;
    }
  }
}

void UploaderTable::GrowIndex() {
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint64_t slot : old) {
    if (slot == 0) continue;
    std::size_t at = (slot >> 32) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void WriteAcknowledgements(TextReader& creditFile, TextWriter& listing,
                           const ListingJob& job, UploaderTable& table,
                           ProgressDisplay& display) {
  const bool colour = job.colour;
  listing.EndLine();
  listing.WriteLine(colour ? "                           @0F@Our @0C@special"
                             "@0F@ thanks go to:"
                           : "                           Our special thanks "
                             "go to:");
  // The upper rule leaves "@0C@" in force, the colour of the names.
  listing.WriteLine(colour ? "@03@" + Rule() + "@0C@" : Rule());
  ShowDeduplicating(display);
  LoadUploaders(creditFile, table, display);
  PrintUploaders(table, listing);
  listing.EndLine();  // closes the indent-only line
  listing.WriteLine(colour ? "@03@" + Rule() : Rule());
  listing.WriteLine(colour ? "                      @0F@For their contribution "
                             "to this BBS."
                           : "                      For their contribution to "
                             "this BBS.");
}
