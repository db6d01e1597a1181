/*
 * Builds the failure for a refusal by using the enum's value as an index into a constant table of
 * statuses and message openings, then appending the name its row asks for. A compile-time check
 * ties the table's length to the public list of refusals, and that list to the enum's numbering.
 */
#include "run/refusals.h"

#include <cstddef>
#include <iterator>
#include <string>

namespace {

enum class Names { kNothing, kPath, kCreditFile };

struct RefusalRow {
  int status;
  std::string_view message;
  // Decides what follows message: kNothing drops the caller's path, kCreditFile puts
  // kCreditFileName in its place.
  Names names;
};

// In the order of Refusal. The messages differ in wording and punctuation
// ("ERROR:" and "ERROR -", "Open" and "open"); scripts match them as they
// stand.
constexpr RefusalRow kRefusals[] = {
    {kStatusNoConfiguration, "ERROR: Cannot Open Configuration File: ",
     Names::kPath},
    {kStatusBadConfiguration, "ERROR: Incorrect config file", Names::kNothing},
    {kStatusNoOutput, "ERROR - Cannot open output file: ", Names::kPath},
    {kStatusNoInput, "ERROR: Cannot open Input File: ", Names::kPath},
    {kStatusNoCreditFile, "ERROR: Cannot write to Temporary File: ",
     Names::kCreditFile},
    {kStatusCreditFileNotReopened, "ERROR: Cannot re-open Temporary File: ",
     Names::kCreditFile},
    {kStatusNoHeaderFile, "ERROR: Cannot open Header File: ", Names::kPath},
    {kStatusNoFooterFile, "ERROR: Cannot open Footer File: ", Names::kPath},
    {kStatusBadConfiguration, "ERROR: ", Names::kPath},
    {kStatusBadConfiguration,
     "ERROR: SOURCE_DATE_EPOCH is not a number of seconds: ", Names::kPath},
};

constexpr bool EveryRefusalInTableOrder() {
  if (std::size(kEveryRefusal) != std::size(kRefusals)) return false;
  for (std::size_t i = 0; i < std::size(kEveryRefusal); ++i) {
    // This compares the list's values with their positions, not the rows' contents: a row holds no
    // Refusal, so its place is kept by hand.
    if (static_cast<std::size_t>(kEveryRefusal[i]) != i) return false;
  }
  return true;
}
static_assert(EveryRefusalInTableOrder(),
              "kEveryRefusal lists each refusal once, in the table's order");

}  // namespace

// kNoInput with the path UP.LST gives status 3 and "ERROR: Cannot open Input File: UP.LST". The
// cause stays empty for the caller to add with Because.
RunFailure Refuse(Refusal refusal, std::string_view path) {
  const RefusalRow& row = kRefusals[static_cast<int>(refusal)];
  std::string message(row.message);
  if (row.names == Names::kPath) message.append(path);
  if (row.names == Names::kCreditFile) message.append(kCreditFileName);
  return {row.status, message};
}
