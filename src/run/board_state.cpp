#include "run/board_state.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>

#include "support/file_replacement.h"
#include "support/io_error.h"
#include "support/text_file.h"
#include "view/echomail_packet.h"

namespace {

constexpr std::string_view kFirstLinePrefix = "qxlst board state, version ";
constexpr std::string_view kFirstLineSuffix =
    ": written by qxlst under its lock; do not edit";
constexpr std::string_view kEndRecord = "end";
// A record's line is cut into pieces of at most this many bytes, each
// further piece on a line of its own that starts with kContinued, so that
// every line fits the text reader's 255 columns.
constexpr std::size_t kPieceSize = 200;
constexpr char kContinued = '+';

bool NeedsEscape(unsigned char c) { return c <= ' ' || c == '%' || c == 0x7F; }

void AppendField(std::string& out, std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += ' ';
  if (field.empty()) {
    out += '%';  // no escape follows: the empty field
    return;
  }
  for (char ch : field) {
    const auto c = static_cast<unsigned char>(ch);
    if (NeedsEscape(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
}

void AppendRecord(std::string& out, std::string_view kind,
                  std::initializer_list<std::string_view> fields) {
  std::string line(kind);
  for (std::string_view field : fields) AppendField(line, field);
  std::string_view rest = line;
  bool first = true;
  while (!rest.empty()) {
    std::size_t cut = std::min(rest.size(), kPieceSize);
    // Never inside an escape.
    if (cut < rest.size()) {
      if (rest[cut - 1] == '%') {
        cut -= 1;
      } else if (cut >= 2 && rest[cut - 2] == '%') {
        cut -= 2;
      }
    }
    if (!first) out += kContinued;
    out.append(rest.substr(0, cut)).append("\n");
    rest.remove_prefix(cut);
    first = false;
  }
}

std::string Number(std::int64_t n) { return std::to_string(n); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A record's fields after its kind, unescaped; false when one is not
// escaped as written.
bool SplitFields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view raw = line.substr(start, end - start);
    std::string field;
    if (raw != "%") {
      if (raw.empty()) return false;
      for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
          if (NeedsEscape(static_cast<unsigned char>(raw[i]))) return false;
          field += raw[i];
          continue;
        }
        if (i + 2 >= raw.size()) return false;
        const int high = HexValue(raw[i + 1]);
        const int low = HexValue(raw[i + 2]);
        if (high < 0 || low < 0) return false;
        field += static_cast<char>(high * 16 + low);
        i += 2;
      }
    }
    fields.push_back(std::move(field));
    start = end + 1;
  }
  return true;
}

template <typename Int>
bool ParseNumber(std::string_view text, Int& value) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && ptr == end;
}

// One key for the four fields, which may hold any byte but the text
// reader's line ends: a NUL between them cannot join two files into one.
std::string KeyOf(std::string_view area, std::string_view name,
                  std::string_view date, std::string_view size) {
  std::string key;
  key.reserve(area.size() + name.size() + date.size() + size.size() + 3);
  key.append(area).append(1, '\0').append(name).append(1, '\0');
  key.append(date).append(1, '\0').append(size);
  return key;
}

std::string KeyOf(const AnnouncedFile& file) {
  return KeyOf(file.area, file.name, file.date, file.size);
}

constexpr char kStateOfAnotherUser[] =
    "is another user's, or reached through another user's link, in a "
    "directory shared by all (sticky and writable for all)";

bool StillRemembered(const AnnouncedFile& file, NightNumber tonight) {
  return file.night > tonight - kNightsRemembered;
}

}  // namespace

NightNumber NightOf(UtcSeconds time) {
  const std::int64_t local =
      time + std::int64_t{LocalUtcOffsetMinutes(time)} * 60;
  // Days before 1970 count down from -1, as the calendar's do.
  return local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
}

AnnouncementFilter::AnnouncementFilter(const EchoMemory& echo,
                                       NightNumber tonight, Announce announce)
    : tonight_(tonight), announce_(announce) {
  if (announce_ == Announce::kEverythingAgain) return;
  known_.reserve(echo.files.size());
  for (const AnnouncedFile& file : echo.files) {
    if (StillRemembered(file, tonight_)) known_.insert(KeyOf(file));
  }
}

bool AnnouncementFilter::Lists(const UploadMark& file) {
  if (!known_.empty() &&
      known_.count(KeyOf(file.area, file.fileName, file.dateColumns,
                         file.sizeColumns)) != 0) {
    ++announcedBefore_;
    return false;
  }
  listed_.push_back({tonight_, std::string(file.area),
                     std::string(file.fileName), std::string(file.dateColumns),
                     std::string(file.sizeColumns)});
  // Only the newest kFilesRememberedPerEcho are remembered: a night of
  // millions of files holds no more than a quarter past them.
  if (listed_.size() >= kFilesRememberedPerEcho + kFilesRememberedPerEcho / 4) {
    listed_.erase(listed_.begin(),
                  listed_.end() - static_cast<std::ptrdiff_t>(
                                      kFilesRememberedPerEcho));
  }
  return true;
}

// Lists keeps the file it let through last at the end, however it trims.
void AnnouncementFilter::PassedOver() { listed_.pop_back(); }

void RememberAnnounced(EchoMemory& echo, std::vector<AnnouncedFile> files,
                       NightNumber tonight) {
  std::unordered_set<std::string> fresh;
  for (const AnnouncedFile& file : files) fresh.insert(KeyOf(file));
  std::erase_if(echo.files, [&](const AnnouncedFile& file) {
    return !StillRemembered(file, tonight) || fresh.count(KeyOf(file)) != 0;
  });
  // A file listed twice tonight is remembered once.
  std::erase_if(files, [&](const AnnouncedFile& file) {
    return fresh.erase(KeyOf(file)) == 0;
  });
  for (AnnouncedFile& file : files) file.night = tonight;
  // Tonight's files come last, as the newest; they move rather than being
  // copied, since a long night's are most of what the run holds.
  const std::size_t old = echo.files.size();
  const std::size_t keepOld =
      files.size() >= kFilesRememberedPerEcho
          ? 0
          : std::min(old, kFilesRememberedPerEcho - files.size());
  echo.files.erase(echo.files.begin(),
                   echo.files.begin() + static_cast<std::ptrdiff_t>(old - keepOld));
  if (echo.files.empty()) {
    echo.files = std::move(files);
  } else {
    echo.files.reserve(echo.files.size() + files.size());
    std::move(files.begin(), files.end(), std::back_inserter(echo.files));
  }
  if (echo.files.size() > kFilesRememberedPerEcho) {
    echo.files.erase(echo.files.begin(),
                     echo.files.end() - kFilesRememberedPerEcho);
  }
}

EchoMemory& BoardState::EchoOf(std::string_view tag, std::string_view folder) {
  for (EchoMemory& echo : echoes) {
    if (echo.tag == tag && echo.folder == folder) return echo;
  }
  return echoes.emplace_back(EchoMemory{std::string(tag), std::string(folder),
                                        {}});
}

FeedMemory& BoardState::FeedOf(std::string_view path) {
  for (FeedMemory& feed : feeds) {
    if (feed.path == path) return feed;
  }
  return feeds.emplace_back(FeedMemory{std::string(path), 0, {}});
}

std::string FormatBoardState(const BoardState& state) {
  std::string text;
  FormatBoardState(state, [&text](std::string_view piece) { text += piece; });
  return text;
}

void FormatBoardState(const BoardState& state,
                      const std::function<void(std::string_view)>& give) {
  // A record at a time into a piece handed on when it is large: the state
  // of 100,000 files is 10 MB of text.
  constexpr std::size_t kPiece = 1 << 16;
  std::string out(kFirstLinePrefix);
  auto handOn = [&] {
    if (out.size() < kPiece) return;
    give(out);
    out.clear();
  };
  out += Number(kStateVersion);
  out.append(kFirstLineSuffix).append("\n");
  if (state.lastSerial) {
    AppendRecord(out, "serial", {std::to_string(*state.lastSerial)});
  }
  for (const EchoMemory& echo : state.echoes) {
    AppendRecord(out, "echo", {echo.tag, echo.folder});
    for (const AnnouncedFile& file : echo.files) {
      AppendRecord(out, "file",
                   {Number(file.night), file.area, file.name, file.date,
                    file.size});
      handOn();
    }
  }
  for (const FeedMemory& feed : state.feeds) {
    AppendRecord(out, "feed", {feed.path, Number(feed.updated)});
    for (const std::vector<std::string>& entry : feed.entries) {
      std::string line = "entry";
      for (const std::string& field : entry) AppendField(line, field);
      AppendRecord(out, line, {});
      handOn();
    }
  }
  out.append(kEndRecord).append("\n");
  give(out);
}

ParsedState ParseBoardState(std::string_view text) {
  ParsedState parsed;
  std::size_t number = 0;
  auto fail = [&](std::string why) {
    parsed.state.reset();
    parsed.problem = number == 0 ? why : "line " + std::to_string(number) +
                                             ": " + why;
    return parsed;
  };
  // The lines, with the pieces of a cut record joined.
  std::vector<std::pair<std::size_t, std::string>> records;
  std::size_t line = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      number = line + 1;
      return fail("the file ends inside a line");
    }
    const std::string_view piece = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++line;
    if (!piece.empty() && piece[0] == kContinued) {
      if (records.empty() || line == 2) {
        number = line;
        return fail("a continued line follows no record");
      }
      records.back().second.append(piece.substr(1));
    } else {
      records.emplace_back(line, std::string(piece));
    }
  }
  if (records.empty()) return fail("the file is empty");
  const std::string& first = records.front().second;
  if (first.rfind(kFirstLinePrefix, 0) != 0) {
    number = 1;
    return fail("it is no qxlst board state");
  }
  int version = 0;
  const std::string_view rest =
      std::string_view(first).substr(kFirstLinePrefix.size());
  const std::size_t colon = rest.find(':');
  if (!ParseNumber(rest.substr(0, colon), version)) {
    number = 1;
    return fail("it is no qxlst board state");
  }
  if (version != kStateVersion) {
    number = 1;
    return fail("it is of version " + std::to_string(version) +
                ", which this qxlst does not read (it reads version " +
                std::to_string(kStateVersion) + ")");
  }
  BoardState state;
  EchoMemory* echo = nullptr;
  FeedMemory* feed = nullptr;
  bool ended = false;
  std::vector<std::string> fields;
  for (std::size_t r = 1; r < records.size(); ++r) {
    number = records[r].first;
    const std::string_view record = records[r].second;
    if (ended) return fail("a record after the end");
    if (record == kEndRecord) {
      ended = true;
      continue;
    }
    const std::size_t blank = record.find(' ');
    if (blank == std::string_view::npos) return fail("a record without fields");
    const std::string_view kind = record.substr(0, blank);
    if (!SplitFields(record.substr(blank + 1), fields)) {
      return fail("a field that is not escaped as qxlst writes it");
    }
    if (kind == "serial") {
      std::uint64_t serial = 0;
      if (fields.size() != 1 || state.lastSerial ||
          !ParseNumber(std::string_view(fields[0]), serial)) {
        return fail("a serial record that is not one number");
      }
      state.lastSerial = serial;
    } else if (kind == "echo") {
      if (fields.size() != 2) return fail("an echo record without two fields");
      echo = &state.echoes.emplace_back(
          EchoMemory{std::move(fields[0]), std::move(fields[1]), {}});
      feed = nullptr;
    } else if (kind == "file") {
      AnnouncedFile file;
      if (echo == nullptr) return fail("a file record outside an echo");
      if (fields.size() != 5 ||
          !ParseNumber(std::string_view(fields[0]), file.night)) {
        return fail("a file record that is not a night and four fields");
      }
      file.area = std::move(fields[1]);
      file.name = std::move(fields[2]);
      file.date = std::move(fields[3]);
      file.size = std::move(fields[4]);
      echo->files.push_back(std::move(file));
    } else if (kind == "feed") {
      std::int64_t updated = 0;
      if (fields.size() != 2 ||
          !ParseNumber(std::string_view(fields[1]), updated)) {
        return fail("a feed record that is not a path and a time");
      }
      feed = &state.feeds.emplace_back(
          FeedMemory{std::move(fields[0]), updated, {}});
      echo = nullptr;
    } else if (kind == "entry") {
      if (feed == nullptr) return fail("an entry record outside a feed");
      feed->entries.push_back(std::move(fields));
      fields = {};
    } else {
      return fail("a record of an unknown kind");
    }
  }
  number = 0;
  if (!ended) return fail("the file ends before its last record");
  parsed.state = std::move(state);
  return parsed;
}

LoadedState LoadBoardState(DamagedState damaged) {
  LoadedState loaded;
  const std::string name(kStateFileName);
  std::string text;
  TextReader reader;
  try {
    // Another user's link would hand the run his serials and his memory.
    if (!SharedDirectoriesAllow(name)) {
      loaded.problem = name + " " + kStateOfAnotherUser;
    } else if (const OpenResult opened =
                   reader.Open(name, FileKinds::kRegularOnly);
               !opened.opened()) {
      if (opened.outcome == OpenOutcome::kSystemError &&
          opened.error == ENOENT) {
        return loaded;  // a first night
      }
      loaded.problem = "cannot read " + name + ": " + WhyNotOpened(opened);
    } else {
      bool cut = false;
      while (!reader.AtEnd()) {
        const std::string_view line = reader.ReadLineView();
        cut = cut || reader.LastLineCut();
        text.append(line).append("\n");
      }
      if (cut || reader.CtrlZBeforeEnd()) {
        loaded.problem = name + " is damaged: a line longer than qxlst "
                                "writes, or a Ctrl-Z inside";
      }
    }
  } catch (const IoError& failure) {
    loaded.problem = std::string("cannot read ") + name + ": " +
                     std::strerror(failure.error());
  }
  reader.Close();
  if (loaded.problem.empty()) {
    ParsedState parsed = ParseBoardState(text);
    if (parsed.state) {
      loaded.state = std::move(*parsed.state);
      loaded.found = true;
      return loaded;
    }
    loaded.problem = name + " is damaged (" + parsed.problem + ")";
  }
  if (damaged == DamagedState::kLeaveInPlace) return loaded;
  const std::string aside(kDamagedStateFileName);
  if (int error = MoveAside(name, aside); error != 0) {
    loaded.problem += "; it could not be kept as " + aside + ": " +
                      std::strerror(error);
  } else {
    loaded.problem += "; it is kept as " + aside;
  }
  return loaded;
}

void SaveBoardState(const BoardState& state) {
  const std::string name(kStateFileName);
  TextWriter writer;
  if (int error = writer.Create(name, Creation::kReplace); error != 0) {
    throw IoError(error, "creating", name);
  }
  FormatBoardState(state,
                   [&writer](std::string_view piece) { writer.Write(piece); });
  writer.Close();
}
