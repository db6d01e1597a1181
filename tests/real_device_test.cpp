// A listing on /dev/full: the write of the listing fails for real, the run
// must end on the I/O report with ENOSPC as its status, and the device must
// still be there. (The null device is covered in run_spine_test.cpp.)
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <string>

#include "e2e_support.h"

namespace {

std::string OneFileUploadList() {
  std::string separator(79, '-');
  return Crlf({
      "Uploads since the last listing",
      separator,
      "  Utilities  ",
      "",  // four heading lines nobody reads
      "",
      "",
      "",
      // name in 1-12, size in 14-25, description from 41
      "PKZ204G.EXE       202,574               PKZIP archiver",
      // uploader in 17-39
      "                JOHN DOE",
      "",
  });
}

TEST(RealDevice, ListingOnAFullDevice) {
  struct Case {
    const char* name;
    std::string uploads;
  } cases[] = {
      {"one file listed", OneFileUploadList()},
      {"nothing listed", ""},  // banner and credit line still go out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string config = Crlf({"SYSOP=Sysop", "BBS=Board", "INPUT=UPLOADS.LST",
                               "FILE=/dev/full /ACK", "FILE=NEXT.TXT"});
    WriteFile(dir / "QXLST.CFG", config);
    WriteFile(dir / "UPLOADS.LST", c.uploads);

    RunResult result = RunQxlst(dir.path(), {});

    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, ENOSPC);
    EXPECT_EQ(LastLine(result.output),
              "qxlst: I/O error 28 (No space left on device) while writing "
              "/dev/full");
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 7));
    // The run ended at once: no second listing, no clean-up.
    EXPECT_EQ(
        ListDir(dir.path()),
        (std::vector<std::string>{"QXLST.CFG", "QXLST151.$$$", "UPLOADS.LST"}));
    EXPECT_EQ(ReadFile(dir / "QXLST.CFG"), config);
    EXPECT_EQ(ReadFile(dir / "UPLOADS.LST"), c.uploads);
  }
}

}  // namespace
