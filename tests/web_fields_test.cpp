// The fields that only the web site's formats read: the upload date in the
// list's date columns, and the web addresses that URL= and DOWNLOAD= give.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "listing/upload_date.h"
#include "view/web_address.h"

namespace {

struct DateCase {
  const char* columns;  // the list's columns 26-40
  const char* date;     // "YYYY-MM-DD", or nullptr for none
};

TEST(UploadDate, ReadsTheFirstDateOfEitherForm) {
  const DateCase cases[] = {
      {" 2026-12-15    ", "2026-12-15"},
      {"2026-12-15     ", "2026-12-15"},
      {"     2026-12-15", "2026-12-15"},
      {" 12-15-26      ", "2026-12-15"},
      {" 01-02-79      ", "2079-01-02"},  // 00-79: this century
      {" 01-02-80      ", "1980-01-02"},  // 80-99: the last
      {" 12-31-99      ", "1999-12-31"},
      {" 02-29-00      ", "2000-02-29"},
      {" 2024-02-29    ", "2024-02-29"},
      // The first date decides, even when a later one would do.
      {" 2026-13-01 2026-12-01", nullptr},
      {"12-15-26 2026-12-01", "2026-12-15"},
      // Days the calendar has not.
      {" 2026-02-29    ", nullptr},
      {" 1900-02-29    ", nullptr},
      {" 2026-04-31    ", nullptr},
      {" 2026-00-10    ", nullptr},
      {" 2026-10-00    ", nullptr},
      {" 13-01-26      ", nullptr},
      // Digits run on: not a date of either form.
      {" 12026-12-15   ", nullptr},
      {" 2026-12-150   ", nullptr},
      {" 112-15-26     ", nullptr},
      // Other forms and nothing at all.
      {" 15.12.2026    ", nullptr},
      {" 2026/12/15    ", nullptr},
      {" 26-12-1       ", nullptr},
      {"               ", nullptr},
      {"", nullptr},
      // Year 0000 is no year that RFC 3339 or a feed can carry.
      {" 0000-01-01    ", nullptr},
      {" 0000-02-29    ", nullptr},
      {" 0001-01-01    ", "0001-01-01"},
  };
  for (const DateCase& c : cases) {
    std::optional<UploadDate> date = ReadUploadDate(c.columns);
    if (c.date == nullptr) {
      EXPECT_FALSE(date.has_value()) << "\"" << c.columns << "\"";
    } else {
      ASSERT_TRUE(date.has_value()) << "\"" << c.columns << "\"";
      EXPECT_EQ(IsoDate(*date), c.date) << "\"" << c.columns << "\"";
    }
  }
}

struct OrderCase {
  const char* columns;
  const char* monthFirst;  // "YYYY-MM-DD" as MDY reads it, or nullptr
  const char* dayFirst;    // as DMY reads it
};

// DATES= turns the short form's first two numbers; the long form is the
// same in either order.
TEST(UploadDate, ReadsTheShortFormInTheOrderAsked) {
  const OrderCase cases[] = {
      {" 24-12-26      ", nullptr, "2026-12-24"},
      {" 12-24-26      ", "2026-12-24", nullptr},
      {" 05-12-26      ", "2026-05-12", "2026-12-05"},
      {" 30-02-26      ", nullptr, nullptr},
      {" 02-30-26      ", nullptr, nullptr},
      {" 29-02-24      ", nullptr, "2024-02-29"},
      {" 2026-12-05    ", "2026-12-05", "2026-12-05"},
      {" 13-13-26      ", nullptr, nullptr},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.columns);
    const std::pair<DateOrder, const char*> orders[] = {
        {DateOrder::kMonthFirst, c.monthFirst},
        {DateOrder::kDayFirst, c.dayFirst}};
    for (const auto& [order, expected] : orders) {
      std::optional<UploadDate> date = ReadUploadDate(c.columns, order);
      EXPECT_EQ(date ? IsoDate(*date) : "none",
                expected ? expected : "none");
    }
  }
}

TEST(UploadDate, DateOrderIsMdyOrDmyInEitherCase) {
  EXPECT_EQ(DateOrderOf("MDY"), DateOrder::kMonthFirst);
  EXPECT_EQ(DateOrderOf("dmy"), DateOrder::kDayFirst);
  EXPECT_EQ(DateOrderOf("Dmy"), DateOrder::kDayFirst);
  for (const char* other : {"", "YMD", "DMY ", " MDY", "DM", "MDYY", "D-M-Y"}) {
    EXPECT_FALSE(DateOrderOf(other).has_value()) << '"' << other << '"';
  }
}

TEST(UploadDate, IsoDatePadsEveryPart) {
  EXPECT_EQ(IsoDate({987, 1, 2}), "0987-01-02");
  EXPECT_EQ(IsoDate({2026, 12, 31}), "2026-12-31");
}

struct AddressCase {
  const char* value;
  const char* folder;  // nullptr when the value is refused
  const char* host;
};

TEST(WebAddress, TakesHttpAddressesWithADnsHost) {
  const AddressCase cases[] = {
      {"https://bbs.example.org/files/", "https://bbs.example.org/files/",
       "bbs.example.org"},
      // The folder's files are named after it: the "/" is added.
      {"https://bbs.example.org/files", "https://bbs.example.org/files/",
       "bbs.example.org"},
      {"http://bbs.example.org", "http://bbs.example.org/",
       "bbs.example.org"},
      // The tag's host is lower-case and has no port.
      {"HTTPS://BBS.Example.ORG:8443/New/", "HTTPS://BBS.Example.ORG:8443/New/",
       "bbs.example.org"},
      {"https://bbs.example.org:65535/", "https://bbs.example.org:65535/",
       "bbs.example.org"},
      {"https://localhost/", "https://localhost/", "localhost"},
      {"https://my-bbs.example/%7Esysop/", "https://my-bbs.example/%7Esysop/",
       "my-bbs.example"},
      {"https://xn--lesund-hua.example/", "https://xn--lesund-hua.example/",
       "xn--lesund-hua.example"},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.value);
    WebAddressCheck check = CheckWebAddress(c.value, IpHost::kRefused);
    ASSERT_TRUE(check.address.has_value());
    EXPECT_EQ(check.fault, AddressFault::kNone);
    EXPECT_EQ(check.address->folder, c.folder);
    EXPECT_EQ(check.address->host, c.host);
  }
}

struct FaultCase {
  const char* value;
  AddressFault fault;
  const char* why;  // a part of what the sysop is told
};

// The first rule each address breaks, and what the sysop is told of it.
TEST(WebAddress, RefusesWithTheRuleItBroke) {
  using F = AddressFault;
  const FaultCase cases[] = {
      {"ftp://bbs.example.org/files/", F::kScheme, "http:// or https://"},
      {"bbs.example.org/files/", F::kScheme, "http:// or https://"},
      {" https://bbs.example.org/", F::kScheme, "http:// or https://"},
      {"", F::kScheme, "http:// or https://"},
      {"https://sysop@bbs.example.org/", F::kUserPart, "user part"},
      {"https://a:b@bbs.example.org/", F::kUserPart, "user part"},
      {"https:///files/", F::kNoHost, "no host"},
      {"https://:8080/", F::kNoHost, "no host"},
      {"https://192.168.1.10/files/", F::kIpHost, "IP address"},
      {"https://bbs.example.123/", F::kIpHost, "IP address"},
      {"https://[::1]/files/", F::kIpHost, "IP address"},
      {"https://\xC3\xA5lesund.example/", F::kNonAsciiHost, "ASCII"},
      {"https://bbs_1.example.org/", F::kHostCharacter, "letters, digits"},
      {"https://bbs..example.org/", F::kEmptyLabel, "empty label"},
      {"https://.bbs.example.org/", F::kEmptyLabel, "empty label"},
      {"https://bbs.example.org../", F::kEmptyLabel, "empty label"},
      {"https://bbs.example.org./x/", F::kTrailingDot, "ends with a dot"},
      {"https://bbs.example.org.:8443/", F::kTrailingDot, "ends with a dot"},
      {"https://-bbs.example.org/", F::kHyphenAtEdge, "\"-\""},
      {"https://bbs-.example.org/", F::kHyphenAtEdge, "\"-\""},
      {"https://bbs.example.org:/", F::kPortForm, "not a number"},
      {"https://bbs.example.org:http/", F::kPortForm, "not a number"},
      {"https://bbs.example.org:99999/", F::kPortRange, "1 to 65535"},
      {"https://bbs.example.org:65536/", F::kPortRange, "1 to 65535"},
      {"https://bbs.example.org:0/", F::kPortRange, "1 to 65535"},
      {"https://bbs.example.org:100000/", F::kPortRange, "1 to 65535"},
      {"https://bbs.example.org/files/?page=1", F::kQuery, "query"},
      {"https://bbs.example.org?files", F::kQuery, "query"},
      {"https://bbs.example.org/files/#new", F::kFragment, "fragment"},
      {"https://bbs.example.org/[new]/", F::kPathBracket, "\"[\" or \"]\""},
      {"https://bbs.example.org/a]/", F::kPathBracket, "\"[\" or \"]\""},
      {"https://bbs.example.org/f\x81r/", F::kNonAsciiPath, "%XX"},
      {"https://bbs.example.org/new files/", F::kPathCharacter, "a blank"},
      {"https://bbs.example.org/\"x\"/", F::kPathCharacter, "a blank"},
      {"https://bbs.example.org/a\x7F/", F::kPathCharacter, "a blank"},
      {"https://bbs.example.org/100%/", F::kPercent, "\"%\""},
      {"https://bbs.example.org/%4g/", F::kPercent, "\"%\""},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.value);
    WebAddressCheck check = CheckWebAddress(c.value, IpHost::kRefused);
    EXPECT_FALSE(check.address.has_value());
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_NE(WhyRefused(check.fault).find(c.why), std::string_view::npos)
        << WhyRefused(check.fault);
    EXPECT_FALSE(ParseWebAddress(c.value).has_value());
  }
}

// A key that may name an IP host (a link to a file) takes one of either
// kind and keeps it as its host; what is no address stays refused.
TEST(WebAddress, AnIpHostCountsWhereItIsAllowed) {
  const FaultCase cases[] = {
      {"https://192.168.1.10/files/", AddressFault::kNone, "192.168.1.10"},
      {"http://10.0.0.1:8080/", AddressFault::kNone, "10.0.0.1"},
      {"https://[2001:db8::1]/files/", AddressFault::kNone, "[2001:db8::1]"},
      {"https://[::1]:8443/", AddressFault::kNone, "[::1]"},
      {"https://bbs.example.org/", AddressFault::kNone, "bbs.example.org"},
      {"https://256.1.1.1/", AddressFault::kHostCharacter, ""},
      {"https://1.2.3/", AddressFault::kHostCharacter, ""},
      {"https://[::1/", AddressFault::kHostCharacter, ""},
      {"https://[::1]x/", AddressFault::kHostCharacter, ""},
      {"https://[::1]:99999/", AddressFault::kPortRange, ""},
      {"https://[::g]/", AddressFault::kHostCharacter, ""},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.value);
    WebAddressCheck check = CheckWebAddress(c.value, IpHost::kAllowed);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.address.has_value(), c.fault == AddressFault::kNone);
    if (check.address) {
      EXPECT_EQ(check.address->host, c.why);
    }
  }
}

struct PatternCase {
  const char* value;
  bool usable;
};

TEST(DownloadAddress, TakesAnAddressWithTheFileInItsPath) {
  const PatternCase cases[] = {
      {"https://bbs.example.org/files/{area}/{file}", true},
      {"https://bbs.example.org/files/{file}", true},
      {"http://bbs.example.org:8080/get/{file}?", false},
      // Unlike the feed's ids, a file's address may name an IP host.
      {"http://127.0.0.1:8080/files/{area}/{file}", true},
      {"http://192.168.1.10/{file}", true},
      {"http://256.1.1.1/{file}", false},
      {"http://1.2.3/{file}", false},
      {"http://1.2.3.4.5/{file}", false},
      {"https://bbs.example.org/{area}/{file}.zip", true},
      {"https://bbs.example.org/%7Esysop/{file}", true},
      // An escape that a name would finish.
      {"https://bbs.example.org/%2{file}", false},
      {"https://bbs.example.org/%{area}/{file}", false},
      // Without the file every entry would lead to the same place.
      {"https://bbs.example.org/files/{area}/", false},
      {"https://bbs.example.org/files/", false},
      // The host is the board's, never a file's.
      {"https://{area}.example.org/{file}", false},
      {"https://bbs.example.org{file}", false},
      {"https://sysop@bbs.example.org/{file}", false},
      // A field it does not know, or half of one.
      {"https://bbs.example.org/{name}/{file}", false},
      {"https://bbs.example.org/{File}", false},
      {"https://bbs.example.org/{file", false},
      {"https://bbs.example.org/files/{file}#top", false},
      {"https://bbs.example.org/new files/{file}", false},
      {"ftp://bbs.example.org/{file}", false},
      {"{file}", false},
      {"", false},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.value);
    std::optional<DownloadAddress> download = ParseDownloadAddress(c.value);
    EXPECT_EQ(download.has_value(), c.usable);
    if (download) {
      EXPECT_EQ(download->pattern, c.value);
    }
  }
}

struct FileAddressCase {
  const char* area;  // CP437
  const char* file;  // CP437
  const char* address;
};

TEST(DownloadAddress, EncodesTheNamesFromTheirUtf8) {
  const DownloadAddress download{"http://127.0.0.1/f/{area}/{file}/x/{file}"};
  const FileAddressCase cases[] = {
      {"Games", "DOOM.ZIP", "http://127.0.0.1/f/Games/DOOM.ZIP/x/DOOM.ZIP"},
      // CP437's u-umlaut and 0x8F (A-ring) as UTF-8, then percent-encoded.
      {"M\x81sic", "\x8FR.ZIP",
       "http://127.0.0.1/f/M%C3%BCsic/%C3%85R.ZIP/x/%C3%85R.ZIP"},
      // What would end or split a path, a query or an escape.
      {"New files", "A/B%C?D#E.ZIP",
       "http://127.0.0.1/f/New%20files/A%2FB%25C%3FD%23E.ZIP/x/"
       "A%2FB%25C%3FD%23E.ZIP"},
      {"&<\"'>", "~_-.", "http://127.0.0.1/f/%26%3C%22%27%3E/~_-./x/~_-."},
  };
  for (const FileAddressCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::string address;
    AppendFileAddress(address, download, c.area, c.file);
    EXPECT_EQ(address, c.address);
  }
}

TEST(DownloadAddress, NamesInTheFolderAreTheirBytesOnDisk) {
  const WebAddress site{"https://bbs.example.org/files/", "bbs.example.org"};
  EXPECT_EQ(AddressInFolder(site, "web/new.xml"),
            "https://bbs.example.org/files/new.xml");
  // A name's bytes as they stand, not read as CP437: the server finds the
  // file by them.
  EXPECT_EQ(AddressInFolder(site, "\x8FR.xml"),
            "https://bbs.example.org/files/%8FR.xml");
  EXPECT_EQ(AddressInFolder(site, "n\xC3\xA5 all.xml"),
            "https://bbs.example.org/files/n%C3%A5%20all.xml");
}

}  // namespace
