// What each format is: the kind of job it makes and the function that
// writes it. The option table names each format's word; the run's
// dispatch, --check and the option rules all read the kind from here, and
// the checks below make a format that lacks any of these fail to build.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "listing/listing_job.h"
#include "run/exit_screen.h"
#include "run/table_hook.h"

// What the driver does with a job. No kind is 0, so that a row that
// leaves its kind out fails the check below.
enum class JobKind {
  kListing = 1,  // a listing file, its bytes perhaps turned into a page
  kDataFile,     // the walk's files as data, written on every night
  kPacket,       // the listing as echomail, in a new file of a folder
};

constexpr unsigned KindBit(JobKind kind) {
  return 1u << static_cast<int>(kind);
}

constexpr unsigned FormatBit(ListingFormat format) {
  return 1u << static_cast<int>(format);
}

struct RunState;  // the driver's, which the writers work on
using JobOutcome = std::optional<RunFailure>;
using FormatWriter = Hook<JobOutcome(RunState&, const ListingJob&)>;

struct FormatRow {
  ListingFormat format;
  JobKind kind;
  FormatWriter write;
  // The MIME type by which a web page of the same folder links a file of
  // this format in its head; empty for a format it does not link.
  std::string_view pageLinkType = {};
};

// The writers, in run/driver.cpp.
JobOutcome WritePlainListing(RunState& run, const ListingJob& job);
JobOutcome WriteWebPage(RunState& run, const ListingJob& job);
JobOutcome WriteJsonDocument(RunState& run, const ListingJob& job);
JobOutcome WriteAtomFeed(RunState& run, const ListingJob& job);
JobOutcome WritePacket(RunState& run, const ListingJob& job);

// True for each value of the enum. Its switch names every one, so that a
// new format fails to build here (-Werror=switch) until it is named, and
// then the table's check until it has its row.
constexpr bool IsFormat(ListingFormat format) {
  switch (format) {
    case ListingFormat::kListing:
    case ListingFormat::kHtml:
    case ListingFormat::kJson:
    case ListingFormat::kAtom:
    case ListingFormat::kPacket:
      return true;
  }
  return false;
}

// How many values an enum of consecutive values from 0 has, counted by a
// function like IsFormat.
template <typename Enum>
constexpr std::size_t CountOf(bool (*isValue)(Enum)) {
  std::size_t count = 0;
  while (isValue(static_cast<Enum>(count))) ++count;
  return count;
}

// A row for each format, in the enum's order, each with its kind and its
// writer: a field left out of a row is zero, so it has to be looked for.
constexpr bool EveryFormatHasItsRow(std::span<const FormatRow> rows) {
  if (rows.size() != CountOf(IsFormat)) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<std::size_t>(rows[i].format) != i) return false;
  }
  return true;
}
constexpr bool IsKind(JobKind kind) {
  switch (kind) {
    case JobKind::kListing:
    case JobKind::kDataFile:
    case JobKind::kPacket:
      return true;
  }
  return false;
}
constexpr bool EveryRowHasKindAndWriter(std::span<const FormatRow> rows) {
  for (const FormatRow& row : rows) {
    if (!IsKind(row.kind) || !row.write) return false;
  }
  return true;
}

inline constexpr FormatRow kFormats[] = {
    {.format = ListingFormat::kListing,
     .kind = JobKind::kListing,
     .write = WritePlainListing},
    {.format = ListingFormat::kHtml,
     .kind = JobKind::kListing,
     .write = WriteWebPage},
    {.format = ListingFormat::kJson,
     .kind = JobKind::kDataFile,
     .write = WriteJsonDocument,
     .pageLinkType = "application/json"},
    {.format = ListingFormat::kAtom,
     .kind = JobKind::kDataFile,
     .write = WriteAtomFeed,
     .pageLinkType = "application/atom+xml"},
    {.format = ListingFormat::kPacket,
     .kind = JobKind::kPacket,
     .write = WritePacket},
};
static_assert(EveryFormatHasItsRow(kFormats),
              "each format needs its row in kFormats, in the enum's order");
static_assert(EveryRowHasKindAndWriter(kFormats),
              "each row of kFormats needs its kind and its writer");

constexpr const FormatRow& RowOf(ListingFormat format) {
  return kFormats[static_cast<std::size_t>(format)];
}

constexpr JobKind KindOf(ListingFormat format) { return RowOf(format).kind; }

inline JobKind KindOf(const ListingJob& job) { return KindOf(FormatOf(job)); }
