/*
 * Puts one listing together by calling the writer of each part in turn, all appending to
 * files.listing. The walk comes before the grand total and the thanks section because its result
 * decides whether they are written. It also fills the credit file that the thanks section reads.
 */
#include "listing/listing.h"

#include "listing/banners.h"
#include "listing/totals.h"

namespace {

// Every line as the file's reader gives it, each ended with CR LF.
void CopyLines(TextReader* from, TextWriter& listing) {
  if (from == nullptr) return;
  Text line;
  while (!from->AtEnd()) {
    from->ReadLine(line);
    listing.WriteLine(line);
  }
}

}  // namespace

ListingResult GenerateListing(ListingFiles files, HeaderAndFooter board,
                              const ListingJob& job, const BoardRules& rules,
                              UploaderTable& uploaders,
                              ProgressDisplay& display, FileFilter* filter,
                              const JobSelection* selection,
                              ListingPlaces* places, ListingMarks* marks) {
  ListingResult result;
  WriteBanner(files.listing, job);
  // Taken before the board's header lines, so these count as coming after the banner.
  if (places) places->BannerEnds(files.listing.BytesGiven());
  CopyLines(board.header, files.listing);
  result.walk = ProcessUploadList(files, job, rules, display, nullptr,
                                  {.filter = filter,
                                   .selection = selection,
                                   .places = places,
                                   .marks = marks});
  if (job.totals && result.walk.anyFileListed) {
    WriteGrandTotal(files.listing, job, result.walk.totals);
  }
  // The walk sets someoneCredited even without "/ACK", when it writes no names, so both tests are
  // needed.
  if (result.walk.someoneCredited && job.acknowledge) {
    // Closes the credit file's writer, so the walk must be over by now.
    TextReader* credits = files.creditFile.Rewind();
    if (credits == nullptr) {
      result.creditFileNotReopened = true;
      // Leaves before the footer, which is then neither read nor written.
      return result;
    }
    WriteAcknowledgements(*credits, files.listing, job, uploaders, display);
  }
  CopyLines(board.footer, files.listing);
  WriteCreditLine(files.listing, job);
  return result;
}
