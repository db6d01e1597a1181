#include "view/web_anchors.h"

namespace {

bool KeptInSlug(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_';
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
    // file's anchor splits back into its area's slug and its own.
    if (dashDue && !slug.empty()) slug += '-';
    dashDue = false;
    slug += c;
  }
  return slug.empty() ? "_" : slug;
}

std::string WebAnchors::Area(std::string_view name) {
  areaSlug_ = AnchorSlug(name);
  return Unique("area-" + areaSlug_);
}

std::string WebAnchors::File(std::string_view fileName) {
  return Unique("file-" + areaSlug_ + "--" + AnchorSlug(fileName));
}

std::string WebAnchors::Unique(std::string anchor) {
  if (taken_.insert(anchor).second) return anchor;
  // "-2" on a name of its own ("A 2") is taken too: the count goes on past it.
  for (unsigned n = 2;; ++n) {
    std::string numbered = anchor + "-" + std::to_string(n);
    if (taken_.insert(numbered).second) return numbered;
  }
}
