#include "support/path_facts.h"

#include <windows.h>

#include <string>

namespace {

PathKind KindOfAttributes(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  return PathKind::kRegular;
}

}  // namespace

PathKind KindOfPath(std::string_view path) {
  return KindOfAttributes(GetFileAttributesA(std::string(path).c_str()));
}

// Windows opens a link's target like any file: the name is what it reaches.
PathKind KindOfName(std::string_view path) { return KindOfPath(path); }

// Permissions come from the directory's security here, which only an open
// tells; the read-only attribute is what refuses a listing.
bool MayWrite(std::string_view path) {
  DWORD attributes = GetFileAttributesA(std::string(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         ((attributes & FILE_ATTRIBUTE_DIRECTORY) ||
          !(attributes & FILE_ATTRIBUTE_READONLY));
}
