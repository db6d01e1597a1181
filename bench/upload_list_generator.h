// Large, realistic upload lists for the benchmark, written in the board's
// fixed columns. The same shape and seed always give the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ListShape {
  std::uint64_t entries = 1'000'000;
  std::uint32_t areas = 200;
  std::uint32_t uploaders = 100'000;  // distinct names, the operator aside
  std::uint64_t seed = 1;
  std::string sysop = "LARS TVEDT";  // upper case, as the board writes him
  std::string boardName = "Nordlys BBS";
};

// The most distinct uploader names the generator can make.
std::uint32_t MaxUploaders();

// The name of area number `area` (from 0) as its heading gives it, without
// the heading's indent. No two areas of a list share a name.
std::string AreaName(std::uint32_t area);

// Writes the whole upload list to out. Returns false when a write failed
// (errno tells why). Requires: shape.areas >= 1, shape.uploaders between 1
// and MaxUploaders(), shape.sysop at most 23 characters.
bool WriteUploadList(const ListShape& shape, std::FILE* out);
