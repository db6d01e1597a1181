/*
 * Runs qxlst's two viewing commands, --show and --html, in scratch directories and checks what
 * they output. Sample listings in CP437 with @..@ colour codes are written to VIEW.TXT, and the
 * expected text is spelled out beside them in UTF-8. --show is tried off a terminal, where it must
 * write bare text, and on a pseudo-terminal, where the codes become escape sequences unless the
 * environment rules colours out. HTML pages pass through CheckPage, a strict parser that accepts a
 * fixed set of element paths and gathers the text, span classes and style for later checks. The
 * last tests cover error messages, exit status and help.
 */
#include "view/listing_view.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace {

// ---------------------------------------------------------------------------
// UTF-8 of the CP437 glyphs used below, from the Unicode tables.

constexpr const char* kU2554 = "\xE2\x95\x94";  // CP437 C9, box top left
constexpr const char* kU2550 = "\xE2\x95\x90";  // CP437 CD, double horizontal
constexpr const char* kU2557 = "\xE2\x95\x97";  // CP437 BB, box top right
constexpr const char* kU2591 = "\xE2\x96\x91";  // CP437 B0, light shade
constexpr const char* kU2588 = "\xE2\x96\x88";  // CP437 DB, full block
constexpr const char* kU00C5 = "\xC3\x85";      // CP437 8F, A with ring
constexpr const char* kU2190 = "\xE2\x86\x90";  // CP437 1B, left arrow
constexpr const char* kU263A = "\xE2\x98\xBA";  // CP437 01, smiling face

// The parts become string_views, so a literal part ends at its first NUL; none of the texts here
// holds one.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out.append(text);
  return out;
}

// A short colour listing in the layout the program writes.
std::string ColourListing() {
  // Starts with an empty line on purpose: both commands must keep it, and in HTML it is the line
  // most easily lost. The second-last line ends in a CP437 letter outside ASCII, the last holds
  // characters that HTML must escape.
  return Crlf({"",
               "@CLS@  @0D@\xC9\xCD\xCD\xBB",
               "@01@\xB0 @0F@Games @01@\xB0@0F@",
               "@0B@TETRIS.ZIP   @0F@ 41k @0E@Falling blocks, \x8F" "lesund",
               "@0C@special@0F@ & <thanks>"});
}

// What ColourListing must look like once codes are dropped, glyphs converted and CR LF turned into
// LF. Blanks on both sides of a code survive: three before @0F@ and one after it make the four
// between TETRIS.ZIP and 41k. Change the two functions together.
std::string ColourListingAsText() {
  return Cat({"\n",
              "  ", kU2554, kU2550, kU2550, kU2557, "\n",
              kU2591, " Games ", kU2591, "\n",
              "TETRIS.ZIP    41k Falling blocks, ", kU00C5, "lesund\n",
              "special & <thanks>\n"});
}

// The look-alike case fixes what counts as a code: lower-case hex, letters beyond F, a blank for a
// digit and an unclosed @CLS stay as text. An ESC byte must come out as an arrow glyph, so a
// listing cannot steer the terminal, while Ctrl-Z is not drawn but ends the text.
TEST(ListingView, ShowOffATerminalWritesTextWithoutCodes) {
  const struct {
    const char* name;
    std::string listing;
    std::string expected;
  } cases[] = {
      {"colour listing", ColourListing(), ColourListingAsText()},
      {"LF line ends", "@0E@a\n@0F@b\n", "a\nb\n"},
      {"last line without a line end", "a\r\nb", "a\nb\n"},
      {"Ctrl-Z ends the file", Crlf({"a"}) + "\x1A" + Crlf({"after"}), "a\n"},
      {"look-alikes stay", Crlf({"@0e@ @ZZ@ @ x@ @CLS"}), "@0e@ @ZZ@ @ x@ @CLS\n"},
      {"control bytes as glyphs", Crlf({"\x1B[2J\x01"}),
       Cat({kU2190, "[2J", kU263A, "\n"})},
      {"empty file", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "VIEW.TXT", c.listing);
    // TERM=xterm is a terminal type that does get colours in the pseudo-terminal test below, so
    // their absence here comes from the output not being a terminal.
    RunResult result =
        RunQxlst(dir.path(), {"--show", "VIEW.TXT"}, {"NO_COLOR=", "TERM=xterm"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(SameBytes(c.expected, result.output));
    // Viewing must leave nothing behind besides the listing it read.
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"VIEW.TXT"});
  }
}

// The shell's command -v exits with 0 only when it finds the name, so the terminal tests can be
// skipped where script is missing instead of failing.
bool HaveScript() {
  return RunShell("/", "command -v script >/dev/null").status == 0;
}

// Runs `qxlst --show VIEW.TXT` on a pseudo-terminal whose driver leaves LF
// alone, so that every byte seen is the program's own (a Windows build's
// once what Wine's console adds is taken out).
RunResult ShowOnTerminal(const ScratchDir& dir, const std::string& env) {
  // env changes the environment of the one command it starts, so it is repeated in front of the
  // program; given to stty alone it would not reach qxlst. stty has to run first, or the driver
  // would turn each LF into CR LF. The caller must have written VIEW.TXT already.
  return RunOnTerminal(dir.path(), env + " stty -onlcr; " + env + " " +
                                       ProgramCommand() + " --show VIEW.TXT");
}

TEST(ListingView, ShowOnATerminalDrawsTheAttributes) {
  if (!HaveScript()) GTEST_SKIP() << "script (util-linux) is not installed";
  ScratchDir dir;
  // The first digit of a code is the background, the second the foreground. 4A is red behind
  // bright green: DOS 4 becomes 41, and A, which is 2 plus the bright bit, becomes 92. 80 gives
  // 100 and 30, a bright black background. 63 gives 43 and 36, both digits swapped. The first line
  // returns to 07 before it ends, so its line end needs no reset; the other three end on a
  // coloured background and do.
  WriteFile(dir / "VIEW.TXT", Crlf({"@CLS@@1E@Hi@07@ x",
                                    "@0C@red@1F@ on blue",
                                    "@ZZ@",
                                    "@4A@a@80@b@63@c\xDB"}));
  // SGR: foreground 30-37 or bright 90-97, background 40-47 or 100-107, in
  // ANSI order (red, green, yellow, blue, ...), which swaps DOS's 1 and 4
  // and 3 and 6. A background is switched off before the line ends.
  std::string expected = Cat({
      "\x1b[37;40m\x1b[2J\x1b[H", "\x1b[93;44mHi", "\x1b[37;40m x", "\n",
      "\x1b[91;40mred", "\x1b[97;44m on blue", "\x1b[0m\n",
      "\x1b[97;44m@ZZ@", "\x1b[0m\n",  // the colour holds across lines
      "\x1b[92;41ma", "\x1b[30;100mb", "\x1b[36;43mc", kU2588, "\x1b[0m\n",
      "\x1b[0m",
  });
  // NO_COLOR is removed rather than assumed absent, since it could be inherited from whoever runs
  // the tests.
  RunResult result = ShowOnTerminal(dir, "env -u NO_COLOR TERM=xterm");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(SameBytes(expected, result.output));
}

// Each case has one reason to go without colours: NO_COLOR beside a capable TERM, then a dumb
// terminal with NO_COLOR removed. The text must equal the off-terminal output, so @CLS@ may not
// clear the screen either.
TEST(ListingView, ShowOnATerminalWithoutColoursWritesText) {
  if (!HaveScript()) GTEST_SKIP() << "script (util-linux) is not installed";
  const struct {
    const char* name;
    const char* env;
  } cases[] = {
      {"NO_COLOR", "env NO_COLOR=1 TERM=xterm"},
      {"TERM=dumb", "env -u NO_COLOR TERM=dumb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "VIEW.TXT", ColourListing());
    RunResult result = ShowOnTerminal(dir, c.env);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(SameBytes(ColourListingAsText(), result.output));
  }
}

// ---------------------------------------------------------------------------
// HTML: a small checker of the page's structure.

struct Page {
  // CheckPage stops at the first fault and returns a new Page, so the other members are empty
  // whenever this one is set. Check it first.
  std::string fault;                // empty when well formed
  std::string preText;              // the text of <pre>, tags removed, decoded
  std::vector<std::string> classes;  // class attributes of spans, in order
  std::string style;                // the text of <style>
};

Page Fault(std::string why) {
  Page page;
  page.fault = std::move(why);
  return page;
}

// Elements without a closing tag. CheckPage keeps them off its stack.
const char* const kVoidElements[] = {"meta", "br", "link", "img", "hr"};

bool IsVoid(const std::string& name) {
  for (const char* v : kVoidElements) {
    if (name == v) return true;
  }
  return false;
}

// The entity at the start of text and its length, or 0 when none of ours.
std::size_t DecodeEntity(std::string_view text, std::string& out) {
  // Each entity includes its semicolon, so "&amp" without one is not recognised. The character is
  // appended to out only on a match; a result of 0 leaves out as it was.
  const struct {
    std::string_view entity;
    char c;
  } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'},
                  {"&quot;", '"'}, {"&#39;", '\''}};
  for (const auto& e : entities) {
    if (text.starts_with(e.entity)) {
      out += e.c;
      return e.entity.size();
    }
  }
  return 0;
}

// Elements must nest in order and close, html > head, body > pre > span,
// and text holds no raw '<', '>' or stray '&'.
Page CheckPage(std::string_view page) {
  // One pass over the page: each turn of the loop takes a whole tag, a whole entity or a single
  // byte at i and moves i past it. Text is accepted wherever it stands, but collected only inside
  // pre and style.
  Page result;
  constexpr std::string_view kDoctype = "<!DOCTYPE html>\n";
  if (!page.starts_with(kDoctype)) return Fault("no doctype");
  // The elements entered and not yet closed, outermost first.
  std::vector<std::string> open;
  std::size_t i = kDoctype.size();
  // Reads the stack at the moment of the call, for example "/html/body/pre"; an empty stack gives
  // an empty string.
  auto path = [&] {
    std::string p;
    for (const std::string& e : open) p += "/" + e;
    return p;
  };
  while (i < page.size()) {
    char c = page[i];
    if (c == '<') {
      std::size_t end = page.find('>', i);
      if (end == std::string_view::npos) return Fault("unclosed tag");
      std::string_view tag = page.substr(i + 1, end - i - 1);
      i = end + 1;
      if (tag.starts_with('/')) {
        // A closing tag must name the innermost open element: with html, body and pre open,
        // </body> is a fault. The empty test comes first because back() needs an element.
        if (open.empty() || open.back() != tag.substr(1)) {
          return Fault("</" + std::string(tag.substr(1)) + "> closes " + path());
        }
        open.pop_back();
        continue;
      }
      // Without a blank in the tag, find returns npos and substr takes the whole tag as the name.
      std::string name(tag.substr(0, tag.find(' ')));
      if (name == "span") {
        // The class value is what remains between this 12-character prefix and the closing quote:
        // in a tag of 19 characters holding "f15 b1", 19 - 12 - 1 = 6 characters are kept.
        constexpr std::string_view kClass = "span class=\"";
        if (!tag.starts_with(kClass) || !tag.ends_with('"')) {
          return Fault("span without a class: " + std::string(tag));
        }
        result.classes.emplace_back(
            tag.substr(kClass.size(), tag.size() - kClass.size() - 1));
      }
      // Pushing a void element would make its parent's closing tag look crossed. For such an
      // element path() below therefore gives the parent.
      if (!IsVoid(name)) open.push_back(name);
      std::string where = path();
      // A list of permitted paths, so whatever is not named is refused: a script element, but also
      // a span within a span.
      if (where != "/html" && where != "/html/head" && where != "/html/body" &&
          where != "/html/head/meta" && where != "/html/head/title" &&
          where != "/html/head/style" && where != "/html/body/pre" &&
          where != "/html/body/pre/span") {
        return Fault("unexpected element at " + where);
      }
      continue;
    }
    std::string text;
    if (c == '&') {
      std::size_t n = DecodeEntity(page.substr(i), text);
      if (n == 0) return Fault("stray & at " + std::to_string(i));
      i += n;
    } else if (c == '>') {
      return Fault("raw > at " + std::to_string(i));
    } else {
      text = c;
      ++i;
    }
    std::string where = path();
    // A prefix test, because text inside a span has the longer path ending in /pre/span.
    if (where.starts_with("/html/body/pre")) result.preText += text;
    if (where == "/html/head/style") result.style += text;
  }
  if (!open.empty()) return Fault("left open: " + path());
  return result;
}

// Tests the checker itself: the tests below rely on an empty fault, which means little unless bad
// pages do produce one.
TEST(ListingView, HtmlChecker) {
  const struct {
    const char* name;
    const char* page;
    bool good;
  } cases[] = {
      {"good", "<!DOCTYPE html>\n<html><body><pre>a &amp; b</pre></body></html>", true},
      {"no doctype", "<html></html>", false},
      {"crossed", "<!DOCTYPE html>\n<html><body><pre></body></pre></html>", false},
      {"left open", "<!DOCTYPE html>\n<html><body>", false},
      {"raw &", "<!DOCTYPE html>\n<html><body><pre>a & b</pre></body></html>", false},
      {"script", "<!DOCTYPE html>\n<html><body><script></script></body></html>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault is printed on a mismatch; it is empty when a bad page was accepted.
    EXPECT_EQ(CheckPage(c.page).fault.empty(), c.good) << CheckPage(c.page).fault;
  }
}

// The page arrives on standard output and so in the result's output. VIEW.TXT stays in dir, where
// a test can go on to use it.
RunResult WriteHtml(const ScratchDir& dir, std::string_view listing) {
  WriteFile(dir / "VIEW.TXT", listing);
  return RunQxlst(dir.path(), {"--html", "VIEW.TXT"});
}

// The text between "<pre>\n" and "</pre>", as it stands in the page.
std::string PreSource(const std::string& page) {
  // Tags and entities are kept here, unlike in Page::preText, so tests can compare the markup
  // itself. A literal </pre> in the listing cannot end the search early as long as its '<' is
  // escaped. The 6 added below is the length of "<pre>\n".
  std::size_t start = page.find("<pre>\n");
  std::size_t end = page.find("</pre>");
  if (start == std::string::npos || end == std::string::npos) return "<no pre>";
  start += 6;
  return page.substr(start, end - start);
}

TEST(ListingView, HtmlEscapesTextAndMarksAttributes) {
  ScratchDir dir;
  // The second digit of a code gives the f class and the first the b class, both in decimal: 1F
  // becomes "f15 b1". 0E has background 0 and gets f14 alone. 07 is the page's own colour, so "
  // plain " stands outside any span. @0C@ has no text left on its line; it must open no empty span
  // there, yet still colour "red" on the next line.
  RunResult result = WriteHtml(
      dir, Crlf({"", "@CLS@@0E@Fish & <chips> \"q\" 'a'",
                 "@1F@\xDB@07@ plain @0C@", "red"}));
  EXPECT_EQ(result.status, 0);
  Page page = CheckPage(result.output);
  EXPECT_EQ(page.fault, "");
  // The empty first line stays; the page's own grey needs no span.
  std::string expected = Cat({
      "\n",
      "<span class=\"f14\">Fish &amp; &lt;chips&gt; &quot;q&quot; &#39;a&#39;</span>\n",
      "<span class=\"f15 b1\">", kU2588, "</span> plain \n",
      "<span class=\"f12\">red</span>\n",
  });
  EXPECT_TRUE(SameBytes(expected, PreSource(result.output)));
  // Every class in the expected markup needs its rule in the style, or the span would have no
  // effect. The search is for the exact spelling, blanks included.
  for (const char* rule : {".f14 { color: #ffff55; }", ".f15 { color: #ffffff; }",
                           ".f12 { color: #ff5555; }",
                           ".b1 { background: #0000aa; }"}) {
    EXPECT_NE(page.style.find(rule), std::string::npos) << rule;
  }
  EXPECT_NE(result.output.find("<meta charset=\"utf-8\">"), std::string::npos);
}

TEST(ListingView, HtmlIsSelfContained) {
  ScratchDir dir;
  RunResult result = WriteHtml(dir, ColourListing());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(CheckPage(result.output).fault, "");
  // Nothing here may occur anywhere in the page, text included, so the sample listing has to be
  // free of these strings too. "//" catches absolute and scheme-relative addresses in one go.
  for (const char* outside : {"<script", "<link", "<img", "src=", "href=",
                              "url(", "@import", "//"}) {
    EXPECT_EQ(result.output.find(outside), std::string::npos) << outside;
  }
}

TEST(ListingView, HtmlKeepsTheTextOfShow) {
  // 80 columns: shade blocks in blue round 60 white characters.
  std::string shades = Repeat("\xB0", 10);
  // The added line is 10 + 60 + 10 = 80 characters wide once its codes are gone, and must come out
  // unbroken.
  std::string listing =
      ColourListing() +
      Crlf({"@01@" + shades + "@0F@" + Repeat("x", 60) + "@01@" + shades});
  std::string wide = Repeat(kU2591, 10);
  std::string expected =
      ColourListingAsText() + wide + Repeat("x", 60) + wide + "\n";
  ScratchDir dir;
  // WriteHtml also puts VIEW.TXT in place for the --show run at the end, so it has to come first.
  Page page = CheckPage(WriteHtml(dir, listing).output);
  // An HTML parser discards one newline right after <pre>, but CheckPage keeps it, hence the extra
  // one in the comparison. The page must spend that newline, as this listing begins with an empty
  // line that would otherwise vanish.
  EXPECT_EQ(page.fault, "");
  // The parser drops the newline that opens <pre>.
  EXPECT_TRUE(SameBytes("\n" + expected, page.preText));
  EXPECT_TRUE(SameBytes(
      expected, RunQxlst(dir.path(), {"--show", "VIEW.TXT"}).output));
}

// The page has a viewport and is titled with the listing's own name,
// never its folders: on Windows a backslash or a drive separates them too.
TEST(ListingView, HtmlTitleIsTheListingsNameAndHasAViewport) {
  ScratchDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "www"));
  ASSERT_TRUE(MakeDirectory(dir / "www/sub"));
  // The '&' in the name shows that the title is escaped like the text.
  WriteFile(dir / "www/sub/abs&1.txt", Crlf({"x"}));
  std::vector<std::string> paths = {"www/sub/abs&1.txt"};
  // Elsewhere a backslash is an ordinary character in a file name, so these spellings would name a
  // file that does not exist.
  if (TestingWindowsBuild()) {
    std::string windows = dir / "www/sub/abs&1.txt";
    for (char& c : windows) {
      if (c == '/') c = '\\';
    }
    paths.push_back("www\\sub\\abs&1.txt");
    paths.push_back("Z:" + windows);  // Wine's drive of the root
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    RunResult result = RunQxlst(dir.path(), {"--html", path});
    ASSERT_EQ(result.status, 0) << result.output;
    // Compares everything from the first byte to the opening of the style, so a change to the
    // page's head has to be made here as well.
    EXPECT_TRUE(result.output.starts_with(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, "
        "initial-scale=1\">\n<title>abs&amp;1.txt</title>\n"
        "<style>\n"))
        << result.output.substr(0, 300);
  }
}

// A listing without codes is shown in attribute 07 throughout. That is the page's own colour, so
// no span may appear and the style has to supply the grey on black.
TEST(ListingView, HtmlOfAPlainListingIsLightGrey) {
  ScratchDir dir;
  RunResult result = WriteHtml(dir, Crlf({"\xC9\xCD\xBB", "A.ZIP  1k x"}));
  EXPECT_EQ(result.status, 0);
  Page page = CheckPage(result.output);
  EXPECT_EQ(page.fault, "");
  EXPECT_TRUE(page.classes.empty());
  EXPECT_TRUE(SameBytes(Cat({kU2554, kU2550, kU2557, "\nA.ZIP  1k x\n"}),
                        PreSource(result.output)));
  EXPECT_NE(page.style.find("color: #aaaaaa;"), std::string::npos);
  EXPECT_NE(page.style.find("background: #000000;"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Failures and help.

TEST(ListingView, UnreadableFileIsOneLineAndStatusOne) {
  ScratchDir dir;
  // Made for the directory case, but present in each case, which is why AREA is what the listing
  // of dir must show afterwards.
  ASSERT_EQ(mkdir((dir / "AREA").c_str(), 0700), 0);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {"show missing", {"--show", "NONE.TXT"},
       std::string("qxlst: cannot read NONE.TXT: ") + std::strerror(ENOENT) + "\n"},
      {"html missing", {"--html", "NONE.TXT"},
       std::string("qxlst: cannot read NONE.TXT: ") + std::strerror(ENOENT) + "\n"},
      {"directory", {"--show", "AREA"},
       std::string("qxlst: cannot read AREA: ") + std::strerror(EISDIR) + "\n"},
      {"no file named", {"--html"}, "Usage: qxlst --show FILE | --html FILE\n"},
      // Opens, then fails to read: the same road, nothing on standard output.
      {"show unreadable", {"--show", "/proc/self/mem"},
       std::string("qxlst: cannot read /proc/self/mem: ") + std::strerror(EIO) + "\n"},
      {"html unreadable", {"--html", "/proc/self/mem"},
       std::string("qxlst: cannot read /proc/self/mem: ") + std::strerror(EIO) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name is tested first so that the skip is only considered for the two cases that need
    // Linux's /proc.
    if (c.args.back() == "/proc/self/mem" &&
        SkipCaseOnWindows(c.name, "/proc/self/mem, a file that fails when "
                                  "read, is Linux's")) {
      continue;
    }
    RunResult result = RunQxlst(dir.path(), c.args);
    EXPECT_EQ(result.status, 1);
    // An exact comparison: a partial page or a second message before or after the expected line
    // would fail it.
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"AREA"});
  }
}

TEST(ListingView, FullOutputIsReported) {
  ScratchDir dir;
  WriteFile(dir / "VIEW.TXT", ColourListing());
  // Writes to /dev/full fail with ENOSPC. The message still reaches result.output because only
  // standard output is redirected, so it must be sent to standard error. A short listing may sit
  // in a buffer until the end, so the program has to notice a failed flush before it picks its
  // exit status.
  RunResult result = RunShell(
      dir.path(), ProgramCommand() + " --show VIEW.TXT >/dev/full");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, std::string("qxlst: cannot write standard output: ") +
                               std::strerror(ENOSPC) + "\n");
}

TEST(ListingView, HelpListsBothCommands) {
  ScratchDir dir;
  RunResult result = RunQxlst(dir.path(), {"--help"});
  EXPECT_EQ(result.status, 0);
  // The same wording as in the usage line for a missing file name. The blank that ends the two
  // searches below requires each command to stand in a column of its own, set off from what
  // follows.
  EXPECT_NE(result.output.find("qxlst --show FILE | --html FILE"), std::string::npos);
  EXPECT_NE(result.output.find("  --show FILE "), std::string::npos);
  EXPECT_NE(result.output.find("  --html FILE "), std::string::npos);
}

}  // namespace
