// floor_run: the file work of a qxlst run with none of its formatting, the
// least such a run can cost under the program's rules, for the bench to
// time beside it. For each job, in order:
//   - the credit file made anew in the current directory;
//   - the upload list read from its start in 64 KiB reads, every line end
//     in it found;
//   - meanwhile the listing written, in 64 KiB writes, to a temporary dot
//     name in its own directory, and for a job with /ACK the credit file,
//     each at the size qxlst gave it (the bench measures those);
//   - the credit file of a job with /ACK read back;
//   - the listing handed to the disk's queue every 8 MiB as it is written
//     (sync_file_range), as qxlst has its helper thread do;
//   - the listing flushed (fdatasync), swapped with yesterday's (then
//     removed) or renamed where there is none, and its
//     directory flushed, so that the new name survives a crash;
//   - the credit file removed.
// It prints the line ends it found, so that their search is never left out.
//   floor_run UPLOAD_LIST JOB...
//   JOB: LISTING:BYTES, or LISTING:BYTES:CREDIT_BYTES for a job with /ACK
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "floor_work.h"
// kWriteBackStretch: how often qxlst hands a flushed file to the disk.
#include "support/text_file_system.h"

namespace {

// qxlst's reads and its listing writer's blocks.
constexpr std::size_t kBlock = 1 << 16;
// The generated lists end their lines with CR LF, and a CR ends a line.
constexpr char kLineEnd = '\r';

[[noreturn]] void Fail(std::string_view what, std::string_view path) {
  const int error = errno;
  std::fprintf(stderr, "floor_run: %.*s %.*s: %s\n",
               static_cast<int>(what.size()), what.data(),
               static_cast<int>(path.size()), path.data(),
               std::strerror(error));
  std::exit(1);
}

std::size_t ReadSome(int fd, char* into, std::string_view path) {
  for (;;) {
    ssize_t n = read(fd, into, kBlock);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) Fail("reading", path);
  }
}

void WriteAll(int fd, const char* bytes, std::size_t size,
              std::string_view path) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("writing", path);
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::uint64_t CountLineEnds(const char* bytes, std::size_t size) {
  std::uint64_t count = 0;
  const char* end = bytes + size;
  while (const void* hit = std::memchr(bytes, kLineEnd, end - bytes)) {
    ++count;
    bytes = static_cast<const char*>(hit) + 1;
  }
  return count;
}

// What the listings and credit files are made of: lines of text, though
// no byte of them is ever looked at.
const char* TextBlock() {
  static const std::vector<char> block = [] {
    std::vector<char> bytes(kBlock, 'x');
    for (std::size_t i = 78; i + 1 < bytes.size(); i += 80) {
      bytes[i] = '\r';
      bytes[i + 1] = '\n';
    }
    return bytes;
  }();
  return block.data();
}

enum class WriteBack { kAtTheFlush, kAlongTheWay };

// A file written in whole blocks, as the job's reading goes on, and then
// its last shorter block.
class Output {
 public:
  Output(int fd, std::string path, std::uint64_t size,
         WriteBack writeBack = WriteBack::kAtTheFlush)
      : fd_(fd), path_(std::move(path)), size_(size), writeBack_(writeBack) {}
  // Writes the blocks due once `done` of `whole` has been read.
  void CatchUp(std::uint64_t done, std::uint64_t whole) {
    const double share = whole == 0 ? 1.0 : static_cast<double>(done) / whole;
    const auto due = static_cast<std::uint64_t>(share * size_);
    while (written_ + kBlock <= due && written_ + kBlock <= size_) {
      Write(kBlock);
    }
  }
  void Finish() {
    while (written_ < size_) {
      Write(static_cast<std::size_t>(
          std::min<std::uint64_t>(kBlock, size_ - written_)));
    }
  }

 private:
  void Write(std::size_t n) {
    WriteAll(fd_, TextBlock(), n, path_);
    written_ += n;
    if (writeBack_ == WriteBack::kAlongTheWay &&
        written_ - writtenBack_ >= kWriteBackStretch) {
      sync_file_range(fd_, static_cast<off_t>(writtenBack_),
                      static_cast<off_t>(written_ - writtenBack_),
                      SYNC_FILE_RANGE_WRITE);
      writtenBack_ = written_;
    }
  }

  int fd_;
  std::string path_;
  std::uint64_t size_;
  WriteBack writeBack_;
  std::uint64_t written_ = 0;
  std::uint64_t writtenBack_ = 0;
};

void CloseChecked(int fd, std::string_view path) {
  if (close(fd) != 0) Fail("closing", path);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the file at path from its start to its end, a block at a time.
std::uint64_t ReadLineEnds(int fd, std::string_view path,
                           Output* alongside = nullptr,
                           Output* alsoAlongside = nullptr) {
  struct stat st;
  if (fstat(fd, &st) != 0) Fail("reading", path);
  const auto whole = static_cast<std::uint64_t>(st.st_size);
  static std::vector<char> buffer(kBlock);
  std::uint64_t lineEnds = 0, done = 0;
  while (std::size_t n = ReadSome(fd, buffer.data(), path)) {
    lineEnds += CountLineEnds(buffer.data(), n);
    done += n;
    if (alongside) alongside->CatchUp(done, whole);
    if (alsoAlongside) alsoAlongside->CatchUp(done, whole);
  }
  return lineEnds;
}

// One job's file work; returns the line ends it found.
std::uint64_t RunJob(const std::string& listPath, const FloorJob& job,
                     int number) {
  const std::string credit(kCreditFileName);
  const int creditOut =
      open(credit.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
           0666);
  if (creditOut < 0) Fail("creating", credit);

  const int list = open(listPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (list < 0) Fail("opening", listPath);

  const std::string directory = DirectoryOf(job.listing);
  const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) Fail("opening", directory);
  const std::string temporary = ".floor_run-" + std::to_string(getpid()) +
                                "-" + std::to_string(number);
  const int listingOut =
      openat(dir, temporary.c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (listingOut < 0) Fail("creating", temporary);

  Output listing(listingOut, temporary, job.listingBytes,
                 WriteBack::kAlongTheWay);
  Output credits(creditOut, credit, job.acknowledged ? job.creditBytes : 0);
  std::uint64_t lineEnds = ReadLineEnds(list, listPath, &listing, &credits);
  CloseChecked(list, listPath);
  credits.Finish();
  CloseChecked(creditOut, credit);

  if (job.acknowledged) {
    const int creditIn = open(credit.c_str(), O_RDONLY | O_CLOEXEC);
    if (creditIn < 0) Fail("opening", credit);
    lineEnds += ReadLineEnds(creditIn, credit);
    CloseChecked(creditIn, credit);
  }

  listing.Finish();
  if (fdatasync(listingOut) != 0) Fail("flushing", temporary);
  CloseChecked(listingOut, temporary);
  const std::string name = NameOf(job.listing);
  // As qxlst replaces it: the names swapped with yesterday's, which is then
  // removed; the plain rename where there is none to swap with.
  if (renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_EXCHANGE) ==
      0) {
    if (unlinkat(dir, temporary.c_str(), 0) != 0) {
      Fail("removing yesterday's", job.listing);
    }
  } else if ((errno != ENOENT && errno != EINVAL && errno != ENOSYS) ||
             renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) {
    Fail("renaming over", job.listing);
  }
  // A file system that cannot flush a directory (EINVAL) keeps its names
  // its own way, as qxlst allows.
  if (fsync(dir) != 0 && errno != EINVAL) Fail("flushing", directory);
  CloseChecked(dir, directory);

  if (unlink(credit.c_str()) != 0) Fail("removing", credit);
  return lineEnds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: floor_run UPLOAD_LIST "
                 "LISTING:BYTES[:CREDIT_BYTES]...\n");
    return 2;
  }
  std::vector<FloorJob> jobs;
  for (int i = 2; i < argc; ++i) {
    FloorJob job;
    if (!ParseFloorJob(argv[i], job)) {
      std::fprintf(stderr, "floor_run: not LISTING:BYTES[:CREDIT_BYTES]: %s\n",
                   argv[i]);
      return 2;
    }
    jobs.push_back(job);
  }
  // A credit file left over goes first, as qxlst frees its name.
  const std::string credit(kCreditFileName);
  if (unlink(credit.c_str()) != 0 && errno != ENOENT) Fail("removing", credit);
  std::uint64_t lineEnds = 0, written = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    lineEnds += RunJob(argv[1], jobs[i], static_cast<int>(i + 1));
    written += jobs[i].listingBytes + jobs[i].creditBytes;
  }
  std::printf("%llu line ends read, %llu bytes written in %zu jobs\n",
              static_cast<unsigned long long>(lineEnds),
              static_cast<unsigned long long>(written), jobs.size());
  return 0;
}
