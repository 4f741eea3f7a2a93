// Hex text, the find and go-to answers, and the command line.
#include "core/hex_text.h"

#include <gtest/gtest.h>

#include "core/command_line.h"

namespace octrune {
namespace {

// The functions tested here turn text into values without a widget or a file, so literal pairs are
// enough. HexToBytes skips whatever is not a hex digit, and the flag swaps the two digits of each
// byte, so "14" reads as 41, an A.
TEST(HexText, BothWays) {
  EXPECT_EQ(HexToBytes("41 4a-zz 6", false), "AJ");  // odd last digit dropped
  EXPECT_EQ(HexToBytes("14", true), "A");
  EXPECT_EQ(BytesToHex("\x01\xab", false), "01AB");
  EXPECT_EQ(BytesToHex("\x01\xab", true), "10BA");
  EXPECT_EQ(BytesToHex("", false), "");
}

// A leading T searches for text ignoring case, t for exact text, and anything else is read as hex.
// An odd digit count is padded in front: 41424 becomes 04 14 24. No digits, or no text after the
// letter, gives no answer.
TEST(HexText, FindAnswers) {
  struct Case { const char* answer; bool found; std::string bytes; bool text, ignore, padded; };
  const Case cases[] = {
      {"Tabc", true, "abc", true, true, false},
      {"tabc", true, "abc", true, false, false},
      {"41 42 4", true, "\x04\x14\x24", false, false, true},
      {"4142", true, "AB", false, false, false},
      {"", false, "", false, false, false},
      {"xyz", false, "", false, false, false},
      {"t", false, "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    auto r = ParseFindAnswer(c.answer);
    ASSERT_EQ(r.has_value(), c.found);
    if (!r) continue;
    EXPECT_EQ(r->bytes, c.bytes);
    EXPECT_EQ(r->text, c.text);
    EXPECT_EQ(r->ignore_case, c.ignore);
    EXPECT_EQ(r->padded, c.padded);
  }
}

// The result -1 stands for every refused answer, a typed -1 included. Trailing letters refuse the
// whole text instead of yielding 12, a value past 32 bits is kept, and one past 64 bits is
// refused.
TEST(HexText, GotoAnswers) {
  struct Case { const char* answer; std::int64_t value; };
  for (const Case& c : {Case{"16", 16}, Case{"0x10", 16}, Case{"0X10", 16}, Case{"$10", 16},
                        Case{" 7 ", 7}, Case{"-1", -1}, Case{"word", -1}, Case{"", -1},
                        Case{"0x", -1}, Case{"12ab", -1}, Case{"0x100000000", 1LL << 32},
                        Case{"99999999999999999999", -1}}) {
    EXPECT_EQ(ParseGotoAnswer(c.answer), c.value) << c.answer;
  }
}

TEST(CommandLine, SwitchesAndFileName) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    bool r, c, p, w;
    std::vector<std::string> ignored;
  };
  // The first argument that is no known switch becomes the file; later ones end up in ignored, in
  // order. Letters are case-sensitive, so -P does not print.
  const Case cases[] = {
      {{"a.bin"}, "a.bin", false, false, false, false, {}},
      {{"a.bin", "-r", "/c"}, "a.bin", true, true, false, false, {}},
      {{"a.bin", "-p", "-w"}, "a.bin", false, false, true, true, {}},
      // Switches before the file, or alone.
      {{"-c", "hex1.txt"}, "hex1.txt", false, true, false, false, {}},
      {{"-r"}, "", true, false, false, false, {}},
      {{"-r", "-c"}, "", true, true, false, false, {}},
      {{"-w"}, "", false, false, false, true, {}},
      // An unknown letter after "-" does nothing; after "/" it is a path.
      {{"a.bin", "-P", "-z"}, "a.bin", false, false, false, false, {"-P", "-z"}},
      {{"/P", "-r"}, "/P", true, false, false, false, {}},
      {{"a.bin", "b.bin", "/P"}, "a.bin", false, false, false, false, {"b.bin", "/P"}},
  };
  for (const Case& c : cases) {
    auto cl = ParseCommandLine(c.args);
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(cl.file, c.file);
    EXPECT_EQ(cl.has_file, !c.file.empty());
    EXPECT_EQ(cl.read_only, c.r);
    EXPECT_EQ(cl.big5, c.c);
    EXPECT_EQ(cl.print, c.p);
    EXPECT_EQ(cl.close_when_done, c.w);
    EXPECT_EQ(cl.ignored, c.ignored);
  }
  // No arguments at all are checked outside the table, since the loop calls front() on each list.
  EXPECT_FALSE(ParseCommandLine({}).has_file);
}

}  // namespace
}  // namespace octrune
