// A listing as one self-contained HTML page, in the board's colours: for
// the viewer's --html and for a run's "/HTML" job, whose page is the
// viewer's with its own head, anchors and a page on a night without files.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/listing_body.h"
#include "support/text_file.h"
#include "view/listing_view.h"
#include "view/web_address.h"
#include "view/web_anchors.h"

inline constexpr std::string_view kHtmlTail = "</pre>\n</body>\n</html>\n";
// The page's title before the board's name.
inline constexpr std::string_view kPageTitlePrefix = "New files on ";
// The line under the banner of a page made on a night without files.
inline constexpr std::string_view kNoFilesLine = "No new files tonight.";

// A file that a browser or a feed reader finds through the page's head.
struct AlternateLink {
  std::string_view type;  // "application/atom+xml", "application/json"
  std::string href;       // relative, percent-encoded (FileNameAsHref)
};

// What the head of a page says besides its fixed parts.
struct PageHead {
  std::string title;  // bytes, UTF-8 or CP437 as the console tells them
  std::vector<AlternateLink> alternates;
};

// The head of the viewer's page: titled with the last name of path, as
// the platform separates a path's folders.
PageHead ViewerPageHead(std::string_view path);
// A file's name as a relative address: ASCII letters, digits and "-._~"
// kept, every other byte percent-encoded.
std::string FileNameAsHref(std::string_view name);

// Whether a page's file names are links, which its style then colours.
enum class PageLinks { kNone, kFileNames };
// The page up to the listing's first line.
void AppendHtmlHead(const PageHead& head, std::string& out,
                    PageLinks links = PageLinks::kNone);
// The first characters of a line as a link: a file line's name.
struct LineLink {
  std::size_t length = 0;  // characters from the line's start; 0 for none
  std::string_view href;
};
// One listing line, split into runs by SplitListingLine, with link's
// characters as a link.
void AppendLineAsHtml(const std::vector<ListingRun>& runs, std::string& out,
                      const LineLink& link = {});
// Appends text, read as CP437, escaped for HTML text and attribute values.
void AppendCp437AsHtml(std::string& out, std::string_view text);

// Writes the CP437 listing that a writer is given as the page that the
// viewer makes of the written listing: it splits the bytes into lines as
// the text reader splits a listing (a CR ends a line, an LF straight after
// it is skipped, lines are cut to 255 characters, a Ctrl-Z ends the text).
// Told the listing's places, it gives each area header and file line its
// anchor (WebAnchors), and a listing that lists no file becomes the banner
// and kNoFilesLine.
class HtmlPageFilter : public OutputFilter, public ListingPlaces {
 public:
  explicit HtmlPageFilter(PageHead head) : head_(std::move(head)) {}
  void Convert(std::string_view bytes, std::string& out) override;
  void Finish(std::string& out) override;

  void BannerEnds(std::uint64_t offset) override;
  void AreaLine(std::uint64_t offset, std::string_view area) override;
  void FileLine(std::uint64_t offset, std::string_view fileName) override;
  // Each file line's name becomes a link to its DOWNLOAD= address.
  void LinkFiles(const DownloadAddress* download) { download_ = download; }

 private:
  struct Place {
    std::uint64_t offset;
    std::string anchor;
    std::string address = {};    // a file line's, with DOWNLOAD=
    std::size_t nameLength = 0;  // the name's characters, to link
  };
  void EndLine(std::string& out, std::uint64_t end);
  void WriteLine(std::string_view line, std::string& out, std::uint64_t end);

  PageHead head_;
  bool headWritten_ = false;
  bool skipLineFeed_ = false;
  bool ended_ = false;  // a Ctrl-Z was met
  std::string line_;    // the line so far, at most 255 bytes
  int attribute_ = kStartAttribute;
  std::vector<ListingRun> runs_;
  // The listing's places: where the line being read began, the anchors
  // not yet reached.
  std::uint64_t offset_ = 0;  // bytes converted
  std::uint64_t lineStart_ = 0;
  WebAnchors anchors_;
  std::deque<Place> places_;
  // Past the banner, the page waits for the first file line: without one
  // it is the night's page without files.
  std::uint64_t bannerEnd_ = UINT64_MAX;
  bool fileListed_ = false;
  std::string held_;
  const DownloadAddress* download_ = nullptr;
  std::string area_;  // the area told of last
};
