#include "listing/acknowledgements.h"

#include <cstdint>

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

// Keeps slot when it is the first of its exact text (case and trailing
// blanks count). A hash set gives the same survivors as comparing every
// pair, in linear time. Most credit lines repeat a known name, so the
// lookup comes first: emplace would build a node for every line.
void MarkDuplicates(UploaderTable& table, std::string_view slot) {
  if (table.seen.find(slot) != table.seen.end()) return;
  table.names.push_back(&*table.seen.emplace(slot).first);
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
  table.seen.clear();
  Text line;
  while (!creditFile.AtEnd()) {
    creditFile.ReadLine(line);
    ++table.count;
    MarkDuplicates(table, BoundedText<23>(line).View());
    StepReverseSpinner(spinnerPhase, display);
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
  for (const std::string* slot : table.names) {
    if (*slot == kDuplicateMarker) continue;
    Text name = Trim(*slot);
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
