#include "listing/acknowledgements.h"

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

void GrowIndex(UploaderTable& table) {
  std::vector<std::uint64_t> old = std::move(table.slots);
  table.slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
  const std::size_t mask = table.slots.size() - 1;
  for (std::uint64_t slot : old) {
    if (slot == 0) continue;
    std::size_t at = (slot >> 32) & mask;
    while (table.slots[at] != 0) at = (at + 1) & mask;
    table.slots[at] = slot;
  }
}

// Keeps name when it is the first of its exact text (case and trailing
// blanks count); tag is TagOf(name). Hashing gives the same survivors as
// comparing every pair, in linear time.
void MarkDuplicates(UploaderTable& table, std::string_view name,
                    std::uint32_t tag) {
  if (2 * (table.names.size() + 1) > table.slots.size()) GrowIndex(table);
  const std::size_t mask = table.slots.size() - 1;
  for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
    std::uint64_t slot = table.slots[at];
    if (slot == 0) {
      table.names.emplace_back(name);
      table.slots[at] = (std::uint64_t{tag} << 32) | table.names.size();
      return;
    }
    if ((slot >> 32) == tag &&
        table.names[(slot & 0xFFFFFFFFu) - 1].View() == name) {
      return;
    }
  }
}

// This spinner turns the other way round from the walk's.
void StepReverseSpinner(int& phase, ProgressDisplay& display) {
  static constexpr char kGlyphs[] = {'/', '-', '\\', '|'};  // phases 1..4
  if (++phase == 5) phase = 1;
  ShowSpinner(display, kGlyphs[phase - 1]);
}

// Loads every credit line, de-duplicating as it goes.
void LoadUploaders(TextReader& creditFile, UploaderTable& table,
                   int& spinnerPhase, ProgressDisplay& display) {
  table.count = 0;
  table.names.clear();
  table.slots.clear();
  // A batch of lines at a time, so that the index slots of the whole batch
  // come from memory together rather than one cache miss after another.
  constexpr std::size_t kBatch = 16;
  std::array<BoundedText<23>, kBatch> names;  // the slots of the lines
  std::array<std::uint32_t, kBatch> tags;
  Text line;
  while (!creditFile.AtEnd()) {
    std::size_t n = 0;
    for (; n < kBatch && !creditFile.AtEnd(); ++n) {
      creditFile.ReadLine(line);
      names[n] = line;
      tags[n] = TagOf(names[n]);
      if (!table.slots.empty()) {
        __builtin_prefetch(&table.slots[tags[n] & (table.slots.size() - 1)]);
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      ++table.count;
      MarkDuplicates(table, names[i], tags[i]);
      StepReverseSpinner(spinnerPhase, display);
    }
  }
  FlushProgress(display);
}

void StartNamesLine(NamesLine& names) {
  names.listing.EndLine();
  names.listing.Write("  ");
  names.lineLength = 0;
}

void PrintUploaders(const UploaderTable& table, TextWriter& listing) {
  NamesLine names{listing};
  StartNamesLine(names);
  for (const BoundedText<23>& slot : table.names) {
    if (slot.View() == kDuplicateMarker) continue;
    Text name = Trim(slot);
    if (name.Length() + names.lineLength + 1 > 76) StartNamesLine(names);
    names.lineLength = static_cast<std::uint8_t>(names.lineLength +
                                                 name.Length() + 2);
    listing.Write(ProperCase(name));
    listing.Write("  ");
  }
  StartNamesLine(names);
}

}  // namespace

void WriteAcknowledgements(TextReader& creditFile, TextWriter& listing,
                           const ListingJob& job, UploaderTable& table,
                           int& spinnerPhase, ProgressDisplay& display) {
  const bool colour = job.colour;
  listing.EndLine();
  listing.WriteLine(colour ? "                           @0F@Our @0C@special"
                             "@0F@ thanks go to:"
                           : "                           Our special thanks "
                             "go to:");
  // The upper rule leaves "@0C@" in force, the colour of the names.
  listing.WriteLine(colour ? "@03@" + Rule() + "@0C@" : Rule());
  ShowDeduplicating(display);
  LoadUploaders(creditFile, table, spinnerPhase, display);
  PrintUploaders(table, listing);
  listing.EndLine();  // closes the indent-only line
  listing.WriteLine(colour ? "@03@" + Rule() : Rule());
  listing.WriteLine(colour ? "                      @0F@For their contribution "
                             "to this BBS."
                           : "                      For their contribution to "
                             "this BBS.");
}
