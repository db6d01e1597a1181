// The anchors of the board's web page: one for each area and each file, in
// the page's order, for the page itself and for the formats that link into
// it. Rule (doc/web-files.md): a name's slug keeps a-z, 0-9, "." and "_",
// lowers A-Z, and turns every run of other bytes into one "-", with none
// at either end ("_" for a name that keeps nothing). An area's anchor is
// "area-" and its slug; a file's is "file-", its area's anchor without
// "area-", "--" and its own slug. An area's anchor that the page has
// already handed out, or a file's slug that its area has, takes "-2",
// "-3", ..., the first free.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

// The slug of a name's bytes, as the rule above makes it.
std::string AnchorSlug(std::string_view name);

// Hands out a page's anchors, unique within it. Given every listed area and
// file in the page's order (an area, then its files), it gives each the
// anchor that the page's line for it has. It holds the page's area anchors
// and the current area's file slugs, never the whole page's files.
class WebAnchors {
 public:
  // The anchor of an area that begins; the files given next are its own.
  std::string Area(std::string_view name);
  // The anchor of a file of the last area given (of none before the first).
  std::string File(std::string_view fileName);

 private:
  std::unordered_set<std::string> areas_;  // every area anchor so far
  std::unordered_set<std::string> files_;  // the area's file slugs so far
  std::string filePrefix_ = "file-_--";
};
