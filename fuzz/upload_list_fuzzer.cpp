// A whole listing job on an arbitrary upload list: banner, walk, thanks
// section and credit line, on real files in a scratch directory, as the
// driver runs them. The first byte picks the job's switches and the hidden
// areas. The listing must consist of whole CR LF lines, the credit file of
// uploader slots, and the totals must agree with what was listed.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "listing/credit_file.h"
#include "listing/listing.h"
#include "support/text_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every CR is followed by an LF, and the file ends with CR LF.
bool WholeCrLfLines(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n") {
    return false;
  }
  for (std::size_t i = bytes.find('\r'); i != std::string_view::npos;
       i = bytes.find('\r', i + 1)) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  static const std::string uploadPath = fuzz::ScratchPath("UPLOADS.LST");
  static const std::string listingPath = fuzz::ScratchPath("LISTING.TXT");
  static const std::string creditPath = fuzz::ScratchPath("QXLST151.$$$");

  ListingJob job;
  job.outputPath = std::string_view(listingPath);
  job.colour = data[0] & 1;
  job.messageStyle = data[0] & 2;
  job.acknowledge = data[0] & 4;
  job.totals = data[0] & 8;
  job.listHidden = data[0] & 16;
  // Everything hidden, or the areas with an "a" (either case) before their
  // last character.
  static const Text kHideAll[] = {Text("*")};
  static const Text kHideSome[] = {Text("*a?*")};
  std::span<const Text> hidden;
  if (data[0] & 32) hidden = kHideAll;
  if (data[0] & 64) hidden = kHideSome;
  fuzz::WriteBytes(
      uploadPath,
      std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  // Kept between inputs, as the driver keeps its files, so that only the
  // first input pays for the large buffers.
  static TextReader uploadList;
  static TextWriter listing;
  static CreditFile creditFile{creditPath};
  Check(uploadList.Open(uploadPath).opened());
  Check(listing.Create(listingPath) == 0);
  Check(creditFile.Create() == 0);
  ProgressDisplay display;
  UploaderTable uploaders;
  ListingResult result =
      GenerateListing({uploadList, listing, creditFile}, {}, job,
                      {"John Doe", hidden}, uploaders, display);
  const bool reopened = creditFile.rewound();
  const WalkResult& walk = result.walk;
  Check(reopened == (walk.someoneCredited && job.acknowledge));
  Check(walk.anyFileListed == (walk.totals.files > 0));
  Check((walk.totals.areas > 0) == (walk.totals.files > 0));
  Check(walk.totals.areas <= walk.totals.files);
  if (hidden.data() == kHideAll && !job.listHidden) {
    Check(!walk.anyFileListed && !walk.someoneCredited);
  }
  listing.Close();
  creditFile.writer().Close();
  uploadList.Close();

  Check(WholeCrLfLines(fuzz::ReadBytes(listingPath)));
  std::string credits = fuzz::ReadBytes(creditPath);
  creditFile.Remove();  // the next input makes it anew, as the driver does
  Check(job.acknowledge ? walk.someoneCredited == !credits.empty()
                        : credits.empty());
  Check(walk.anyFileListed || credits.empty());
  if (!credits.empty()) Check(WholeCrLfLines(credits));
  for (const std::string& slot : fuzz::ReadByTheRules(credits).lines) {
    Check(slot.size() <= 23);
    Check(slot != "JOHN DOE               ");  // the operator is not thanked
  }
  if (reopened) {
    std::vector<std::string> slots = fuzz::ReadByTheRules(credits).lines;
    Check(!uploaders.names().empty());
    Check(uploaders.names().size() <= slots.size());
    Check(uploaders.names().front().View() == std::string_view(slots.front()).substr(0, 23));
  }
  return 0;
}
