// The web site's files of a whole run, in-process, on an arbitrary upload
// list: a JSON document, an Atom feed, and a page beside the colour
// listing it is made from. The input: a byte of layout (bit 0 "/ALL" on
// every job, bit 1 a HIDE= line for "Sysop*"), then the upload list.
//
// Every run must end well; both data files must be UTF-8 with no control
// byte but the line end (XML cannot carry one, and JSON only escaped),
// whole documents, with as many entries as files; the JSON document must
// parse by RFC 8259 and the feed be well-formed XML 1.0, both read here
// strictly; the page must be there exactly when its listing is.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_run.h"
#include "fuzz_support.h"
#include "support/console.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// One character of well-formed UTF-8 at text[at], taken: the shortest
// form only, no surrogate, nothing past U+10FFFF.
bool DecodeUtf8(std::string_view text, std::size_t& at, char32_t& c) {
  const unsigned char b = static_cast<unsigned char>(text[at]);
  const std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return false;
  c = length == 1 ? b : b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return false;
    c = c << 6 | (next & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  at += length;
  return true;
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

// ---- RFC 8259, strictly ----------------------------------------------------

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}
  // The whole text is one value with blanks around it.
  bool Document() {
    Blanks();
    if (!Value()) return false;
    Blanks();
    return at_ == text_.size();
  }

 private:
  bool Value() {
    if (++depth_ > 64) return false;
    bool ok = false;
    switch (Peek()) {
      case '{': ok = Members(); break;
      case '[': ok = Elements(); break;
      case '"': ok = String(); break;
      case 't': ok = Word("true"); break;
      case 'f': ok = Word("false"); break;
      case 'n': ok = Word("null"); break;
      default: ok = Number(); break;
    }
    --depth_;
    return ok;
  }
  bool Members() {
    ++at_;
    Blanks();
    if (Take('}')) return true;
    do {
      Blanks();
      if (!String()) return false;
      Blanks();
      if (!Take(':')) return false;
      Blanks();
      if (!Value()) return false;
      Blanks();
    } while (Take(','));
    return Take('}');
  }
  bool Elements() {
    ++at_;
    Blanks();
    if (Take(']')) return true;
    do {
      Blanks();
      if (!Value()) return false;
      Blanks();
    } while (Take(','));
    return Take(']');
  }
  bool String() {
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!Escape()) return false;
      } else if (!Utf8Character()) {
        return false;
      }
    }
    return false;
  }
  bool Escape() {
    ++at_;
    if (at_ >= text_.size()) return false;
    const char c = text_[at_++];
    if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos) return true;
    if (c != 'u') return false;
    unsigned unit;
    if (!Hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low half alone
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    unsigned low;
    return Take('\\') && Take('u') && Hex4(low) && low >= 0xDC00 && low <= 0xDFFF;
  }
  bool Hex4(unsigned& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i, ++at_) {
      if (at_ >= text_.size()) return false;
      const char c = text_[at_];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return true;
  }
  // One character of well-formed UTF-8: no overlong form, no surrogate,
  // nothing past U+10FFFF.
  bool Utf8Character() {
    char32_t c;
    if (!DecodeUtf8(text_, at_, c)) return false;
    return true;
  }
  bool Number() {
    const std::size_t start = at_;
    Take('-');
    if (Take('0')) {
    } else if (Digits() == 0) {
      return false;
    }
    if (Take('.') && Digits() == 0) return false;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (Digits() == 0) return false;
    }
    return at_ > start;
  }
  std::size_t Digits() {
    std::size_t n = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_, ++n;
    return n;
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  void Blanks() {
    while (at_ < text_.size() && std::string_view(" \t\n\r").find(text_[at_]) !=
                                     std::string_view::npos) {
      ++at_;
    }
  }
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool Take(char c) {
    if (Peek() != c || at_ >= text_.size()) return false;
    ++at_;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

// ---- XML 1.0, well-formed ----------------------------------------------------

// XML 1.0's Char: tab, LF, CR, and the rest from U+0020 but the surrogates,
// U+FFFE and U+FFFF.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : text_(text) {}
  // An XML declaration, one element, and blanks only around it.
  bool Document() {
    if (!text_.starts_with("<?xml ")) return false;
    std::size_t end = text_.find("?>");
    if (end == std::string_view::npos) return false;
    at_ = end + 2;
    Blanks();
    if (!Element()) return false;
    Blanks();
    return at_ == text_.size();
  }

 private:
  bool Element() {
    if (++depth_ > 64 || !Take('<')) return false;
    std::string_view name = Name();
    if (name.empty()) return false;
    std::set<std::string_view> attributes;
    for (;;) {
      const bool blank = Blanks();
      if (Take('/')) {
        --depth_;
        return Take('>');
      }
      if (Take('>')) break;
      std::string_view attribute = Name();
      if (!blank || attribute.empty() || !attributes.insert(attribute).second) {
        return false;
      }
      Blanks();
      if (!Take('=')) return false;
      Blanks();
      if (!AttributeValue()) return false;
    }
    for (;;) {
      if (!Text()) return false;
      if (text_.substr(at_, 2) == "</") break;
      if (!Element()) return false;
    }
    at_ += 2;
    if (Name() != name) return false;
    Blanks();
    --depth_;
    return Take('>');
  }
  // Character data up to the next tag: "<" only as a tag, "&" only as a
  // reference, no "]]>".
  bool Text() {
    while (at_ < text_.size() && text_[at_] != '<') {
      if (text_.substr(at_, 3) == "]]>") return false;
      if (!Character()) return false;
    }
    return at_ < text_.size();
  }
  bool AttributeValue() {
    const char quote = Peek();
    if (quote != '"' && quote != '\'') return false;
    ++at_;
    while (at_ < text_.size() && text_[at_] != quote) {
      if (text_[at_] == '<' || !Character()) return false;
    }
    return Take(quote);
  }
  bool Character() {
    if (text_[at_] == '&') return Reference();
    char32_t c;
    return DecodeUtf8(text_, at_, c) && IsXmlChar(c);
  }
  bool Reference() {
    const std::size_t end = text_.find(';', at_);
    if (end == std::string_view::npos) return false;
    const std::string_view name = text_.substr(at_ + 1, end - at_ - 1);
    at_ = end + 1;
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" ||
        name == "apos") {
      return true;
    }
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    char32_t c = 0;
    for (char d : digits) {
      const int v = d >= '0' && d <= '9'            ? d - '0'
                    : hex && d >= 'a' && d <= 'f'   ? d - 'a' + 10
                    : hex && d >= 'A' && d <= 'F'   ? d - 'A' + 10
                                                    : -1;
      if (v < 0) return false;
      c = c * (hex ? 16 : 10) + static_cast<char32_t>(v);
    }
    return IsXmlChar(c);
  }
  // The feed's names are ASCII: a letter, "_" or ":" first.
  std::string_view Name() {
    const std::size_t start = at_;
    auto nameChar = [](char c, bool first) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
             c == ':' || (!first && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
    };
    while (at_ < text_.size() && nameChar(text_[at_], at_ == start)) ++at_;
    return text_.substr(start, at_ - start);
  }
  bool Blanks() {
    const std::size_t start = at_;
    while (at_ < text_.size() && std::string_view(" \t\n\r").find(text_[at_]) !=
                                     std::string_view::npos) {
      ++at_;
    }
    return at_ > start;
  }
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool Take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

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
  Check(JsonReader(document).Document());
  Check(XmlReader(atom).Document());
  Check(document.starts_with("{\n") && document.ends_with("\n}\n"));
  Check(atom.starts_with("<?xml ") && atom.ends_with("</feed>\n"));
  Check(std::min<std::size_t>(Count(document, "\"credited\": "), 10000) ==
        Count(atom, "<entry>"));
  // Markup only where the feed puts it: every "<" of a field is escaped.
  Check(Count(atom, "<entry>") == Count(atom, "</entry>"));
  // The feed's own 17 tags (its link to the board's page among them), 14
  // per entry (no DOWNLOAD=, so no enclosure) and 4 more for an author.
  Check(Count(atom, "<") ==
        17 + 14 * Count(atom, "<entry>") + 4 * Count(atom, "    <author>"));
  // The page is there every night, and says so when the listing is not;
  // each file it lists has its anchor, and it links the two feeds beside it.
  const bool listed = access(listing.c_str(), F_OK) == 0;
  const std::string html = fuzz::ReadBytes(page);
  Check(CleanUtf8(html));
  Check(listed != html.ends_with("\nNo new files tonight.\n</pre>\n</body>\n"
                                 "</html>\n"));
  Check(Count(html, "<span id=\"file-") ==
        Count(document, "\"credited\": "));
  Check(Count(html, "<link rel=\"alternate\"") == 2);
  // The feed leads to the page beside it, and each entry, a file of
  // tonight's on that page, to the line that the page gives its anchor.
  constexpr std::string_view kPageLink =
      "<link rel=\"alternate\" href=\"https://bbs.example.org/files/N.HTM";
  Check(Count(atom, kPageLink) == 1 + Count(atom, "<entry>"));
  Check(Count(atom, std::string(kPageLink) + "\"/>") == 1);
  for (std::size_t at = atom.find(std::string(kPageLink) + "#");
       at != std::string::npos; at = atom.find(std::string(kPageLink) + "#", at + 1)) {
    const std::size_t id = at + kPageLink.size() + 1;
    const std::size_t end = atom.find('"', id);
    Check(end != std::string::npos);
    Check(html.find("id=\"" + atom.substr(id, end - id) + "\"") != std::string::npos);
  }
  Check(Count(atom, std::string(kPageLink) + "#") == Count(atom, "<entry>"));
  return 0;
}
