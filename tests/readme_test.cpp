// What the README shows a sysop: its picture is of the example board's
// colour listing as qxlst makes it now, its area block is the example
// upload list's own, explained line by line as the walk reads it, and its
// quick start works.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "listing/upload_list_layout.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kSource = QXLST_SOURCE_DIR;
const std::string kExamples = QXLST_EXAMPLES;


std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}


// The lines under the README heading `heading` (exact) up to the next
// heading of its level or above.
Lines ReadmeSection(const std::string& heading) {
  Lines section;
  bool inside = false;
  for (const std::string& line :
       SplitLines(ReadFile(kSource + "/README.md"))) {
    if (line.rfind("## ", 0) == 0 || line.rfind("# ", 0) == 0) {
      inside = line == heading;
    } else if (inside) {
      section.push_back(line);
    }
  }
  return section;
}

// The first indented code block of a section, its indentation removed
// (empty lines inside it kept, trailing ones dropped).
Lines FirstCodeBlock(const Lines& section) {
  Lines block;
  bool started = false;
  for (const std::string& line : section) {
    if (line.rfind("    ", 0) == 0) {
      started = true;
      block.push_back(line.substr(4));
    } else if (started && line.empty()) {
      block.push_back("");
    } else if (started) {
      break;
    }
  }
  while (!block.empty() && block.back().empty()) block.pop_back();
  return block;
}


// "A-B" for the 1-based lines first to last, "A" for one.
std::string LineSpan(std::size_t first, std::size_t last) {
  return first == last ? std::to_string(first)
                       : std::to_string(first) + "-" + std::to_string(last);
}

std::string ColumnSpan(const ListColumns& columns) {
  return std::to_string(columns.column) + "-" + std::to_string(columns.last());
}

void PutExampleBoard(const std::string& dir) {
  for (const char* name :
       {"QXLST.CFG", "UPLOADS.LST", "HEADER.ANS", "FOOTER.ANS"}) {
    WriteFile(dir + "/" + name, ReadFile(kExamples + "/" + name));
  }
}

// The SHA-256 of a file, by coreutils' sha256sum.
std::string Sha256Of(const std::string& dir, const std::string& name) {
  RunResult sum = RunShell(dir, "sha256sum " + ShellQuote(name));
  EXPECT_EQ(sum.status, 0) << sum.output;
  return sum.output.substr(0, sum.output.find(' '));
}

// ---------------------------------------------------------------------------

TEST(ReadmePicture, ShowsTheExamplesColourListingAsItIsNow) {
  Lines readme = SplitLines(ReadFile(kSource + "/README.md"));
  EXPECT_NE(std::find_if(readme.begin(), readme.end(),
                         [](const std::string& line) {
                           return line.rfind("![", 0) == 0 &&
                                  line.find("](doc/listing.png)") !=
                                      std::string::npos;
                         }),
            readme.end())
      << "the README does not show doc/listing.png";
  const std::string picture = ReadFile(kSource + "/doc/listing.png");
  ASSERT_GT(picture.size(), 24u) << "doc/listing.png";
  EXPECT_EQ(picture.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8))
      << "doc/listing.png is no PNG";

  // The kept hash: the one line "HASH  NEWANSI.html" of the hash file, the
  // others being comments that say what it is the hash of.
  std::string kept;
  int hashLines = 0;
  for (const std::string& line :
       SplitLines(ReadFile(kSource + "/doc/listing.png.sha256"))) {
    if (line.empty() || line[0] == '#') continue;
    ++hashLines;
    kept = line;
  }
  ASSERT_EQ(hashLines, 1) << "doc/listing.png.sha256 holds no single hash";
  ASSERT_EQ(kept.size(), 64u + 2 + std::string("NEWANSI.html").size()) << kept;
  EXPECT_EQ(kept.substr(64), "  NEWANSI.html");
  kept.resize(64);
  EXPECT_EQ(kept.find_first_not_of("0123456789abcdef"), std::string::npos)
      << kept;

  ScratchDir dir;
  // So that a wrong sum cannot pass for a right one: FIPS 180-2's "abc".
  WriteFile(dir / "abc", "abc");
  ASSERT_EQ(Sha256Of(dir.path(), "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  PutExampleBoard(dir.path());
  RunResult run = RunQxlst(dir.path(), {"QXLST.CFG"});
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_EQ(LastLine(run.output), "Returning to OS");
  RunResult page = RunShell(
      dir.path(), ProgramCommand() + " --html NEWANSI.TXT > NEWANSI.html");
  ASSERT_EQ(page.status, 0) << page.output;
  const std::string html = ReadFile(dir / "NEWANSI.html");
  ASSERT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u) << html.substr(0, 80);
  EXPECT_NE(html.find("<title>NEWANSI.TXT</title>"), std::string::npos);

  EXPECT_EQ(Sha256Of(dir.path(), "NEWANSI.html"), kept)
      << "doc/listing.png shows another page than the example board makes "
         "now: render the picture again, from the source folder, with\n"
         "  doc/render-picture.sh BUILD_DIR\n"
         "(for this build: cd "
      << ShellQuote(kSource) << " && doc/render-picture.sh " << ShellQuote(QXLST_BUILD_DIR)
      << "; it needs Debian's chromium), then commit doc/listing.png and "
         "doc/listing.png.sha256 together";
}

// The README's area block is the example's first, whole, and its table
// counts the lines as the walk does (src/listing/upload_list_layout.h).
TEST(Readme, UploadListBlockIsTheExamplesFirstAreaLineByLine) {
  Lines section = ReadmeSection("## The upload list");
  ASSERT_FALSE(section.empty()) << "no ## The upload list in the README";
  Lines code = FirstCodeBlock(section);
  ASSERT_GE(code.size(), 3u);

  // A ruler of the separator's columns: tens, then units.
  const std::size_t width = kSeparatorLine.size();
  std::string tens, units;
  for (std::size_t column = 1; column <= width; ++column) {
    units += static_cast<char>('0' + column % 10);
    tens += column % 10 == 0 ? static_cast<char>('0' + column / 10 % 10) : ' ';
  }
  EXPECT_EQ(TrimRight(code[0]), TrimRight(tens)) << "the ruler's tens";
  EXPECT_EQ(code[1], units) << "the ruler's units";
  Lines block(code.begin() + 2, code.end());

  // The example's first area block, from its separator to the next one.
  Lines list = SplitLines(ReadFile(kExamples + "/UPLOADS.LST"));
  auto start = std::find(list.begin(), list.end(), std::string(kSeparatorLine));
  ASSERT_NE(start, list.end()) << "no separator in the example's list";
  auto next = std::find(start + 1, list.end(), std::string(kSeparatorLine));
  ASSERT_NE(next, list.end()) << "the example has one area only";
  Lines example(start, next + 1);
  ASSERT_EQ(block.size(), example.size())
      << "the README's block is not the example's first area, whole";
  for (std::size_t i = 0; i < block.size(); ++i) {
    EXPECT_EQ(block[i], TrimRight(example[i])) << "line " << i + 1;
  }

  // The block as the walk reads it: the separator, the name, the skipped
  // heading lines, then entries of kEntryLines lines up to the separator.
  const std::size_t skipped = kAreaHeadingSkippedLines;
  const std::size_t firstEntry = 2 + skipped + 1;  // 1-based
  ASSERT_EQ((example.size() - firstEntry) % kEntryLines, 0u)
      << "the example's block is no whole number of entries";
  const std::size_t entries = (example.size() - firstEntry) / kEntryLines;
  ASSERT_GE(entries, 2u);
  for (std::size_t e = 0; e < entries; ++e) {
    const std::string& line1 = example[firstEntry - 1 + e * kEntryLines];
    EXPECT_NE(TrimBlanks(line1.substr(0, kFileNameColumns.last())), "")
        << "entry " << e + 1 << " has no file name where the walk reads it";
  }

  std::vector<Lines> rows = MarkdownTableRows(section, "Line of the block");
  ASSERT_EQ(rows.size(), 8u) << "the table does not explain the block's lines";
  std::string later;
  for (std::size_t e = 1; e < entries; ++e) {
    std::size_t first = firstEntry + e * kEntryLines;
    later += (later.empty() ? "" : ", ") + LineSpan(first, first + 2);
  }
  const std::string kFirstCells[] = {
      "1", "2", LineSpan(3, 2 + skipped), std::to_string(firstEntry),
      std::to_string(firstEntry + 1), std::to_string(firstEntry + 2), later,
      std::to_string(example.size())};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 3u) << "row " << r + 1;
    EXPECT_EQ(rows[r][0], kFirstCells[r]) << "row " << r + 1;
  }
  EXPECT_NE(rows[0][2].find(std::to_string(width) + " hyphens"),
            std::string::npos)
      << rows[0][2];
  EXPECT_NE(rows[1][2].find("\"" + TrimBlanks(example[1]) + "\""), std::string::npos)
      << "the area's name, trimmed: " << rows[1][2];

  // Each skipped line named as what the example has there.
  EXPECT_NE(rows[2][2].find(std::to_string(skipped) + " lines"),
            std::string::npos)
      << rows[2][2];
  Lines kinds;
  std::istringstream named(rows[2][1]);
  for (std::string kind; std::getline(named, kind, ',');) {
    kinds.push_back(TrimBlanks(kind));
  }
  ASSERT_EQ(kinds.size(), skipped) << rows[2][1];
  for (std::size_t i = 0; i < skipped; ++i) {
    const std::string& line = example[2 + i];
    std::string kind = kinds[i];
    if (kind.rfind("and ", 0) == 0) kind.erase(0, 4);
    if (line.empty()) {
      EXPECT_EQ(kind, "an empty line") << "line " << 3 + i;
    } else if (line.find_first_not_of('=') == std::string::npos) {
      EXPECT_EQ(kind, "a rule of \"=\"") << "line " << 3 + i;
    } else {
      EXPECT_EQ(kind, "the column headings") << "line " << 3 + i;
    }
  }

  // The entry's columns, as the walk takes them.
  for (const ListColumns& columns :
       {kFileNameColumns, kSizeColumns, kDateColumns, kDescriptionColumns}) {
    EXPECT_NE(rows[3][2].find(ColumnSpan(columns)), std::string::npos)
        << "line 1 lacks columns " << ColumnSpan(columns) << ": " << rows[3][2];
  }
  for (const ListColumns& columns :
       {kUploaderColumns, kMoreDescriptionColumns}) {
    EXPECT_NE(rows[4][2].find(ColumnSpan(columns)), std::string::npos)
        << "line 2 lacks columns " << ColumnSpan(columns) << ": " << rows[4][2];
  }
  EXPECT_NE(rows[4][2].find("to column " + std::to_string(kUploaderColumns.last())),
            std::string::npos)
      << rows[4][2];
  EXPECT_EQ(rows[5][2].rfind("skipped", 0), 0u) << rows[5][2];
  EXPECT_NE(rows[7][2].find("only where an entry's line 1 is due"),
            std::string::npos)
      << rows[7][2];
}

// The package's quick start, run on the example board as shipped, and the
// source's two commands, of which CI runs the second.
TEST(Readme, QuickStartRunsTheExampleBoard) {
  SKIP_ON_WINDOWS("the quick start is the Debian package's");
  Lines quickStart = ReadmeSection("## Quick start");
  const std::string kInstalled = "/usr/share/doc/qxlst/examples";
  std::string line;
  for (const std::string& l : quickStart) {
    if (l.rfind("    cp -r " + kInstalled + " ", 0) == 0) line = l.substr(4);
  }
  ASSERT_NE(line, "") << "no quick start from " << kInstalled;
  EXPECT_NE(std::find(quickStart.begin(), quickStart.end(),
                      "    make run     # build, then run qxlst on the "
                      "bundled example (build/example)"),
            quickStart.end());
  auto makeTest = std::find_if(
      quickStart.begin(), quickStart.end(), [](const std::string& l) {
        return l.rfind("    make test ", 0) == 0 || l == "    make test";
      });
  EXPECT_NE(makeTest, quickStart.end()) << "the README lost `make test`";
  Lines ci = SplitLines(ReadFile(kSource + "/.ci/run"));
  EXPECT_NE(std::find(ci.begin(), ci.end(), "make test"), ci.end())
      << ".ci/run does not run the README's `make test`";

  // Each "&&" part that starts with qxlst runs the program under test.
  std::string command;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = line.find(" && ", at);
    std::string part = line.substr(at, end == std::string::npos ? end : end - at);
    if (part == "qxlst" || part.rfind("qxlst ", 0) == 0) {
      part = ShellQuote(QXLST_BINARY) + part.substr(5);
    } else if (part.rfind("cp -r " + kInstalled + " ", 0) == 0) {
      part = "cp -r " + ShellQuote(kExamples) + part.substr(6 + kInstalled.size());
    }
    command += (command.empty() ? "" : " && ") + part;
    if (end == std::string::npos) break;
    at = end + 4;
  }
  ScratchDir dir;
  RunResult result = RunShell(dir.path(), command);
  EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
  EXPECT_NE(result.output.find("Returning to OS\n"), std::string::npos);
  // --show NEWFILES.TXT to a pipe: the listing as text, its first file too.
  std::string listing = ReadFile(dir / "board/NEWFILES.TXT");
  ASSERT_NE(listing, "") << "the quick start wrote no NEWFILES.TXT";
  EXPECT_NE(listing.find("ARJ275.ZIP"), std::string::npos);
  EXPECT_NE(result.output.find("ARJ275.ZIP"), std::string::npos)
      << "--show did not show the listing";
}

}  // namespace
