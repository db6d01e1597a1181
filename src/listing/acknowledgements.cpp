#include "listing/acknowledgements.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "listing/board_codes.h"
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
std::uint32_t TagOf(const UploaderName& name) {
  // Three words and three multiplies, several times faster than the
  // library's byte-string hash.
  std::uint64_t a, b, c;
  std::memcpy(&a, name.Bytes(), 8);
  std::memcpy(&b, name.Bytes() + 8, 8);
  std::memcpy(&c, name.Bytes() + 16, 8);
  std::uint64_t h = (a ^ 0x9E3779B97F4A7C15u) * 0xBF58476D1CE4E5B9u;
  h = (h ^ (h >> 31) ^ b) * 0x94D049BB133111EBu;
  h = (h ^ (h >> 29) ^ c) * 0xBF58476D1CE4E5B9u;
  return static_cast<std::uint32_t>(h >> 32);
}

// Inserts each new name of batch into the table and skips its repeats, in
// one pass; the spinner steps once per credit line.
void MarkDuplicates(std::span<const UploaderName> batch,
                    UploaderTable& table, ProgressDisplay& display) {
  table.InsertEachNew(batch);
  StepSpinnerTimes(display, SpinnerTurn::kBackward, batch.size());
}

// Reads every credit line into the emptied table, a batch of lines at a
// time, so that the index slots of a whole batch come from memory together
// rather than one cache miss after another.
void LoadUploaders(TextReader& creditFile, UploaderTable& table,
                   ProgressDisplay& display) {
  table.Clear();
  constexpr std::size_t kBatch = 64;
  std::array<UploaderName, kBatch> batch;  // the names of the lines
  while (!creditFile.AtEnd()) {
    std::size_t n = 0;
    for (; n < kBatch && !creditFile.AtEnd(); ++n) {
      // Most names fill the uploader's 23 columns: their lines are taken
      // without a search for their end.
      std::string_view line;
      if (!creditFile.TryReadLineOf(UploaderName::kCapacity, line)) {
        line = creditFile.ReadLineView();
      }
      batch[n] = UploaderName::FromPadded(line);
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
  for (const UploaderName& slot : table.names()) {
    // An uploader who is literally called the marker was never printed.
    if (slot.View() == kDuplicateMarker) continue;
    Text name = Trim(slot.View());
    if (name.Length() + names.lineLength + 1 > 76) StartNamesLine(names);
    names.lineLength =
        static_cast<std::uint8_t>(names.lineLength + name.Length() + 2);
    listing.Write(ProperCase(name));
    listing.Write("  ");
  }
  StartNamesLine(names);
}

}  // namespace

UploaderName UploaderName::FromPadded(std::string_view text) {
  // Twenty-four bytes to keep, then twenty-four to clear: the 24 from
  // 24 - length on keep the first length bytes of a name.
  static constexpr auto kMasks = [] {
    std::array<unsigned char, 48> masks{};
    for (std::size_t i = 0; i < 24; ++i) masks[i] = 0xFF;
    return masks;
  }();
  UploaderName name;
  std::size_t length = std::min(text.size(), kCapacity);
  // One fixed move, then the bytes past the length cleared, so that equal
  // names have equal bytes.
  std::array<std::uint64_t, 3> words, keep;
  std::memcpy(words.data(), text.data(), 24);
  std::memcpy(keep.data(), kMasks.data() + 24 - length, 24);
  for (std::size_t i = 0; i < 3; ++i) words[i] &= keep[i];
  // The length goes into the last byte in the register: a byte stored
  // over a word just written stalls the word's next load.
  constexpr int kLastByteShift = std::endian::native == std::endian::little ? 56 : 0;
  words[2] |= std::uint64_t{length} << kLastByteShift;
  std::memcpy(name.bytes_.data(), words.data(), 24);
  return name;
}

void UploaderTable::Clear() {
  names_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
}

void UploaderTable::InsertEachNew(std::span<const UploaderName> batch) {
  std::array<std::uint32_t, 64> tags;
  for (std::size_t at = 0; at < batch.size(); at += tags.size()) {
    const std::size_t n = std::min(tags.size(), batch.size() - at);
    // Room for the whole batch first, so that no insert below grows the
    // index or moves the names.
    while (2 * (names_.size() + n) > slots_.size()) GrowIndex();
    if (names_.capacity() < names_.size() + n) {
      names_.reserve(std::max(2 * names_.capacity(), names_.size() + n));
    }
    const std::size_t mask = slots_.size() - 1;
    std::uint64_t* const slots = slots_.data();
    for (std::size_t i = 0; i < n; ++i) {
      tags[i] = TagOf(batch[at + i]);
      __builtin_prefetch(&slots[tags[i] & mask]);
    }
    // Then the names that the home slots point to, so that the compares
    // find them in the cache too.
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t slot = slots[tags[i] & mask];
      // A free slot fetches the first name instead, without a branch.
      std::size_t index = (slot & 0xFFFFFFFFu) - (slot != 0);
      __builtin_prefetch(names_.data() + index);
    }
    for (std::size_t i = 0; i < n; ++i) {
      Insert(batch[at + i], tags[i], mask, slots);
    }
  }
}

// Hashing gives the same survivors as comparing every pair, in linear time.
void UploaderTable::Insert(const UploaderName& name, std::uint32_t tag,
                           std::size_t mask, std::uint64_t* slots) {
  for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
    std::uint64_t slot = slots[at];
    if (slot == 0) {
      names_.push_back(name);
      slots[at] = (std::uint64_t{tag} << 32) | names_.size();
      return;
    }
    if ((slot >> 32) == tag && names_[(slot & 0xFFFFFFFFu) - 1] == name) {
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
  using namespace board_code;
  const bool colour = job.colour;
  const std::string blanks(27, ' ');
  listing.EndLine();
  listing.WriteLine(colour ? blanks + kWhite + "Our " + kLightRed + "special" +
                                 kWhite + " thanks go to:"
                           : blanks + "Our special thanks go to:");
  // The upper rule leaves light red in force, the colour of the names.
  listing.WriteLine(colour ? kCyan + Rule() + kLightRed : Rule());
  ShowDeduplicating(display);
  LoadUploaders(creditFile, table, display);
  PrintUploaders(table, listing);
  listing.EndLine();  // closes the indent-only line
  listing.WriteLine(colour ? kCyan + Rule() : Rule());
  const std::string contribution = std::string(22, ' ') +
                                   (colour ? kWhite : "") +
                                   "For their contribution to this BBS.";
  listing.WriteLine(contribution);
}
