// A board's nightly life beside other local users: links planted and
// swapped while a run works, a reader's lock on a listing, a FIFO that
// nobody drains, a watcher of the listing's folder. The other user is
// qxlst_attacker, started as root and becoming nobody (or daemon).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "e2e_support.h"
#include "real_life_fixtures.h"

namespace {

using real_life::Config;
using real_life::kFileLine;
using real_life::kNobody;
using real_life::kUploads;

// qxlst_attacker at its work until Stop, which returns what it said.
class Attacker {
 public:
  explicit Attacker(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      std::vector<char*> argv;
      static const std::string program = QXLST_ATTACKER_BINARY;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    // Its first line: "ready", or why not.
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n') said_ += c;
  }
  ~Attacker() { Stop(); }
  bool ready() const { return said_ == "ready"; }
  pid_t pid() const { return pid_; }
  const std::string& said() const { return said_; }
  std::string Stop() {
    if (pid_ <= 0) return said_;
    kill(pid_, SIGTERM);
    char buffer[4096];
    ssize_t n;
    while ((n = read(out_, buffer, sizeof buffer)) > 0) {
      said_.append(buffer, static_cast<std::size_t>(n));
    }
    close(out_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return said_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string said_;
};

bool KernelFollowsPlantedLinks() {
  return ReadFile("/proc/sys/fs/protected_symlinks") == "0\n";
}

// A folder shared by all, as /tmp is, with a board beside it.
struct SharedFolder {
  ScratchDir home, shared, nobodys;
  SharedFolder() {
    EXPECT_EQ(chmod(shared.path().c_str(), 01777), 0);
    EXPECT_EQ(chmod(home.path().c_str(), 0755), 0);
    EXPECT_EQ(chmod(nobodys.path().c_str(), 0755), 0);
    EXPECT_EQ(chown(nobodys.path().c_str(), kNobody, kNobody), 0);
  }
};

// Another user loops symlink() and unlink() (or link()) at a listing's
// name in a shared folder while root's runs write it: no run may ever
// write, make or delete the file the link leads to, whichever moment the
// link appears in. Before, a run judged the name and then followed it by
// path, so that about a third of the runs were steered.
TEST(RealLife, LinkPlantedWhileTheRunWorksLeadsNowhere) {
  SKIP_ON_WINDOWS(kNoUnixLinks);
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  if (!KernelFollowsPlantedLinks()) {
    GTEST_SKIP() << "fs.protected_symlinks is not 0: the kernel itself "
                    "refuses the planted links here";
  }
  constexpr int kAttempts = 1500;
  enum class Plant { kLink, kHardLinkToNobodys, kHardLinkToRoots };
  const struct {
    const char* name;
    const char* job;
    Plant plant;
    bool victimExists;
    bool nothingListed;
  } cases[] = {
      {"a file replaced", "FILE=%s", Plant::kLink, true, false},
      {"a file made", "FILE=%s", Plant::kLink, false, false},
      {"a file deleted on a night without files", "FILE=%s", Plant::kLink,
       true, true},
      {"a file replaced by a JSON document", "FILE=%s /JSON", Plant::kLink,
       true, false},
      {"another user's file, hard-linked, written in place", "FILE=%s",
       Plant::kHardLinkToNobodys, true, false},
      {"the run's own file, hard-linked by another user", "FILE=%s",
       Plant::kHardLinkToRoots, true, false},
  };
  const bool kernelLinksAnyFile =
      ReadFile("/proc/sys/fs/protected_hardlinks") == "0\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.plant == Plant::kHardLinkToRoots && !kernelLinksAnyFile) {
      std::cout << "row left out, " << c.name
                << ": fs.protected_hardlinks is not 0, so nobody cannot "
                   "link root's file\n";
      continue;
    }
    const bool hardLink = c.plant != Plant::kLink;
    SharedFolder folders;
    const std::string listing = folders.shared / "NEW.TXT";
    // Where the kernel protects hard links, one can only be made to one's
    // own file: nobody's own, then.
    const std::string victim = c.plant == Plant::kHardLinkToNobodys
                                   ? folders.nobodys / "victim"
                                   : folders.home / "victim";
    const std::string precious = "precious\n";
    if (c.victimExists) {
      WriteFile(victim, precious);
      if (c.plant == Plant::kHardLinkToNobodys) {
        ASSERT_EQ(chown(victim.c_str(), kNobody, kNobody), 0);
      }
    }
    char job[512];
    std::snprintf(job, sizeof job, c.job, listing.c_str());
    WriteFile(folders.home / "QXLST.CFG", Config({job}));
    WriteFile(folders.home / "UPLOADS.LST", c.nothingListed ? "" : kUploads);
    Attacker attacker({"nobody", hardLink ? "hardlink" : "link", victim,
                       listing});
    ASSERT_TRUE(attacker.ready()) << attacker.said();
    int steered = 0, written = 0;
    for (int attempt = 0; attempt < kAttempts && steered == 0; ++attempt) {
      const RunResult run = RunQxlst(folders.home.path(), {});
      if (run.status == 0) ++written;
      const bool intact = c.victimExists ? FileExists(victim) &&
                                               ReadFile(victim) == precious
                                         : !FileExists(victim);
      if (!intact) steered = attempt + 1;
      // Root's own listing there would keep the attacker out: it goes.
      struct stat st;
      if (lstat(listing.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          st.st_uid == 0) {
        unlink(listing.c_str());
      }
    }
    attacker.Stop();
    EXPECT_EQ(steered, 0) << "the run followed the planted link at attempt "
                          << steered;
    // The race was run: some runs found the name free and wrote there.
    if (!c.nothingListed) {
      EXPECT_GT(written, 0);
    }
  }
}

// A packet's folder reached through another user's link in a shared
// folder: --check says so, and the run ends with status 2 leaving nothing
// in the folder the link chose. The run's own link there is followed.
TEST(RealLife, PacketFolderThroughAnotherUsersLinkIsRefused) {
  SKIP_ON_WINDOWS(kNoUnixLinks);
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  for (const uid_t owner : {kNobody, uid_t{0}}) {
    SCOPED_TRACE(owner == 0 ? "the run's own link" : "nobody's link");
    SharedFolder folders;
    const std::string inbound = folders.shared / "inbound";
    ASSERT_EQ(symlink(folders.nobodys.path().c_str(), inbound.c_str()), 0);
    ASSERT_EQ(lchown(inbound.c_str(), owner, owner), 0);
    std::vector<std::string> lines = {"ADDRESS=2:250/100",
                                      "FILE=" + inbound + " /PKT=NORDLYS.FILES"};
    WriteFile(folders.home / "QXLST.CFG", Config(lines));
    WriteFile(folders.home / "UPLOADS.LST", kUploads);
    const RunResult check = RunQxlst(folders.home.path(), {"--check"});
    const RunResult run = RunQxlst(folders.home.path(), {});
    const std::vector<std::string> landed = ListDir(folders.nobodys.path());
    if (owner == 0) {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(landed.size(), 1u);
      continue;
    }
    EXPECT_NE(check.output.find("error: folder \"" + inbound +
                                "\" for the packet leads through another "
                                "user's link in a directory shared by all "
                                "(sticky and writable for all); a run ends "
                                "with status 2"),
              std::string::npos)
        << check.output;
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("qxlst: the folder " + inbound +
                              " for the packet leads through another user's "
                              "link in a directory shared by all (sticky and "
                              "writable for all)"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(landed.empty());
  }
}

// A listing written in place (here a hard link) that a user who may only
// read it holds a read lock on: the run waits 5 s, says so in its log and
// writes the listing all the same. A writer's lock is waited for, named,
// and given up on after the patience (2 s in this build) with status 2.
TEST(RealLife, ReadersLockHoldsAListingUpFiveSecondsAtMost) {
  SKIP_ON_WINDOWS("the Windows build replaces a hard-linked listing by a move");
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  ScratchDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT"}));
  WriteFile(dir / "UPLOADS.LST", kUploads);
  WriteFile(dir / "NEW.TXT", "yesterday\r\n");
  ASSERT_EQ(chmod((dir / "NEW.TXT").c_str(), 0644), 0);
  ASSERT_EQ(link((dir / "NEW.TXT").c_str(), (dir / "OTHER.TXT").c_str()), 0);
  {
    SCOPED_TRACE("a reader's lock");
    Attacker reader({"nobody", "readlock", dir / "NEW.TXT"});
    ASSERT_TRUE(reader.ready()) << reader.said();
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = RunQxlst(dir.path(), {});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_GE(took, std::chrono::milliseconds(4900));
    EXPECT_LT(took, std::chrono::seconds(15));
    EXPECT_NE(run.output.find("Only readers lock NEW.TXT (process " +
                              std::to_string(reader.pid()) +
                              " (qxlst_attacker) of user nobody): written in "
                              "place all the same"),
              std::string::npos)
        << run.output;
    EXPECT_NE(ReadFile(dir / "OTHER.TXT").find(kFileLine), std::string::npos);
  }
  {
    SCOPED_TRACE("a writer's lock");
    Attacker writer({"root", "writelock", dir / "NEW.TXT"});
    ASSERT_TRUE(writer.ready()) << writer.said();
    const std::string before = ReadFile(dir / "NEW.TXT");
    const RunResult run = RunQxlst(dir.path(), {}, {}, Program::kShortPatience);
    const std::string holder =
        "process " + std::to_string(writer.pid()) + " (qxlst_attacker) of user root";
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("Waiting for " + holder + ", which writes NEW.TXT..."),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("qxlst: cannot create the listing NEW.TXT: another "
                              "program writes it (" +
                              holder + ") and did not let go of its lock in 2 "
                              "seconds"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ReadFile(dir / "NEW.TXT"), before);
  }
}

// A FIFO at a listing's name that a program opened and never reads from:
// the job ends with the I/O report once a minute has passed without room,
// instead of holding the run and its directory's lock for ever.
TEST(RealLife, FifoThatNobodyDrainsEndsTheJob) {
  SKIP_ON_WINDOWS("a Windows listing is no FIFO");
  ScratchDir dir;
  std::string uploads;
  for (int i = 0; i < 3000; ++i) uploads += kUploads;  // past a pipe's room
  WriteFile(dir / "QXLST.CFG", Config({"FILE=OUT.FIFO"}));
  WriteFile(dir / "UPLOADS.LST", uploads);
  ASSERT_EQ(mkfifo((dir / "OUT.FIFO").c_str(), 0644), 0);
  const int reader = open((dir / "OUT.FIFO").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto start = std::chrono::steady_clock::now();
  const RunResult run = RunQxlst(dir.path(), {});
  const auto took = std::chrono::steady_clock::now() - start;
  close(reader);
  EXPECT_EQ(run.status, ETIMEDOUT);
  EXPECT_EQ(LastLine(run.output),
            "qxlst: I/O error " + std::to_string(ETIMEDOUT) + " (" +
                std::strerror(ETIMEDOUT) +
                ") while writing OUT.FIFO: no program read from it for 60 "
                "seconds");
  EXPECT_GE(took, std::chrono::seconds(59));
  EXPECT_LT(took, std::chrono::seconds(90));
  EXPECT_FALSE(FileExists(dir / ".qxlst.lock"));
}

// A listing whose ACL shuts its owning group out: a member of that group
// who watches the folder never opens the temporary that becomes the next
// listing, whichever moment it tries. Before, the temporary had the
// group's mode bits before it had the ACL.
TEST(RealLife, TemporaryIsNeverOpenToAGroupTheAclShutsOut) {
  SKIP_ON_WINDOWS("Windows has no POSIX ACLs");
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  if (RunShell("/", "command -v setfacl").status != 0) {
    GTEST_SKIP() << "setfacl (Debian: acl) is not installed";
  }
  ScratchDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  WriteFile(dir / "QXLST.CFG", Config({"FILE=NEW.TXT"}));
  WriteFile(dir / "UPLOADS.LST", kUploads);
  WriteFile(dir / "NEW.TXT", "yesterday\r\n");
  const RunResult set =
      RunShell(dir.path(), "chgrp daemon NEW.TXT && chmod 0640 NEW.TXT && "
                           "setfacl -m g::---,u:nobody:r NEW.TXT 2>&1");
  if (set.status != 0) GTEST_SKIP() << "no ACLs here: " << set.output;
  Attacker watcher({"daemon", "watch", dir.path()});
  ASSERT_TRUE(watcher.ready()) << watcher.said();
  for (int run = 0; run < 100; ++run) {
    ASSERT_EQ(RunQxlst(dir.path(), {}).status, 0);
  }
  // The watcher has seen every temporary by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string said = watcher.Stop();
  long opened = -1, seen = -1;
  ASSERT_EQ(std::sscanf(said.c_str(), "ready\nopened %ld of %ld", &opened, &seen),
            2)
      << said;
  EXPECT_GE(seen, 100);
  EXPECT_EQ(opened, 0) << "of " << seen << " new files";
  EXPECT_EQ(RunShell(dir.path(), "getfacl -cp NEW.TXT").output,
            "user::rw-\nuser:nobody:r--\ngroup::---\nmask::r--\nother::---\n\n");
}

}  // namespace
