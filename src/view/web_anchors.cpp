#include "view/web_anchors.h"

#include <array>

namespace {

// Each byte as a slug keeps it: lowered, or 0 for a byte it leaves out.
constexpr std::array<char, 256> kSlugBytes = [] {
  std::array<char, 256> bytes{};
  for (char c = 'a'; c <= 'z'; ++c) bytes[static_cast<unsigned char>(c)] = c;
  for (char c = 'A'; c <= 'Z'; ++c) {
    bytes[static_cast<unsigned char>(c)] = static_cast<char>(c - 'A' + 'a');
  }
  for (char c = '0'; c <= '9'; ++c) bytes[static_cast<unsigned char>(c)] = c;
  bytes['.'] = '.';
  bytes['_'] = '_';
  return bytes;
}();

// Appends name's slug to out.
void AppendSlug(std::string& out, std::string_view name) {
  // At most one byte of slug for each of name's: made in place, then
  // trimmed to what it took.
  const std::size_t start = out.size();
  out.resize(start + name.size() + 1);
  char* const first = out.data() + start;
  char* end = first;
  bool dashDue = false;  // other bytes since the last kept one
  for (char c : name) {
    const char kept = kSlugBytes[static_cast<unsigned char>(c)];
    if (kept == 0) {
      dashDue = true;
      continue;
    }
    // A dash only between kept bytes, so that no slug holds "--" and a
    // file's anchor splits back into its area's part and its own.
    if (dashDue && end != first) *end++ = '-';
    dashDue = false;
    *end++ = kept;
  }
  if (end == first) *end++ = '_';
  out.resize(static_cast<std::size_t>(end - out.data()));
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
  slug.reserve(name.size());
  AppendSlug(slug, name);
  return slug;
}

std::string WebAnchors::Area(std::string_view name) {
  std::string anchor = Numbered(areas_, "area-" + AnchorSlug(name));
  filePrefix_ = "file-" + anchor.substr(5) + "--";
  // Files of distinct areas never meet, their prefixes being unique: only
  // this area's slugs are kept.
  files_.Clear();
  return anchor;
}

std::string WebAnchors::File(std::string_view fileName) {
  std::string anchor;
  AppendFile(anchor, fileName);
  return anchor;
}

void WebAnchors::AppendFile(std::string& out, std::string_view fileName) {
  slug_.clear();
  AppendSlug(slug_, fileName);
  out += filePrefix_;
  if (files_.Insert(slug_)) {
    out += slug_;
    return;
  }
  // "-2" on a name of its own ("A 2") is taken too: the count goes on
  // past it.
  for (unsigned n = 2;; ++n) {
    const std::string numbered = slug_ + "-" + std::to_string(n);
    if (files_.Insert(numbered)) {
      out += numbered;
      return;
    }
  }
}

bool WebAnchors::SlugSet::Insert(std::string_view slug) {
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const std::uint64_t hash = std::hash<std::string_view>()(slug);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (; slots_[at].size != 0; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash == hash &&
        std::string_view(text_).substr(slot.start, slot.size) == slug) {
      return false;
    }
  }
  slots_[at] = {hash, static_cast<std::uint32_t>(text_.size()),
                static_cast<std::uint32_t>(slug.size())};
  text_ += slug;
  ++count_;
  return true;
}

void WebAnchors::SlugSet::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.size == 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].size != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void WebAnchors::SlugSet::Clear() {
  slots_ = {};
  count_ = 0;
  text_.clear();
}
