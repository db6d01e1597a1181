// A listing as one self-contained HTML page, in the board's colours: for
// the viewer's --html and for a run's "/HTML" job, which must agree byte
// for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/text_file.h"
#include "view/listing_view.h"

inline constexpr std::string_view kHtmlTail = "</pre>\n</body>\n</html>\n";

// The page up to the listing's first line, titled with path's last name.
void AppendHtmlHead(std::string_view path, std::string& out);
// One listing line, split into runs by SplitListingLine.
void AppendLineAsHtml(const std::vector<ListingRun>& runs, std::string& out);
// Appends text, read as CP437, escaped for HTML text and attribute values.
void AppendCp437AsHtml(std::string& out, std::string_view text);

// Writes the CP437 listing that a writer is given as the page that the
// viewer makes of the written listing: it splits the bytes into lines as
// the text reader splits a listing (a CR ends a line, an LF straight after
// it is skipped, lines are cut to 255 characters, a Ctrl-Z ends the text).
class HtmlPageFilter : public OutputFilter {
 public:
  explicit HtmlPageFilter(std::string_view path) : path_(path) {}
  void Convert(std::string_view bytes, std::string& out) override;
  void Finish(std::string& out) override;

 private:
  void EndLine(std::string& out);
  void WriteLine(std::string_view line, std::string& out);

  std::string path_;
  bool headWritten_ = false;
  bool skipLineFeed_ = false;
  bool ended_ = false;  // a Ctrl-Z was met
  std::string line_;    // the line so far, at most 255 bytes
  int attribute_ = kStartAttribute;
  std::vector<ListingRun> runs_;
};
