// What the board remembers from one night to the next, for its packets and
// its feeds: the last message serial used, the files each echo has had
// announced, and the entries each feed has published. The listings never
// read it. It lives in the run's directory beside the lock file, and is
// read and replaced only under that lock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "listing/listing_body.h"
#include "support/utc_time.h"

inline constexpr std::string_view kStateFileName = ".qxlst.state";
// Where a state that cannot be read is kept for the sysop to look at.
inline constexpr std::string_view kDamagedStateFileName =
    ".qxlst.state.damaged";
inline constexpr int kStateVersion = 1;

// A night is a local calendar day, counted from 1970-01-01.
using NightNumber = std::int64_t;

// The night that time falls in: its day by the local clock, so that a run
// after midnight counts as the next night wherever the board stands.
NightNumber NightOf(UtcSeconds time);

// How long an echo remembers a file it had announced, and how many files
// at most.
inline constexpr NightNumber kNightsRemembered = 60;
inline constexpr std::size_t kFilesRememberedPerEcho = 100'000;

// A file as an echo has had it announced: what tells one upload from
// another in the list.
struct AnnouncedFile {
  NightNumber night = 0;  // when it was first announced
  std::string area;
  std::string name;
  std::string date;  // the date columns, as they stand
  std::string size;  // the size column, as it stands

  bool SameFile(const AnnouncedFile& other) const {
    return area == other.area && name == other.name && date == other.date &&
           size == other.size;
  }
};

// The files announced to one echo through one folder, oldest first.
struct EchoMemory {
  std::string tag;
  std::string folder;
  std::vector<AnnouncedFile> files;
};

// One feed's published entries, each a list of fields that the feed
// itself gives meaning to, and the time its entries last changed.
struct FeedMemory {
  std::string path;
  std::int64_t updated = 0;
  std::vector<std::vector<std::string>> entries;
};

struct BoardState {
  // The last serial any run of this board used, unwrapped: a packet
  // carries its low 32 bits.
  std::optional<std::uint64_t> lastSerial;
  std::vector<EchoMemory> echoes;
  std::vector<FeedMemory> feeds;

  EchoMemory& EchoOf(std::string_view tag, std::string_view folder);
  FeedMemory& FeedOf(std::string_view path);
};

// Whether a packet job leaves out what its echo has had announced.
enum class Announce { kNewFiles, kEverythingAgain };

// The filter of a packet job's walk: lets through the files that the echo
// has not had announced within kNightsRemembered nights of tonight (or,
// announcing again, all), and keeps what it let through.
class AnnouncementFilter : public FileFilter {
 public:
  AnnouncementFilter(const EchoMemory& echo, NightNumber tonight,
                     Announce announce);
  bool Lists(const UploadMark& file) override;
  // Not announced, so not remembered: the next night may list it.
  void PassedOver() override;

  // The files let through, the newest kFilesRememberedPerEcho of them at
  // least.
  const std::vector<AnnouncedFile>& listed() const { return listed_; }
  // The same, given up by the filter, which keeps none.
  std::vector<AnnouncedFile> TakeListed() { return std::move(listed_); }
  // The files left out as announced before.
  std::size_t announcedBefore() const { return announcedBefore_; }

 private:
  std::unordered_set<std::string> known_;
  NightNumber tonight_;
  Announce announce_;
  std::vector<AnnouncedFile> listed_;
  std::size_t announcedBefore_ = 0;
};

// Adds files to what echo remembers as announced on tonight, each in
// place of its older record, forgets those of kNightsRemembered nights
// ago and before, and keeps the newest kFilesRememberedPerEcho.
void RememberAnnounced(EchoMemory& echo, std::vector<AnnouncedFile> files,
                       NightNumber tonight);

// The file's text: a first line that says what it is and its version,
// then one record per line, every field escaped so that a line holds no
// blank, control byte or "%" of its own, and no line is longer than a
// line the text reader keeps whole.
std::string FormatBoardState(const BoardState& state);
// The same text handed to out a piece at a time, so that it is never held
// whole.
void FormatBoardState(const BoardState& state,
                      const std::function<void(std::string_view)>& out);

// The state that text holds, or why it holds none ("line 3: ...").
struct ParsedState {
  std::optional<BoardState> state;
  std::string problem;
};
ParsedState ParseBoardState(std::string_view text);

// Reading the state from the current directory.
struct LoadedState {
  BoardState state;
  // Whether a file was there and read whole; a first night has none.
  bool found = false;
  // Why a file that was there could not be taken; then it was moved to
  // kDamagedStateFileName (when that could be done) and the run goes on
  // as on a first night.
  std::string problem;
};
// --check only looks: a damaged file stays where it is.
enum class DamagedState { kKeepAside, kLeaveInPlace };
LoadedState LoadBoardState(DamagedState damaged = DamagedState::kKeepAside);

// Replaces the state file with state, as a listing is replaced: written
// aside, flushed, renamed over the old one, the directory flushed. Throws
// IoError when it cannot.
void SaveBoardState(const BoardState& state);
