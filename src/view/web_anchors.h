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

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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
  // The same, appended to out.
  void AppendFile(std::string& out, std::string_view fileName);

 private:
  // The slugs an area has handed out: their bytes in one text and their
  // places in an open table, so that a file costs no allocation of its own.
  class SlugSet {
   public:
    // True when slug was not in the set; it is then.
    bool Insert(std::string_view slug);
    void Clear();

   private:
    struct Slot {
      std::uint64_t hash = 0;
      std::uint32_t start = 0;
      std::uint32_t size = 0;  // 0 for an empty slot: no slug is empty
    };
    void Grow();

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    std::string text_;
  };

  std::unordered_set<std::string> areas_;  // every area anchor so far
  SlugSet files_;                          // the area's file slugs so far
  std::string filePrefix_ = "file-_--";
  std::string slug_;  // the file's, kept for its room
};
