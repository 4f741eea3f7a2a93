// [?]: the answers written into the window's command line, the messages,
// and the word counts of [? WORDS] with and without a drawn table.
#include <gtest/gtest.h>

#include <string>

#include "editor/core/errors.h"
#include "editor/core/set_options.h"
#include "editor/editing/command_line_window.h"
#include "editor/recorder/query_commands.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace {

// Document text is held in Big5, so expected strings typed here as UTF-8 must be converted before
// they are compared byte for byte.
std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

class Query : public EngineTest {
 protected:
  // What the command line holds, without its trailing blanks.
  std::string command_line() {
    std::string s = current_document->command_line;
    // On an all-blank command line the search gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased and the result is empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
};

TEST_F(Query, CharacterCodesForAscAndBig5) {
  open_document_lines("q.txt", {b5("中A")});
  ASSERT_EQ(run("[? CHAR]"), 0);
  // A two-byte character is answered in hex (A4A4), an ASCII one in decimal (65). One [right]
  // steps over both bytes of the first character.
  EXPECT_EQ(command_line(), "[asc A4A4]");
  ASSERT_EQ(run("[right][? char]"), 0);
  EXPECT_EQ(command_line(), "[asc 65]");
}

TEST_F(Query, DefinitionsMarginsTabsAndVariables) {
  open_document_lines("q.txt", {"text"});
  ASSERT_EQ(run("[def f2=[save]][def mine=[top][bottom]]"), 0);
  ASSERT_EQ(run("[? KEY f2]"), 0);
  EXPECT_EQ(command_line(), "def f2= [save]");
  // A name defined as a key is not found as a command, and the reverse: 56 answers the missing
  // command, 57 the missing key. MINE finds mine, so case does not matter.
  EXPECT_EQ(run("[? CMD f2]"), 56);
  ASSERT_EQ(run("[? CMD MINE]"), 0);
  EXPECT_EQ(command_line(), "def mine= [top][bottom]");
  EXPECT_EQ(run("[? KEY mine]"), 57);
  ASSERT_EQ(run("[set margins 5 60 8][? MARGINS]"), 0);
  EXPECT_EQ(command_line(), "set margins 5 60 8");
  ASSERT_EQ(run("[set margins off][? MARGINS]"), 0);
  EXPECT_EQ(command_line(), "set margins off");
  reset_set_options();  // the start values, as a fresh editor has them
  ASSERT_EQ(run("[? TABS]"), 0);
  EXPECT_EQ(command_line(), "set tabs 9 +8");
  ASSERT_EQ(run("[%name='value'][? VAR %name]"), 0);
  EXPECT_EQ(command_line(), "value");
  EXPECT_EQ(run("[? VAR]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[? NOTHING]"), 58);
  EXPECT_EQ(run("[?]"), 58);
}

TEST_F(Query, DiskSpaceAndMemoryOnTheMessageLine) {
  EXPECT_EQ(disk_space_text(20), b5("尚有 20 KB的磁碟機空間可用"));
  // The MB figure is cut, not rounded: 500 / 1024 gives 0, and 3000000 / 1024 = 2929.7 gives 2929.
  EXPECT_EQ(disk_space_text(500), b5("尚有 0 MB的磁碟機空間可用"));
  EXPECT_EQ(disk_space_text(3000000), b5("尚有 2929 MB的磁碟機空間可用"));
  open_document_lines("q.txt", {"text"});
  ASSERT_EQ(run("[? MEMORY]"), 0);
  EXPECT_NE(host.message_line.find(std::to_string(pool_capacity_kb())), std::string::npos);
  ASSERT_EQ(run("[? DISKSPACE]"), 0);
  EXPECT_NE(host.message_line.find(b5("磁碟機空間可用")), std::string::npos);
}

TEST_F(Query, WordsOfPlainText) {
  open_document_lines("q.txt", {"ab cd" + b5("中")});
  // Counted before [? WORDS] runs, because that command makes the report the current document.
  const DocumentStatistics s = count_document_statistics();
  EXPECT_EQ(s.letters, 4);
  EXPECT_EQ(s.words, 2);
  EXPECT_EQ(s.blanks, 1);
  EXPECT_EQ(s.chinese, 1);
  EXPECT_EQ(s.table_lines, 0);
  ASSERT_EQ(run("[? WORDS]"), 0);
  ASSERT_EQ(current_document->name, ".WORD_COUNT");
  const std::vector<std::string> report = document_text(current_document);
  EXPECT_EQ(report.back(), b5("全半形空白 = 1"));  // no table section
  EXPECT_EQ(current_document->current_line, 0);
}

TEST_F(Query, WordsOfAMarkedRangeCountItsCharacters) {
  open_document_lines("q.txt", {"skip me", b5("甲乙") + "x", "y z", "skip"});
  ASSERT_EQ(run("[down][mark line][down][mark line]"), 0);
  const DocumentStatistics s = count_document_statistics();
  EXPECT_TRUE(s.marked);
  // A Big5 character counts once here although it takes two bytes. The words are x, y and z, while
  // the line count of 4 is the whole document's, not the mark's.
  EXPECT_EQ(s.size, 6);  // 甲 乙 x y blank z
  EXPECT_EQ(s.chinese, 2);
  EXPECT_EQ(s.words, 3);
  EXPECT_EQ(s.lines, 4);
}

TEST_F(Query, WordsOfADocumentWithADrawnTable) {
  // ┌──┬──┐ / │甲　│x y │ / └──┴──┘ between two lines of text.
  const std::string top = "\xA2\x7A\xA2\x77\xA2\x77\xA2\x73\xA2\x77\xA2\x77\xA2\x7B";
  const std::string row = "\xA2\x78" + b5("甲") + "\xA1\x40\xA2\x78x y \xA2\x78";
  const std::string bottom = "\xA2\x7C\xA2\x77\xA2\x77\xA2\x72\xA2\x77\xA2\x77\xA2\x7D";
  open_document_lines("q.txt", {"Title ab cd" + b5("中"), top, row, bottom, "end"});
  const DocumentStatistics s = count_document_statistics();
  // Outside the table stand Title, ab, cd and end: 4 words, 12 letters and 2 blanks. The row adds
  // x and y, and its blanks come to 4 because the full-width blank counts as two beside the two
  // ASCII ones.
  EXPECT_EQ(s.chinese, 2);
  EXPECT_EQ(s.words, 6);
  EXPECT_EQ(s.letters, 14);
  EXPECT_EQ(s.blanks, 6);
  EXPECT_EQ(s.table_lines, 3);
  // The top and bottom borders have 7 glyphs each and the row has 3.
  EXPECT_EQ(s.frame_glyphs, 17);
  EXPECT_EQ(s.table_chinese, 1);
  EXPECT_EQ(s.table_words, 2);
  EXPECT_EQ(s.table_letters, 2);
  EXPECT_EQ(s.table_blanks, 4);
  ASSERT_EQ(run("[? WORDS]"), 0);
  const std::vector<std::string> report = document_text(current_document);
  ASSERT_GE(report.size(), 2u);
  // The share fits 24 table characters (1 Chinese, 2 letters, 4 blanks, 17 glyphs) out of 39 in
  // all (2 + 14 + 6 + 17), with 61.5 cut to 61.
  EXPECT_EQ(report.back(), b5("  佔文章比例 = %61"));
}

}  // namespace
