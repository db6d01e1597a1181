// The web site's files of a whole run, in-process, on an arbitrary upload
// list: a JSON document, an Atom feed, and a page beside the colour
// listing it is made from. The input: a byte of layout (bit 0 "/ALL" on
// every job, bit 1 a HIDE= line for "Sysop*"), then the upload list.
//
// Every run must end well; both data files must be UTF-8 with no control
// byte but the line end (XML cannot carry one, and JSON only escaped),
// whole documents, with as many entries as files; the page must be there
// exactly when its listing is.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_run.h"
#include "fuzz_support.h"
#include "support/console.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Well-formed UTF-8 without a control byte but LF.
bool CleanUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\n') || b == 0x7F) return false;
      ++i;
      continue;
    }
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || b > 0xF4 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceStandardOutput();
  InitConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  const std::string all = data[0] & 1 ? " /ALL" : "";
  std::string_view list(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string config =
      "SYSOP=LARS TVEDT\r\nBBS=Nordlys & <Friends>\r\nINPUT=UPLOADS.LST\r\n"
      "URL=https://bbs.example.org/files/\r\n";
  if (data[0] & 2) config += "HIDE=Sysop*\r\n";
  config += "FILE=N.JSN /JSON" + all + "\r\nFILE=N.XML /ATOM /ENTRIES=10000" +
            all + "\r\nFILE=N.HTM /COLOUR /ACK /HTML" + all +
            "\r\nFILE=N.TXT /COLOUR /ACK" + all + "\r\n";

  static const std::string configPath = fuzz::ScratchPath("QXLST.CFG");
  static const std::string listPath = fuzz::ScratchPath("UPLOADS.LST");
  static const std::string json = fuzz::ScratchPath("N.JSN");
  static const std::string feed = fuzz::ScratchPath("N.XML");
  static const std::string page = fuzz::ScratchPath("N.HTM");
  static const std::string listing = fuzz::ScratchPath("N.TXT");
  // Each input a first night: the feed then holds just its files.
  static const std::string state = fuzz::ScratchPath(".qxlst.state");
  fuzz::WriteBytes(configPath, config);
  fuzz::WriteBytes(listPath, list);
  for (const std::string* out : {&json, &feed, &page, &listing, &state}) {
    unlink(out->c_str());
  }

  const int status = fuzz::RunQxlstInScratch();
  Check(status == 0);

  const std::string document = fuzz::ReadBytes(json);
  const std::string atom = fuzz::ReadBytes(feed);
  Check(CleanUtf8(document) && CleanUtf8(atom));
  Check(document.starts_with("{\n") && document.ends_with("\n}\n"));
  Check(atom.starts_with("<?xml ") && atom.ends_with("</feed>\n"));
  Check(std::min<std::size_t>(Count(document, "\"credited\": "), 10000) ==
        Count(atom, "<entry>"));
  // Markup only where the feed puts it: every "<" of a field is escaped.
  Check(Count(atom, "<entry>") == Count(atom, "</entry>"));
  // The feed's own 16 tags, 14 per entry and 4 more for an author.
  Check(Count(atom, "<") ==
        16 + 14 * Count(atom, "<entry>") + 4 * Count(atom, "    <author>"));
  const bool listed = access(listing.c_str(), F_OK) == 0;
  Check(listed == (access(page.c_str(), F_OK) == 0));
  return 0;
}
