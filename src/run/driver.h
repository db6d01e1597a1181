// The run from start to exit screen: configuration, sources, one listing
// per FILE= line, clean-up. Owns every file the run touches.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

struct RunOptions {
  // How long a run waits for another run in the same directory.
  std::chrono::milliseconds lockPatience = std::chrono::minutes(10);
  // This program's version, as packets name their maker.
  std::string_view version = {};
  // A test build's fixed time for packets, in seconds since 1970; packets
  // otherwise take the clock's, never SOURCE_DATE_EPOCH, whose fixed time
  // would repeat their MSGIDs night after night.
  std::optional<std::int64_t> packetClock = std::nullopt;
  // --announce-again: packets announce every file of the night, whatever
  // their echoes have had announced before.
  bool announceAgain = false;
};

// Holds back a little memory for the road out of a run that runs out of
// it: from now on the first allocation that fails frees it before its
// std::bad_alloc is thrown, so that the exception, the clean-up and the
// one-line report find room. False when not even that much can be had:
// then no exception can be thrown either, and ReportNoMemory is the run.
bool ReserveMemoryForTheRoadOut();
// The one-line I/O report of a run without memory, status 12 (ENOMEM),
// written without allocating; returns the status.
int ReportNoMemory(int argc, char** argv);

// Runs the whole program on the given arguments and returns the exit
// status, after the exit screen or the one-line I/O failure report. The
// temporary file of a listing not yet complete is removed on every road.
// Requires: InitConsole and ReserveMemoryForTheRoadOut have run.
int RunQxlst(int argc, char** argv, const RunOptions& options);
