// The command line on the message row: drawn from its left column with no
// half Big5 character at either edge, the caret on its cell, and the
// ORNAVEL edition's margins and input-type note at the row's right end.
#include "editor/command/variables.h"
#include "editor/editing/command_line_window.h"
#include "editor/document/document_ring.h"
#include "editor/links/edition.h"
#include "editor/shell/command_line_row.h"
#include "editor/shell/tests/screen_fixture.h"

namespace {

using CommandLineRow = ScreenTest;

TEST_F(CommandLineRow, ShowsTheTextFromItsLeftColumnWithoutHalfCharacters) {
  open_numbered(3);
  const int row = status_geometry.message_row;
  Document& doc = *current_document;
  ASSERT_TRUE(doc.flags & DOC_IN_COMMAND_LINE);
  run("'xyz'");
  redraw_screen();
  EXPECT_EQ(text(row, 0, 4), "xyz ");
  int caret_row = -1, caret_column = -1;
  get_caret_cell(caret_row, caret_column);
  EXPECT_EQ(caret_row, row);
  EXPECT_EQ(caret_column, 3);
  // A character cut by the left edge, and one cut by the right edge.
  doc.command_line.replace(0, 6, "ab\xA4\xA4" "cd");
  doc.command_line.replace(79, 2, "\xA4\xE5");
  doc.command_left_column = 3;
  redraw_command_line();
  EXPECT_EQ(text(row, 0, 3), " cd");
  doc.command_left_column = 0;
  redraw_command_line();
  EXPECT_EQ(text(row, 0, 4), "ab\xA4\xA4");
  EXPECT_EQ(text(row, 79, 1), " ");
  // Control bytes show as blanks.
  doc.command_line[0] = '\x01';
  redraw_command_line();
  EXPECT_EQ(text(row, 0, 1), " ");
}

TEST_F(CommandLineRow, TheOrnavelEditionShowsMarginsAndInputType) {
  open_numbered(2);
  const int row = status_geometry.message_row;
  Document& doc = *current_document;
  doc.margins_on = 1;
  doc.margins_command = "[set margins 1 70 5]";
  set_user_variable_text("@AsciiTYPE", "E");
  redraw_command_line();
  EXPECT_EQ(text(row, 55, 25), std::string(25, ' '));  // not in the plain editor
  select_edition_names("/opt/ornavel/scrivane");
  redraw_command_line();
  EXPECT_EQ(text(row, 55, 25), "[set margins 1 70 5]\xA1\x69" "E\xA1\x6A");
  reset_edition();
}

}  // namespace
