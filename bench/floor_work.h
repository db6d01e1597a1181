// What the bench tells the floor program (floor_run) to do for one job of
// a run, one command-line argument a job: "LISTING:BYTES" for a job
// without /ACK, "LISTING:BYTES:CREDIT_BYTES" for a job with it, whose
// credit file is written and read back.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

// The credit file that qxlst makes in its current directory for each job
// (qxlst --help names it).
inline constexpr std::string_view kCreditFileName = "QXLST151.$$$";

struct FloorJob {
  std::string listing;  // its path, relative to the run's directory
  std::uint64_t listingBytes = 0;
  bool acknowledged = false;  // "/ACK": credit file written and read back
  std::uint64_t creditBytes = 0;
};

inline std::string FloorJobArgument(const FloorJob& job) {
  std::string argument = job.listing;
  argument.append(":").append(std::to_string(job.listingBytes));
  if (job.acknowledged) {
    argument.append(":").append(std::to_string(job.creditBytes));
  }
  return argument;
}

namespace floor_work {

// The number after the last colon of text, which loses it and the colon.
inline bool TakeLastNumber(std::string_view& text, std::uint64_t& n) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) {
    return false;
  }
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, n);
  if (ec != std::errc() || end != last) return false;
  text = text.substr(0, colon);
  return true;
}

}  // namespace floor_work

// Reads what FloorJobArgument wrote, its numbers from the right.
inline bool ParseFloorJob(std::string_view argument, FloorJob& job) {
  std::uint64_t last = 0, beforeLast = 0;
  if (!floor_work::TakeLastNumber(argument, last)) return false;
  std::string_view rest = argument;
  job = FloorJob{};
  if (floor_work::TakeLastNumber(rest, beforeLast) && !rest.empty()) {
    job.listing = std::string(rest);
    job.listingBytes = beforeLast;
    job.acknowledged = true;
    job.creditBytes = last;
  } else {
    job.listing = std::string(argument);
    job.listingBytes = last;
  }
  return !job.listing.empty();
}
