/*
 * Feeds single print lines to PrintTokenizer and compares the full token sequence, kind and text,
 * with what is expected. A helper drains the tokenizer into plain records, and a table of named
 * cases covers where codes, brackets, ASCII and Big5 runs begin and end. Separate tests cover runs
 * of user-defined characters, field text and the limits of the vector symbol ranges.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print_token.h"

namespace prentis {
namespace {

using K = TokenKind;
// Equality lets whole token lists be compared in one check, and the stream operator below makes a
// mismatch readable in the test output.
struct Tok {
  K kind;
  std::string text;
  bool operator==(const Tok&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << static_cast<int>(t.kind) << ":\"" << t.text << "\"";
}

// Calls next() until it returns false, copying kind and text each time because the same PrintToken
// is filled again. The result owns its strings, so a caller may pass a temporary as line.
std::vector<Tok> tokens(std::string_view line, char lead = '~', bool field = false) {
  std::vector<Tok> out;
  PrintTokenizer tz(line, lead, field);
  PrintToken t;
  while (tz.next(t)) out.push_back({t.kind, t.text});
  return out;
}

// Big5 bytes used below.
const std::string kZhong = "\xA4\xA4";    // an ordinary character
const std::string kWen = "\xA4\xE5";
// The code 0xA1F5 lies inside the range 0xA1F4 to 0xA1F7 that SymbolRanges checks.
const std::string kSymbol = "\xA1\xF5";   // drawn as a vector shape
const std::string kUser = "\xFA\x40";     // user-defined area

// lead comes last and has a default, so only the rows that need another lead character, or none,
// spell it out.
struct Case {
  const char* name;
  std::string line;
  std::vector<Tok> expected;
  char lead = '~';
};

TEST(PrintTokenizer, SplitsLinesIntoTokens) {
  // In the trail byte row, the first "]" follows 0xA4 and is the second half of a character, so
  // the group closes at the next "]" and the semicolon then ends the code. In the curly row "]" is
  // likewise plain content, because a group opened with "{" waits for "}". A semicolon that ends a
  // code appears in no token, while a blank that ends one starts the following text.
  const std::vector<Case> cases = {
      {"blank ends code and stays text", "~W2 ABC", {{K::Code, "W2"}, {K::Ascii, " ABC"}}},
      {"semicolon ends code and is consumed", "~W2;ABC", {{K::Code, "W2"}, {K::Ascii, "ABC"}}},
      {"text right after a code belongs to it", "~W2ABC", {{K::Code, "W2ABC"}}},
      {"lead before a digit inside a run is text", "a~1b", {{K::Ascii, "a~1b"}}},
      {"lead before a blank inside a run is text", "a~ b", {{K::Ascii, "a~ b"}}},
      {"lead before a letter ends the run", "a~Wb", {{K::Ascii, "a"}, {K::Code, "Wb"}}},
      {"lead at line start opens a code even before a digit", "~1abc", {{K::Code, "1abc"}}},
      {"lead in the last position is an empty code", "ab~", {{K::Ascii, "ab"}, {K::Code, ""}}},
      {"bracket followed by G is a picture", "~W2[G;a.bmp;1;2];x",
       {{K::PictureBox, "W2[G;a.bmp;1;2]"}, {K::Ascii, "x"}}},
      {"bracket followed by H is a box", "~[H;1;0;0;100;100];", {{K::PictureBox, "[H;1;0;0;100;100]"}}},
      {"bracket followed by F is a field", "~[FPAGE1];", {{K::Field, "[FPAGE1]"}}},
      {"lower-case g is no picture", "~[g;a.bmp];", {{K::Code, "[g;a.bmp]"}}},
      {"last G/H/F bracket decides", "~[FPAGE][G;a];", {{K::PictureBox, "[FPAGE][G;a]"}}},
      {"other brackets do not undo a picture", "~[G;a][J1];", {{K::PictureBox, "[G;a][J1]"}}},
      {"blanks and semicolons inside brackets", "~[UT;a b;c]W2 x",
       {{K::Code, "[UT;a b;c]W2"}, {K::Ascii, " x"}}},
      {"curly brackets close with curly", "~{??9;1]2};x", {{K::Code, "{??9;1]2}"}, {K::Ascii, "x"}}},
      {"unclosed bracket runs to the line end", "~[J1 abc;def", {{K::Code, "[J1 abc;def"}}},
      {"Big5 trail byte never closes a group", "~[CF;\xA4]x];y", {{K::Code, "[CF;\xA4]x]"}, {K::Ascii, "y"}}},
      {"Big5 run", kZhong + kWen, {{K::Big5, kZhong + kWen}}},
      {"symbols split Big5 runs", kZhong + kSymbol + kSymbol + kWen,
       {{K::Big5, kZhong}, {K::Symbol, kSymbol + kSymbol}, {K::Big5, kWen}}},
      {"user area makes a run of its own, loaded or not", kZhong + kUser, {{K::Big5, kZhong}, {K::UserChar, kUser}}},
      {"lead right after a Big5 run opens a code", kZhong + "~1x", {{K::Big5, kZhong}, {K::Code, "1x"}}},
      {"lone lead byte that would begin a token is dropped", "ab\xA4", {{K::Ascii, "ab"}}},
      {"lone lead byte at the end of a Big5 run stays", kZhong + "\xA4", {{K::Big5, kZhong + "\xA4"}}},
      {"another lead character", "#W2 x~W1", {{K::Code, "W2"}, {K::Ascii, " x~W1"}}, '#'},
      {"no lead character: no codes", "~W2;x", {{K::Ascii, "~W2;x"}}, '\0'},
      {"empty line", "", {}},
  };
  // A failed row does not stop the loop, and its name tells which one it was.
  for (const auto& c : cases) EXPECT_EQ(tokens(c.line, c.lead), c.expected) << c.name;
}

TEST(PrintTokenizer, UserDefinedCharactersMakeRunsOfTheirOwn) {
  // Two user characters in a row share one token, while the ordinary characters on either side
  // stay in tokens of their own.
  const auto got = tokens(kZhong + kUser + kUser + kWen);
  const std::vector<Tok> expected = {{K::Big5, kZhong}, {K::UserChar, kUser + kUser}, {K::Big5, kWen}};
  EXPECT_EQ(got, expected);
}

TEST(PrintTokenizer, FieldTextHasNoCodes) {
  const std::vector<Tok> expected = {{K::Ascii, "~W2;"}, {K::Big5, kZhong}};
  // With the field flag on, the lead character and the semicolon are both kept as text, though '~'
  // is still passed as lead. The split between ASCII and Big5 remains.
  EXPECT_EQ(tokens("~W2;" + kZhong, '~', true), expected);
}

TEST(PrintTokenizer, SymbolRanges) {
  struct R {
    unsigned code;
    bool symbol;
  };
  // The values sit on both sides of the limits: 0xA1F3 is out and 0xA1F4 in, 0xA2A7 in and 0xA2A8
  // out. Each code is split into its two bytes, so 0xA271 is passed as 0xA2 and 0x71.
  for (R r : {R{0xA1F3, false}, R{0xA1F4, true}, R{0xA1F7, true}, R{0xA1F8, false}, R{0xA270, false},
              R{0xA271, true}, R{0xA2A7, true}, R{0xA2A8, false}, R{0xF9DD, true}, R{0xF9FE, true},
              R{0xF9DC, false}})
    EXPECT_EQ(is_vector_symbol(r.code >> 8, r.code & 0xFF), r.symbol) << std::hex << r.code;
}

}  // namespace
}  // namespace prentis
