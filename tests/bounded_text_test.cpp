#include "support/bounded_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(BoundedText, StoringCutsToCapacity) {
  BoundedText<4> size("1000k");
  EXPECT_EQ(size.View(), "1000");
  BoundedText<23> name(std::string("A\0B", 3));
  EXPECT_EQ(name.Length(), 3u);  // NUL is an ordinary character
  EXPECT_EQ(name.View(), std::string_view("A\0B", 3));
}

// An empty view without storage (what Part gives beyond the end) is stored
// and joined as nothing; the sanitizer build checks that no null pointer
// reaches memcpy.
TEST(BoundedText, EmptyViewWithoutStorage) {
  BoundedText<12> field(std::string_view{});
  EXPECT_TRUE(field.Empty());
  field.Append(std::string_view{});
  EXPECT_TRUE(field.Empty());
  field.Append("AB");
  field.Append(Part("AB", 5, 3));
  EXPECT_EQ(field.View(), "AB");
}

TEST(BoundedText, JoiningStopsAt255) {
  Text line(std::string(250, 'x'));
  line.Append("0123456789");
  EXPECT_EQ(line.Length(), 255u);
  EXPECT_EQ(line.View().substr(250), "01234");
}

TEST(BoundedText, PartAndPosition) {
  struct Case {
    int start, count;
    std::string_view expected;
  } cases[] = {
      {1, 3, "ABC"}, {4, 10, "DEF"}, {7, 1, ""}, {0, 2, "AB"},
      {-5, 1, "A"},  {2, 0, ""},     {2, -1, ""}, {6, 1, "F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.count));
    EXPECT_EQ(Part("ABCDEF", c.start, c.count), c.expected);
  }
  EXPECT_EQ(Position("/ACK", "FILE=X /ACK"), 8u);
  EXPECT_EQ(Position("/ACK", "FILE=X /ack"), 0u);
}

TEST(BoundedText, EqualityComparesLengthAndBytes) {
  EXPECT_TRUE(BoundedText<23>("JOHN") == BoundedText<23>("JOHN"));
  EXPECT_FALSE(BoundedText<23>("JOHN ") == BoundedText<23>("JOHN"));
  EXPECT_FALSE(BoundedText<23>("JOHN") == BoundedText<23>("John"));
}
