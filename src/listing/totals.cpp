/*
 * Adds up files and bytes per area and for the whole listing, and writes the sums as indented
 * lines. CountFile fills an area's sums and AddArea folds them into the listing's, so it must run
 * once per area, after the area's last file. The Write functions word the sums through Counted and
 * send them out through WriteTotalsLine.
 */
#include "listing/totals.h"

#include <string_view>

#include "listing/board_codes.h"

namespace {

constexpr std::string_view kIndent = "                  ";  // 18 blanks
static_assert(kIndent.size() == 18);

// "1 file", "0 files", "2,048 bytes": singular exactly for 1.
std::string Counted(std::uint64_t n, std::string_view one,
                    std::string_view many) {
  std::string text = GroupedDecimal(n);
  text += ' ';
  text.append(n == 1 ? one : many);
  return text;
}

void WriteTotalsLine(TextWriter& listing, std::string_view colourCode,
                     const ListingJob& job, const std::string& text) {
  listing.Write(kIndent);
  if (job.colour) listing.Write(colourCode);
  listing.WriteLine(text);
}

}  // namespace

void CountFile(AreaTotals& area, std::int32_t bytes) {
  ++area.files;
  // The sign is tested before the cast: -1 would otherwise be added as 18446744073709551615. The
  // file itself is counted either way.
  if (bytes > 0) area.bytes += static_cast<std::uint64_t>(bytes);
}

void AddArea(ListingTotals& totals, const AreaTotals& area) {
  totals.files += area.files;
  totals.bytes += area.bytes;
  ++totals.areas;
}

std::string GroupedDecimal(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when a multiple of three digits is left: "1234567" gets one at i
    // = 1 (6 left) and i = 4 (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

void WriteAreaTotals(TextWriter& listing, const ListingJob& job,
                     const AreaTotals& area) {
  WriteTotalsLine(listing, board_code::kLightGreen, job,
                  Counted(area.files, "file", "files") + ", " +
                      Counted(area.bytes, "byte", "bytes"));
}

void WriteMoreFiles(TextWriter& listing, const ListingJob& job,
                    std::uint64_t more) {
  WriteTotalsLine(listing, board_code::kYellow, job,
                  "... and " + Counted(more, "more file", "more files"));
}

void WriteGrandTotal(TextWriter& listing, const ListingJob& job,
                     const ListingTotals& totals) {
  listing.EndLine();
  WriteTotalsLine(listing, board_code::kWhite, job,
                  "Total: " + Counted(totals.files, "file", "files") + " in " +
                      Counted(totals.areas, "area", "areas") + ", " +
                      Counted(totals.bytes, "byte", "bytes"));
}
