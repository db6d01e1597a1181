// The opening banner and the closing credit line of a listing, in the
// style that the job's switches choose.
#pragma once

#include "listing/listing_job.h"
#include "support/text_file.h"

// Requires: listing is open and empty.
void WriteBanner(TextWriter& listing, const ListingJob& job);
// Requires: listing is open; the body (and thanks section) are written.
void WriteCreditLine(TextWriter& listing, const ListingJob& job);
