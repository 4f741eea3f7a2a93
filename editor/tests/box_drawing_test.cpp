// Line drawing: which glyph a cell gets where lines meet (the joint table),
// erasing, frames over a block mark, the 4095-byte line limit, and undo
// giving back the very text that was there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/command/key_codes.h"
#include "editor/command/key_table.h"
#include "editor/editing/box_commands.h"
#include "editor/boxes/box_drawing.h"
#include "editor/boxes/box_mark_hooks.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/typing_basics.h"
#include "editor/links/document_links.h"
#include "editor/tests/engine_fixture.h"

namespace {

// The Unicode forms of the glyphs of styles 0 to 4, in kind order; the
// first style that has a form gives its Big5 code.
const char* const kForms[] = {
    "─└┴┘├┼┤┌┬┐││", "═╚╩╝╠╬╣╔╦╗║║", "═╘╧╛╞╪╡╒╤╕││", "─╙╨╜╟╫╢╓╥╖║║", "─╰┴╯├┼┤╭┬╮││",
};

// A picture drawn with Unicode box characters, in Big5.
std::string big5(const std::string& picture) {
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    if (static_cast<unsigned char>(picture[i]) < 0x80) {
      out += picture[i++];
      continue;
    }
    const std::string ch = picture.substr(i, 3);  // every box form is 3 bytes of UTF-8
    bool found = false;
    for (int style = 0; style < 5 && !found; ++style) {
      const std::string forms = kForms[style];
      for (int kind = 0; kind < 12 && !found; ++kind) {
        if (forms.compare(static_cast<std::size_t>(kind) * 3, 3, ch) != 0) continue;
        out += box::BoxStyleTable::standard().glyph(style, kind);
        found = true;
      }
    }
    EXPECT_TRUE(found) << ch;
    i += 3;
  }
  return out;
}

BoxMark test_mark;
bool test_mark_active = false;
bool test_mark_source(BoxMark& mark) {
  mark = test_mark;
  return test_mark_active;
}

class BoxDrawingTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(run("[e .m][set language c]"), 0);
    test_mark_active = false;
    set_box_mark_source(test_mark_source);
  }
  void TearDown() override {
    set_box_mark_source(nullptr);
    EngineTest::TearDown();
  }
  // The work document holds these lines (raw bytes); the cursor goes to
  // line `line`, byte column `column`.
  void lines(const std::vector<std::string>& texts, int line, int column) {
    Document& doc = *current_document;
    free_document_lines(doc);
    for (const std::string& t : texts) append_line(doc, t.data(), static_cast<int>(t.size()));
    seek_line(doc, line);
    load_current_line(doc);
    doc.cursor_column = column;
    doc.flags &= ~DOC_IN_COMMAND_LINE;  // [border] types where the cursor is
  }
  std::vector<std::string> text() {
    commit_current_line();
    Document& doc = *current_document;
    const int line = doc.current_line;
    std::vector<std::string> out;
    for (int n = 0; n < doc.line_count; ++n) {
      seek_line(doc, n);
      load_current_line(doc);
      out.emplace_back(line_buffer, static_cast<std::size_t>(line_length));
    }
    seek_line(doc, line);
    load_current_line(doc);
    return out;
  }
  static std::vector<std::string> big5_lines(const std::vector<std::string>& pictures) {
    std::vector<std::string> out;
    for (const std::string& p : pictures) out.push_back(big5(p));
    return out;
  }
};

struct JointCase {
  const char* name;
  std::vector<std::string> before;
  int line, column;
  const char* macro;
  std::vector<std::string> after;
};

TEST_F(BoxDrawingTest, LinesJoinIntoTheGlyphTheirArmsAndWeightsCallFor) {
  const std::vector<JointCase> cases = {
      {"right up to a single vertical ends in a right T",
       {"    │", "", "    │"}, 1, 0, "[draw right][draw right]", {"    │", "──┤", "    │"}},
      {"continuing through it makes a cross",
       {"    │", "", "    │"}, 1, 0, "[draw right][draw right][draw right]", {"    │", "──┼", "    │"}},
      {"a double line across a single vertical",
       {"  │", "", "  │"}, 1, 0, "[set border 2][draw right][draw right]", {"  │", "═╪", "  │"}},
      {"a single line across a double vertical",
       {"  ║", "", "  ║"}, 1, 0, "[draw right][draw right]", {"  ║", "─╫", "  ║"}},
      {"down onto a horizontal line gives a bottom T",
       {"", "────────"}, 0, 4, "[draw down]", {"    │", "──┴─────"}},
      {"up into a horizontal line gives a top T",
       {"────────", ""}, 1, 4, "[draw up]", {"──┬─────", "    │"}},
      {"a turn makes a corner",
       {"", ""}, 0, 0, "[draw right][draw right][draw down]", {"──┐", ""}},
      {"a rounded style keeps its corner",
       {"", ""}, 0, 0, "[set border 5][draw right][draw down][draw left]", {"─╮", "  ╯"}},
      {"a rounded style joins a double line square",
       {"", "  ║"}, 0, 0, "[set border 5][draw right][draw right]", {"─╥", "  ║"}},
      {"erasing a horizontal through a cross leaves the vertical",
       {"    │", "──┼──", "    │"}, 1, 0, "[set border 9][draw right][draw right][draw right]", {"    │", "    │──", "    │"}},
      {"erasing the end of a line blanks the joint left with one arm",
       {"──┬─", "    │", "    │"}, 1, 4, "[set border 9][draw up]", {"────", "", "    │"}},
  };
  for (const JointCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> before = big5_lines(c.before);
    lines(before, c.line, c.column);
    ASSERT_EQ(run(std::string("[set border 1]") + c.macro), 0);
    std::vector<std::string> after = text();
    const std::vector<std::string> expected = big5_lines(c.after);
    // Lines past the picture are the empty ones a downward step appended.
    while (after.size() > expected.size() && after.back().empty()) after.pop_back();
    EXPECT_EQ(after, expected);
    ASSERT_EQ(run("[undo]"), 0);
    EXPECT_EQ(text(), before);
  }
}

TEST_F(BoxDrawingTest, FrameOverTheBlockMarkAndErasingIt) {
  lines({"", "abcdefgh", "", ""}, 0, 0);
  EXPECT_EQ(run("[draw box]"), 42);  // no mark
  test_mark = {true, 0, 0, 3, 6};
  test_mark_active = true;
  ASSERT_EQ(run("[draw box]"), 0);
  // Even width in Chinese mode: the frame grows one column to the right.
  EXPECT_EQ(text(), big5_lines({"┌──┐", "│cdef│", "│    │", "└──┘"}));
  EXPECT_EQ(current_document->current_line, 0);
  EXPECT_EQ(current_document->cursor_column, 0);
  ASSERT_EQ(run("[erase box]"), 0);
  EXPECT_EQ(text(), (std::vector<std::string>{"", "  cdef", "", ""}));
  ASSERT_EQ(run("[undo]"), 0);
  EXPECT_EQ(text(), big5_lines({"┌──┐", "│cdef│", "│    │", "└──┘"}));
  test_mark = {true, 0, 0, 0, 6};
  EXPECT_EQ(run("[draw box]"), 70);  // one line high
  test_mark = {true, 0, 0, 3, 4};
  EXPECT_EQ(run("[draw box]"), 70);  // narrower than two glyphs and a gap
  test_mark = {false, 0, 0, 3, 6};
  EXPECT_EQ(run("[draw box]"), 42);  // a line mark
}

TEST_F(BoxDrawingTest, NoLinePassesTheLastColumn) {
  lines({std::string(4093, 'a')}, 0, 4093);
  EXPECT_EQ(run("[draw right]"), 0);  // the last glyph ends on byte 4095
  EXPECT_EQ(text()[0].size(), 4095u);
  lines({std::string(4093, 'a')}, 0, 4094);
  EXPECT_NE(run("[draw right]"), 0);
  EXPECT_EQ(text()[0], std::string(4093, 'a'));
}

TEST_F(BoxDrawingTest, BorderTypesOneGlyphAndSetBorderTakesUserSets) {
  lines({"xy"}, 0, 0);
  ASSERT_EQ(run("[set border 2][border 7][%t=%BorderType]"), 0);
  EXPECT_EQ(text()[0], big5("╔") + "xy");
  EXPECT_NE(run("[border 12]"), 0);
  EXPECT_NE(run("[set border 0]"), 0);
  EXPECT_EQ(border_style, 1);
  // User set 1 replaces the dotted slot: twelve one-byte glyphs with blanks.
  ASSERT_EQ(run("[set border U1 - + + + + + + + + + | |][set border 7]"), 0);
  lines({""}, 0, 0);
  ASSERT_EQ(run("[border 0][border 10]"), 0);
  EXPECT_EQ(text()[0], "-|");
}

TEST_F(BoxDrawingTest, DrawModeDrawsByKeysAndEachKeyUndoesAlone) {
  const auto keys = [](std::initializer_list<const char*> names) {
    for (const char* n : names) store_pending_key(static_cast<KeyCode>(find_key_code(n)));
  };
  lines({"", "", ""}, 0, 0);
  keys({"right", "right", "down", "esc"});
  ASSERT_EQ(run("[draw]"), 0);
  EXPECT_EQ(text(), big5_lines({"──┐", "", ""}));
  EXPECT_FALSE(draw_mode_active);
  EXPECT_FALSE(replace_mode);
  ASSERT_EQ(run("[undo]"), 0);  // only the last key's cell
  EXPECT_EQ(text(), big5_lines({"──", "", ""}));
  // The key opposite to the last one only steps back.
  lines({"", "", ""}, 0, 0);
  keys({"down", "up", "esc"});
  ASSERT_EQ(run("[draw]"), 0);
  EXPECT_EQ(text(), big5_lines({"│", "", ""}));
  EXPECT_EQ(current_document->current_line, 0);
  // Ins erases; the style comes back afterwards.
  lines(big5_lines({"────"}), 0, 0);
  keys({"ins", "right", "esc"});
  ASSERT_EQ(run("[draw]"), 0);
  EXPECT_EQ(text(), (std::vector<std::string>{big5("  ───")}));
  EXPECT_EQ(border_style, 0);
}

}  // namespace
