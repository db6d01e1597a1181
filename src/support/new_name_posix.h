// A new file's name taken where the kernel cannot refuse to replace one
// (POSIX builds): no RENAME_NOREPLACE and no hard links (exFAT, FAT), or a
// RENAME_NOREPLACE that only the client checks (SMB). A claim on the name,
// a folder that only one writer can make, keeps every other run off it.
#pragma once

#include <string_view>

// True when the directory's file system takes RENAME_NOREPLACE but looks only
// at what this machine knows, and the rename it sends replaces (SMB): no
// use against a writer on another machine.
bool NoReplaceIsTheClientsOwn(int directory);

// Gives the temporary file in the open directory the name, holding the
// name's claim (`.qxlst-NAME.claim`) while it looks and renames: 0, or -1
// with errno set, EEXIST when a file or another run's claim has the name.
// folder is the path's folder prefix, for the reports. Throws IoError
// naming the claim when it cannot be made or removed.
int NameUnderClaim(int directory, const char* temporary, const char* name,
                   std::string_view folder);
