// Forms: which cells of a drawn table or marks of a template become fields,
// the table's signature and its TABLE.LST line, and field editing: one undo
// step per edit, nothing written when the result does not fit, and typed
// text kept when the edit is closed from another document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/core/set_options.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/line_store.h"
#include "editor/document/typing_basics.h"
#include "editor/forms/form_commands.h"
#include "editor/forms/form_fields.h"
#include "editor/forms/form_scan.h"
#include "editor/forms/table_list.h"
#include "editor/links/document_links.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> big5_lines(const std::string& utf8) {
  std::vector<std::string> lines;
  std::istringstream in(platform::utf8_to_big5(utf8));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

FormScan scan(const std::string& utf8, bool from_template) {
  const std::vector<std::string> lines = big5_lines(utf8);
  std::size_t next = 0;
  FormScan s = scan_form_lines(
      [&](std::string& line) {
        if (next >= lines.size()) return false;
        line = lines[next++];
        return true;
      },
      from_template);
  complete_form_fields(s);
  return s;
}

struct Rect {
  int top, left, bottom, right;
  friend bool operator==(const Rect&, const Rect&) = default;
};

std::vector<Rect> rects(const FormScan& s) {
  std::vector<Rect> out;
  for (const FormField& f : s.fields) out.push_back({f.top, f.left, f.bottom, f.right});
  return out;
}

TEST(FormScan, CellsOfATableInReadingOrder) {
  const FormScan s = scan(
      "┌──┬──┐\n"
      "│甲乙│    │\n"
      "├──┼──┤\n"
      "│    │    │\n"
      "└──┴──┘\n"
      "after\n",
      false);
  EXPECT_EQ(rects(s), (std::vector<Rect>{{1, 2, 1, 5}, {1, 8, 1, 11}, {3, 2, 3, 5}, {3, 8, 3, 11}}));
  EXPECT_EQ(s.corners, 4);
  EXPECT_EQ(s.line_below, 5);
}

TEST(FormScan, ACellOverATopTClosesWhole) {
  // The row below splits the cell above in two: the upper cell is one field.
  const FormScan s = scan(
      "┌─────┐\n"
      "│          │\n"
      "├──┬──┤\n"
      "│    │    │\n"
      "└──┴──┘\n",
      false);
  EXPECT_EQ(rects(s), (std::vector<Rect>{{1, 2, 1, 11}, {3, 2, 3, 5}, {3, 8, 3, 11}}));
}

TEST(FormScan, TemplateLabelsAndMarksDecideTheFields) {
  // A cell holding a label is no field, one holding marks gives way to the
  // marked fields, a blank cell stays a field.
  FormScan s = scan(
      "┌──┬────┬──┐\n"
      "│姓名│<      >│    │\n"
      "│    │ ^      │    │\n"
      "└──┴────┴──┘\n",
      true);
  EXPECT_EQ(rects(s), (std::vector<Rect>{{1, 8, 1, 15}, {2, 9, 2, 9}, {1, 18, 2, 21}}));
  EXPECT_EQ(s.lines[1].find('<'), std::string::npos);  // the marks became blanks
}

TEST(FormScan, DocumentScanEndsAtTheFirstLineWithoutGlyphs) {
  const FormScan s = scan(
      "┌──┐\n"
      "│    │\n"
      "└──┘\n"
      "text\n"
      "┌──┐\n",
      false);
  EXPECT_EQ(s.fields.size(), 1u);
  EXPECT_EQ(s.lines.size(), 4u);
}

class FormsTest : public EngineTest {
 protected:
  void TearDown() override {
    reset_set_options();  // AUTOFORM and the language back to their start values
    EngineTest::TearDown();
  }
  Document* open_table() {
    Document* doc = open_document_lines("t.txt", big5_lines(
                                                     "┌──┬────┐\n"
                                                     "│姓名│        │\n"
                                                     "├──┼────┤\n"
                                                     "│電話│        │\n"
                                                     "└──┴────┘\n"
                                                     "end\n"));
    EXPECT_EQ(run("[set language c][set autoform off][line 2][column 9][form]"), 0);
    return doc;
  }
};

// Deleting a block inside a cell of a drawn table shifts that cell's text
// alone: the cell's right border stays in line with the rows above and
// below, whether the table is in form mode, the automatic form entry is on
// or off, and [undo] gives the text back. A block that takes a border with
// it is deleted as any block.
TEST_F(FormsTest, DeletingABlockInACellMovesOnlyTheCellsText) {
  const struct {
    const char* setup;
    int first, last;  // 1-based columns of the block on line 2
    const char* row;
  } cases[] = {
      {"[set autoform on]", 9, 10, "│姓名│小明    │"},
      {"[set autoform off]", 9, 10, "│姓名│小明    │"},
      {"[set autoform off][line 2][column 9][form]", 9, 10, "│姓名│小明    │"},
      {"[set autoform off]", 11, 14, "│姓名│王      │"},
      {"[set autoform off]", 3, 4, "│名  │王小明  │"},
      // Across the border between the cells: the border goes too.
      {"[set autoform off]", 5, 8, "│姓王小明  │"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setup) + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
    Document* doc = open_document_lines(("t" + std::to_string(++n) + ".txt").c_str(),
                                        big5_lines("┌──┬────┐\n"
                                                   "│姓名│王小明  │\n"
                                                   "└──┴────┘\n"));
    EXPECT_EQ(run(std::string("[set language c]") + c.setup + "[line 2][column " + std::to_string(c.first) +
                  "][mark block][column " + std::to_string(c.last) + "][mark block][delete mark]"),
              0);
    const std::vector<std::string> lines = document_text(doc);
    EXPECT_EQ(lines[1], big5_lines(c.row)[0]);
    EXPECT_EQ(lines[0], big5_lines("┌──┬────┐")[0]);
    ASSERT_EQ(run("[free form][undo]"), 0);
    EXPECT_EQ(document_text(doc)[1], big5_lines("│姓名│王小明  │")[0]);
  }
}

TEST_F(FormsTest, EachFieldEditIsOneUndoStep) {
  Document* doc = open_table();
  ASSERT_EQ(run("'ab'"), 0);
  ASSERT_EQ(run("'cd'"), 0);
  EXPECT_EQ(document_text(doc)[1], big5_lines("│姓名│abcd    │")[0]);
  ASSERT_EQ(run("[undo]"), 0);
  EXPECT_EQ(document_text(doc)[1], big5_lines("│姓名│ab      │")[0]);
  EXPECT_TRUE(doc->flags & DOC_FORM_MODE);
  EXPECT_EQ(current_field.left, 8);
}

TEST_F(FormsTest, RefusedEditChangesNothing) {
  Document* doc = open_table();
  ASSERT_EQ(run("'abcdefgh'[begin field]"), 0);
  const std::vector<std::string> before = document_text(doc);
  const std::size_t undo_groups = undo_journal.groups.size();
  EXPECT_EQ(run("'x'"), 15);  // one more byte in a word that cannot wrap
  EXPECT_EQ(document_text(doc), before);
  EXPECT_EQ(undo_journal.groups.size(), undo_groups);
  EXPECT_EQ(current_document, doc);
  EXPECT_EQ(field_edit_active(), 0);
}

TEST_F(FormsTest, FieldPastTheLineLimitIsRefused) {
  std::string line(4090, 'a');
  Document* doc = open_document_lines("long.txt", {line, line});
  ASSERT_EQ(run("[column 4090][mark block][down][column 4096][mark block][mark as form]"), 0);
  EXPECT_EQ(current_field.right, 4095);
  // Five more bytes make the line 4095 long; the sixth is refused whole.
  EXPECT_EQ(run("[column 4091]'xxxxxx'"), 39);
  EXPECT_EQ(document_text(doc)[0], line + "xxxxx");
  EXPECT_EQ(document_text(doc)[1], line);
}

TEST_F(FormsTest, TypedTextSurvivesASwitchDuringTheEdit) {
  Document* doc = open_table();
  ASSERT_TRUE(begin_field_edit());
  insert_chars("z", 1);
  insert_chars("y", 1);
  // Something opens another document while the field edit is open.
  ASSERT_EQ(run("[e other.txt]"), 0);
  EXPECT_NE(current_document, doc);
  end_field_edit();
  EXPECT_EQ(field_edit_active(), 0);
  EXPECT_EQ(current_document, doc);
  EXPECT_EQ(document_text(doc)[1], big5_lines("│姓名│zy      │")[0]);
  EXPECT_NE(find_document_by_name("other.txt"), nullptr);
  EXPECT_EQ(find_document_by_name(".FormJob"), nullptr);
}

TEST_F(FormsTest, ClosingTheFormDuringTheEditDropsTheEdit) {
  Document* doc = open_table();
  ASSERT_EQ(run("[e other.txt]"), 0);
  switch_document(doc);
  ASSERT_TRUE(begin_field_edit());
  insert_chars("z", 1);
  free_document(doc);
  end_field_edit();
  EXPECT_EQ(field_edit_active(), 0);
  ASSERT_NE(current_document, nullptr);
  EXPECT_EQ(current_document, find_document_by_name("other.txt"));
}

TEST_F(FormsTest, SignatureAndOneListLinePerName) {
  const fs::path home = fs::temp_directory_path() / ("scrivane_forms_" + std::to_string(::getpid()));
  fs::create_directories(home);
  ::setenv("SCRIVANE_HOME", home.c_str(), 1);
  Document* doc = open_table();
  const std::optional<TableSignature> s = table_signature(*doc, 0, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (TableSignature{4, 16, 4, 16, 85}));
  {
    std::ofstream list(home / "TABLE.LST");
    list << "a.TAB2   1   1   1   1    1\n";
  }
  ASSERT_EQ(update_table_list(*doc, "/x/a.TAB"), 0);
  ASSERT_EQ(update_table_list(*doc, "/y/a.TAB"), 0);
  std::ifstream in(home / "TABLE.LST");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "a.TAB2   1   1   1   1    1\na.TAB   4  16   4  16   85\n");
  ::unsetenv("SCRIVANE_HOME");
  fs::remove_all(home);
}

}  // namespace
