// The table of formats as the run has it, but for the one field that
// LEAVE_OUT names ("kind" or "writer"), which the table's checks must
// refuse to build. Built whole, it must build.
#include "run/formats.h"

#define LEFT_OUT_kind 1
#define LEFT_OUT_writer 2
#define LEFT_OUT_(field) LEFT_OUT_##field
#define LEFT_OUT(field) LEFT_OUT_(field)

constexpr FormatRow kRows[] = {
    {.format = ListingFormat::kListing,
     .kind = JobKind::kListing,
     .write = WritePlainListing},
    {.format = ListingFormat::kHtml,
     .kind = JobKind::kListing,
     .write = WriteWebPage},
    {.format = ListingFormat::kJson,
#if !defined(LEAVE_OUT) || LEFT_OUT(LEAVE_OUT) != LEFT_OUT_kind
     .kind = JobKind::kDataFile,
#endif
#if !defined(LEAVE_OUT) || LEFT_OUT(LEAVE_OUT) != LEFT_OUT_writer
     .write = WriteJsonDocument
#endif
    },
    {.format = ListingFormat::kAtom,
     .kind = JobKind::kDataFile,
     .write = WriteAtomFeed},
    {.format = ListingFormat::kPacket,
     .kind = JobKind::kPacket,
     .write = WritePacket},
};
static_assert(EveryFormatHasItsRow(kRows));
static_assert(EveryRowHasKindAndWriter(kRows));
