#include "view/web_anchors.h"

namespace {

bool KeptInSlug(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_';
}

// name, or the first of name-2, name-3, ... that taken lacks; taken then
// has it. "-2" on a name of its own ("A 2") is taken too: the count goes
// on past it.
std::string Numbered(std::unordered_set<std::string>& taken, std::string name) {
  if (taken.insert(name).second) return name;
  for (unsigned n = 2;; ++n) {
    std::string numbered = name + "-" + std::to_string(n);
    if (taken.insert(numbered).second) return numbered;
  }
}

}  // namespace

std::string AnchorSlug(std::string_view name) {
  std::string slug;
  bool dashDue = false;  // other bytes since the last kept one
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!KeptInSlug(c)) {
      dashDue = true;
      continue;
    }
    // A dash only between kept bytes, so that no slug holds "--" and a
    // file's anchor splits back into its area's part and its own.
    if (dashDue && !slug.empty()) slug += '-';
    dashDue = false;
    slug += c;
  }
  return slug.empty() ? "_" : slug;
}

std::string WebAnchors::Area(std::string_view name) {
  std::string anchor = Numbered(areas_, "area-" + AnchorSlug(name));
  filePrefix_ = "file-" + anchor.substr(5) + "--";
  // Files of distinct areas never meet, their prefixes being unique: only
  // this area's slugs are kept, and a fresh table does not carry a large
  // area's buckets into the next.
  files_ = {};
  return anchor;
}

std::string WebAnchors::File(std::string_view fileName) {
  return filePrefix_ + Numbered(files_, AnchorSlug(fileName));
}
