/*
 * Pins how a line of comma text splits into fields, that joined fields split back into themselves,
 * and how text is cut into lines.
 */
#include "convert/src/comma_text.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<std::string>;

TEST(CommaText, Splits) {
  struct Case { std::string line; Fields fields; };
  // An unquoted space separates like a comma; a leading comma yields an empty field, a trailing
  // one doesn't.
  const Case cases[] = {
      {"A B,C", {"A", "B", "C"}},
      {"A,", {"A"}},
      {"AB,X", {"AB", "X"}},
      {"  \"a, \"\"b\"\"\" , c", {"a, \"b\"", "c"}},
      {",A", {"", "A"}},
      {"\"\"", {""}},
      {"", {}},
      // A Big5 trail byte that is a letter does not end the field.
      {"\xB3\x5C,\xA4\x40", {"\xB3\x5C", "\xA4\x40"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tranzel::split_comma_text(c.line), c.fields) << c.line;
}

TEST(CommaText, JoinQuotesWhatWouldNotReadBack) {
  const Fields samples[] = {{"a b", "c"}, {"x,y", "\"q\""}, {"\xA4\x40", ""}, {""}, {"tab\there", "z"}};
  for (const Fields& f : samples) {
    std::string joined = tranzel::join_comma_text(f);
    Fields back = tranzel::split_comma_text(joined);
    // A last empty field reads back as nothing: "A," is one field.
    Fields expect = f;
    // The size test spares {""}, which joins as a quoted pair and reads back whole.
    if (expect.size() == 2 && expect[1].empty()) expect.pop_back();
    EXPECT_EQ(back, expect) << joined;
  }
  // Exact output, since the round trip would also pass if every field were quoted.
  EXPECT_EQ(tranzel::join_comma_text({""}), "\"\"");
  EXPECT_EQ(tranzel::join_comma_text({"a b", "c"}), "\"a b\",c");
}

TEST(CommaText, SplitsLinesOfAnyEnding) {
  EXPECT_EQ(tranzel::split_lines("a\r\nb\nc\rd"), (Fields{"a", "b", "c", "d"}));
  // CR LF is one ending; the last adds no empty line.
  EXPECT_EQ(tranzel::split_lines("a\r\n\r\nb\r\n"), (Fields{"a", "", "b"}));
  EXPECT_TRUE(tranzel::split_lines("").empty());
}

}  // namespace
