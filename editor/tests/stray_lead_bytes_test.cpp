// Macro text is Big5: a byte with its high bit set takes the byte after it
// as the second byte of its character only when that byte can be one
// (0x40 and above, DEL aside). Before a blank, a digit, ";", a quote or a
// line end it is one stray byte, and the byte after it keeps its meaning in
// every scanner: the words of a command, a quoted text, a condition, a
// [do] header and typing.
#include <gtest/gtest.h>

#include <string>

#include "editor/tests/engine_fixture.h"

namespace {

class StrayLeadBytes : public EngineTest {};

TEST_F(StrayLeadBytes, TheByteAfterAStrayLeadByteKeepsItsMeaning) {
  const struct {
    const char* macro;
    const char* line;
    int error;
  } cases[] = {
      // The ";" after it still ends the condition: the header is refused
      // instead of looping for ever over a condition read as true.
      {"[do %i=0;%i<3\xBD;%i=%i+1][put x][end]", "", ERR_BAD_COMMAND},
      {"[if 1\xBD ][put y][end]", "", ERR_BAD_IF_CONDITION},
      {"[if \"\xBD\"==\"\xBD\"][put y][end]", "y", 0},
      // Typed: the stray byte alone, then the blank, the quote or the digit.
      {"\"a\xBD b\"", "a\xBD b", 0},
      {"\"x\xBD\"[put 1]", "x\xBD" "1", 0},
      {"[put \xBD;]", "\xBD;", 0},
      // A character whose second byte is "\" or "]" stays whole.
      {"\"\xB3\x5C\xA4\x5D\"", "\xB3\x5C\xA4\x5D", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.macro);
    Document* doc = open_document_lines(("s" + std::to_string(++n) + ".txt").c_str(), {""});
    // Chinese mode, as every run starts: typed bytes wait for a partner there.
    EXPECT_EQ(run(std::string("[set language c]") + c.macro), c.error);
    EXPECT_EQ(block_level, 0);
    EXPECT_EQ(document_text(doc)[0], c.line);
  }
}

}  // namespace
