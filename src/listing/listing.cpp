#include "listing/listing.h"

#include "listing/banners.h"
#include "listing/totals.h"

ListingResult GenerateListing(ListingFiles files, const ListingJob& job,
                              const BoardRules& rules, UploaderTable& uploaders,
                              ProgressDisplay& display,
                              const ReopenCreditFile& reopenCreditFile) {
  ListingResult result;
  WriteBanner(files.listing, job);
  result.walk = ProcessUploadList(files, job, rules, display);
  if (job.totals && result.walk.anyFileListed) {
    WriteGrandTotal(files.listing, job, result.walk.totals);
  }
  if (result.walk.someoneCredited && job.acknowledge) {
    TextReader* credits = reopenCreditFile();
    if (credits == nullptr) {
      result.creditFileNotReopened = true;
      return result;
    }
    WriteAcknowledgements(*credits, files.listing, job, uploaders, display);
  }
  WriteCreditLine(files.listing, job);
  return result;
}
