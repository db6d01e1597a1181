// The table of formats as the run has it, but for the one field of the
// JSON document's row that LEAVE_OUT names ("kind" or "writer"), which the
// table's checks must refuse to build. Built whole, it must build.
#include <array>
#include <cstddef>

#include "run/formats.h"

#define LEFT_OUT_kind 1
#define LEFT_OUT_writer 2
#define LEFT_OUT_(field) LEFT_OUT_##field
#define LEFT_OUT(field) LEFT_OUT_(field)

// The row written again as a new format's row would be, fields by name.
constexpr FormatRow kRewritten = {
    .format = ListingFormat::kJson,
#if !defined(LEAVE_OUT) || LEFT_OUT(LEAVE_OUT) != LEFT_OUT_kind
    .kind = RowOf(ListingFormat::kJson).kind,
#endif
#if !defined(LEAVE_OUT) || LEFT_OUT(LEAVE_OUT) != LEFT_OUT_writer
    .write = RowOf(ListingFormat::kJson).write,
#endif
};

constexpr std::array<FormatRow, std::size(kFormats)> Rows() {
  std::array<FormatRow, std::size(kFormats)> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = kFormats[i];
  rows[static_cast<std::size_t>(ListingFormat::kJson)] = kRewritten;
  return rows;
}
constexpr std::array<FormatRow, std::size(kFormats)> kRows = Rows();

static_assert(EveryFormatHasItsRow(kRows));
static_assert(EveryRowHasKindAndWriter(kRows));
