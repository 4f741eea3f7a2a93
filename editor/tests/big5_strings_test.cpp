// The scanner, the formatter and the Big5-aware text routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/command/big5_strings.h"

namespace {

// Checks the text helpers on small inputs with known results: splitting by a format, formatting
// into a buffer, and searching, case conversion and number reading in text that mixes ASCII with
// two-byte Big5 characters. Later tests cover the disk space query, the on/off argument and the
// doubling of backslashes. The last two depend on shared engine state, an argument frame or
// interpreter_flags, which each test sets up and puts back itself.
TEST(ScanText, FieldsBySeparator) {
  struct Case {
    const char* text;
    const char* format;
    const char* a;
    const char* b;
    const char* c;
  };
  // %s drops the blanks before a field but keeps those after it, so " b " gives "b "; %S keeps
  // both. The last field also takes any further separators, as in "three,four,five".
  const Case cases[] = {
      {"a, b ,c", "%s,%s,%s", "a", "b ", "c"},
      {"a, b ,c", "%S,%S,%S", "a", " b ", "c"},
      {"one,two,three,four,five", "%s,%s,%s", "one", "two", "three,four,five"},
      {"a  b c", "%s %s %s", "a", "b", "c"},  // a run of blanks separates once
      {"x\xA5\x5Cy\\z", "%s\\%s", "x\xA5\x5Cy", "z", "-"},  // a trail byte is no separator
      {"only", "%s,%s,%s", "only", "-", "-"},             // unreached fields stay
      {"a,b\rc", "%s,%s,%s", "a", "b", "-"},              // CR ends the scan
  };
  for (const auto& c : cases) {
    // The "-" shows which fields were never written, as opposed to written empty.
    char a[256] = "-", b[256] = "-", d[256] = "-";
    scan_text(c.text, c.format, {{a, sizeof a}, {b, sizeof b}, {d, sizeof d}});
    EXPECT_STREQ(a, c.a) << c.text;
    EXPECT_STREQ(b, c.b) << c.text;
    EXPECT_STREQ(d, c.c) << c.text;
  }
}

TEST(ScanText, NumbersEndAtTheFormatsLastCharacter) {
  std::int32_t x = -1, y = -1;
  char s[256] = "untouched";
  // The ] that ends the format also ends the scan. The x before it is read as the number 0, and s
  // is not reached; in "12]" the scan ends before y, which keeps its -1.
  scan_text("12 x]", "%d %d %s]", {ScanTarget(&x), ScanTarget(&y), {s, sizeof s}});
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 0);
  EXPECT_STREQ(s, "untouched");
  x = y = -1;
  scan_text("12]", "%d %d %s]", {ScanTarget(&x), ScanTarget(&y), {s, sizeof s}});
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -1);
  scan_text("-7,3", "%d,%d", {ScanTarget(&x), ScanTarget(&y)});
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, 3);
}

TEST(ScanText, LongFieldsAreCutAndSmallBuffersRespected) {
  const std::string text = std::string(300, 'x') + ",next";
  char a[256] = "", b[256] = "untouched";
  // The field is cut to 255 bytes and a NUL, and the scan does not go on to the text after the
  // comma.
  EXPECT_EQ(scan_text(text.c_str(), "%s,%s", {{a, sizeof a}, {b, sizeof b}}), 1);
  EXPECT_EQ(std::strlen(a), 255u);
  EXPECT_STREQ(b, "untouched");
  char small[4];
  scan_text("abcdef", "%s", {{small, sizeof small}});
  EXPECT_STREQ(small, "abc");
}

TEST(FormatText, WidthsFillsAndAlignment) {
  struct Case {
    const char* format;
    FormatValue value;
    const char* result;
  };
  // Alignment is the reverse of printf: a plain width aligns left and a minus aligns right. A zero
  // fill goes in front of the sign, so -5 in three places is "0-5", and a value wider than its
  // field is not cut.
  const Case cases[] = {
      {"%5d", 42, "42   "},   {"%-5d", 42, "   42"}, {"%05d", 42, "00042"},
      {"%2d", 12345, "12345"}, {"%02d", 5, "05"},     {"%03d", -5, "0-5"},
      {" %-8l ", 12345, "    12345 "},
      {"%-6s", "ab", "    ab"}, {"[%4s]", "ab", "[ab  ]"}, {"%c%%x", 'A', "Ax"},
  };
  for (const auto& c : cases) {
    char out[64];
    format_text(out, sizeof out, c.format, {c.value});
    EXPECT_STREQ(out, c.result) << c.format;
  }
  // Six bytes hold five characters and the NUL, so the result ends after the blank.
  char small[6];
  format_text(small, sizeof small, "%s and more", {"text"});
  EXPECT_STREQ(small, "text ");
}

TEST(Big5Strings, SubstringSearchRespectsCharacters) {
  EXPECT_STREQ(find_substring_dbcs("xAB", "ab", 0), "AB");
  EXPECT_EQ(find_substring_dbcs("xAB", "ab", 1), nullptr);
  // "\xA4\x61" holds trail byte "a": "a" must not be found there.
  EXPECT_EQ(find_substring_dbcs("\xA4\x61", "a", 0), nullptr);
  EXPECT_EQ(find_substring_dbcs("\xA4\x61", "A", 0), nullptr);
  // A Big5 character is found only where both bytes are equal; its trail
  // byte compares exactly even when exact is 0.
  EXPECT_EQ(find_substring_dbcs("\xA4\x41", "\xA4\x61", 0), nullptr);
  EXPECT_STREQ(find_substring_dbcs("z\xA4\x61\xA4\x41", "\xA4\x41", 0), "\xA4\x41");
  EXPECT_STREQ(find_substring_dbcs("aab", "ab", 0), "ab");  // restart after a partial match
  // An empty search text is never found, unlike with strstr.
  EXPECT_EQ(find_substring_dbcs("abc", "", 0), nullptr);
  // The last byte is 5C, a backslash by value, but it is the second half of a character and must
  // be passed over.
  EXPECT_STREQ(dbcs_strrchr("a\\b\xA5\x5C", '\\'), "\\b\xA5\x5C");
}

TEST(Big5Strings, CaseConversionKeepsTrailBytes) {
  // The trail byte 61 equals the letter a; changing it to 41 would make another character.
  char text[] = "ab\xA4\x61z";
  dbcs_upper(text);
  EXPECT_STREQ(text, "AB\xA4\x61Z");
  char lower[] = "AB\xA4\x41Z";
  dbcs_lower(lower);
  EXPECT_STREQ(lower, "ab\xA4\x41z");
}

TEST(Big5Strings, NumbersInTexts) {
  int n = 0;
  const char* text = "   42abc";
  // The result points just past the number: three blanks and two digits give offset 5. Forty
  // digits are refused with null.
  EXPECT_EQ(read_leading_number(text, n), text + 5);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(read_leading_number(std::string(40, '7').c_str(), n), nullptr);
  EXPECT_EQ(read_two_digits("a12", 1), 12);
  EXPECT_EQ(read_two_digits("a1x", 1), 1);
  // Without a digit the result is 1, the same as for the digit 1.
  EXPECT_EQ(read_two_digits("ax", 1), 1);
  EXPECT_EQ(is_numeric_text("1,234.5", -1), 1);
  EXPECT_EQ(is_numeric_text(".", -1), 0);
  EXPECT_EQ(is_numeric_text("", -1), 0);
  // The length 2 leaves the x out of the check; -1 takes the whole text.
  EXPECT_EQ(is_numeric_text("12x", 2), 1);
  const char* const list[] = {"ON", "Off", "auto"};
  // 'I' ignores case and 0 compares exactly; the result is a 0-based index, or -1 when nothing
  // matches.
  EXPECT_EQ(find_in_string_list("off", list, 3, 'I'), 1);
  EXPECT_EQ(find_in_string_list("off", list, 3, 0), -1);
}

}  // namespace

#include "editor/command/disk_space.h"

namespace {

TEST(DiskSpace, FolderAndMissingFolder) {
  std::uint64_t free_kb = 1, total_kb = 1;
  EXPECT_EQ(get_disk_space_kb(testing::TempDir().c_str(), free_kb, total_kb), 0);
  EXPECT_GT(total_kb, 0u);
  EXPECT_LE(free_kb, total_kb);
  // A failed query sets both values to 0, so the figures of the call before do not remain.
  EXPECT_EQ(get_disk_space_kb("/no/such/folder/here", free_kb, total_kb), -1);
  EXPECT_EQ(free_kb, 0u);
  EXPECT_EQ(total_kb, 0u);
}

}  // namespace

#include "editor/command/arguments.h"
#include "editor/command/interpreter.h"

namespace {

TEST(Big5Strings, OnOffArgumentOfTheRunningCommand) {
  const struct {
    const char* command;
    // A word that begins with OFF counts as off, "of" is neither and gives -2, and a missing or an
    // extra word gives -1.
    int result;
  } cases[] = {{"set sound On", 1}, {"set sound OFFLINE", 0}, {"set sound of", -2},
               {"set sound", -1},   {"set sound on now", -1}};
  for (const auto& c : cases) {
    ASSERT_NE(push_argument_frame(c.command, static_cast<int>(std::strlen(c.command)), NO_EXPANSION), nullptr);
    EXPECT_EQ(on_off_argument(), c.result) << c.command;
    pop_argument_frame();
  }
}

TEST(Big5Strings, BackslashesDoubledOnlyWhileQuotedTypingExpands) {
  char out[16];
  EXPECT_EQ(copy_escaping_backslashes(out, sizeof out, "a\\b"), 3);
  EXPECT_STREQ(out, "a\\b");
  interpreter_flags.quoted_typing = true;
  EXPECT_EQ(copy_escaping_backslashes(out, sizeof out, "a\\b"), 4);
  EXPECT_STREQ(out, "a\\\\b");
  // Four bytes leave room for three characters and the NUL. One doubled backslash takes two, and a
  // second pair would not fit, so the copy stops at 2.
  EXPECT_EQ(copy_escaping_backslashes(out, 4, "\\\\\\"), 2);  // never past the buffer
  // The flag is global and would otherwise stay set for tests that run later in this process.
  interpreter_flags.quoted_typing = false;
}

}  // namespace
