// The mouse as keys: pixel points to cells, the key code of each button and
// click kind, clicks moving the cursor and drags marking text.
#include <gtest/gtest.h>

#include "editor/command/input_events.h"
#include "editor/document/marks.h"
#include "editor/command/key_table.h"
#include "editor/host/mouse_hints.h"
#include "editor/host/mouse_hooks.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/display_options.h"
#include "editor/shell/text_windows.h"
#include "engine_fixture.h"

namespace {

class MouseTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    doc = open_document_lines("mouse.txt", {"line zero", "line one", "line two", "line three", "line four"});
    ASSERT_NE(doc, nullptr);
    init_cell_screen(76, 23);
    set_status_geometry();
    ASSERT_GT(status_geometry.message_row, 4);
    top = current_window ? current_window->top : 0;
    left = current_window ? current_window->left : 0;
  }
  void TearDown() override {
    EngineTest::TearDown();
    free_work_cells();
  }
  // A pixel inside the cell of screen row r and column c.
  static int px(int c) { return c * (screen_metrics.pair_width / 2) + 1; }
  static int py(int r) { return r * (screen_metrics.char_height + screen_metrics.line_gap) + 3; }
  // A click on the text cell of document line and column (cursor view at the top).
  void click_text(int line, int column, int flags = MK_LBUTTON) {
    on_mouse_button_down(px(left + column), py(top + line), flags);
    on_mouse_button_up(px(left + column), py(top + line), 0);
  }
  Document* doc = nullptr;
  int top = 0, left = 0;
};

TEST_F(MouseTest, PixelPointGivesCell) {
  set_mouse_point(px(7), py(4));
  EXPECT_EQ(mouse_state.cell_row, 4);
  EXPECT_EQ(mouse_state.cell_column, 7);
  set_mouse_point(-5, -5);  // left of or above the window: cell 0
  EXPECT_EQ(mouse_state.cell_row, 0);
  EXPECT_EQ(mouse_state.cell_column, 0);
}

TEST_F(MouseTest, LeftClickMovesCursorThroughKeyTable) {
  click_text(2, 5);
  EXPECT_EQ(current_key, KEY_MOUSE_L);
  EXPECT_EQ(doc->current_line, 2);
  EXPECT_EQ(doc->cursor_column, 5);
  EXPECT_EQ(mouse_line, 2);
  EXPECT_EQ(mouse_column, 5);
  // Below the last line nothing moves.
  click_text(9, 1);
  EXPECT_EQ(doc->current_line, 2);
  EXPECT_EQ(doc->cursor_column, 5);
}

TEST_F(MouseTest, ClickOnCommandRowEntersCommandLineStatusRowDoesNothing) {
  on_mouse_button_down(px(3), py(status_geometry.status_row), MK_LBUTTON);
  on_mouse_button_up(px(3), py(status_geometry.status_row), 0);
  EXPECT_FALSE(doc->flags & DOC_IN_COMMAND_LINE);
  EXPECT_EQ(mouse_line, -1);
  on_mouse_button_down(px(3), py(status_geometry.message_row), MK_LBUTTON);
  on_mouse_button_up(px(3), py(status_geometry.message_row), 0);
  EXPECT_TRUE(doc->flags & DOC_IN_COMMAND_LINE);
  // A click on the text leaves the command line again.
  click_text(1, 2);
  EXPECT_FALSE(doc->flags & DOC_IN_COMMAND_LINE);
  EXPECT_EQ(doc->current_line, 1);
}

TEST_F(MouseTest, KeyCodePerButtonAndClickKind) {
  struct Case {
    int flags, press, drag, release, double_click;
  };
  const Case cases[] = {
      {MK_LBUTTON, KEY_MOUSE_L, KEY_MOUSE_LD, KEY_MOUSE_LDR, KEY_MOUSE_L2},
      {MK_RBUTTON, KEY_MOUSE_R, KEY_MOUSE_RD, KEY_MOUSE_RDR, KEY_MOUSE_R2},
      {MK_MBUTTON, KEY_MOUSE_M, KEY_MOUSE_MD, KEY_MOUSE_MDR, KEY_MOUSE_M2},
      {MK_LBUTTON | MK_RBUTTON, KEY_MOUSE_LR, KEY_MOUSE_LD, KEY_MOUSE_LDR, KEY_MOUSE_L2},
      {MK_LBUTTON | MK_MBUTTON, KEY_MOUSE_LM, KEY_MOUSE_LD, KEY_MOUSE_LDR, KEY_MOUSE_L2},
      {MK_MBUTTON | MK_RBUTTON, KEY_MOUSE_MR, KEY_MOUSE_RD, KEY_MOUSE_RDR, KEY_MOUSE_R2},
      {MK_LBUTTON | MK_MBUTTON | MK_RBUTTON, KEY_MOUSE_LMR, KEY_MOUSE_LD, KEY_MOUSE_LDR, KEY_MOUSE_L2},
  };
  const int w = screen_metrics.pair_width, h = screen_metrics.char_height;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const int x = px(left + 2), y = py(top + 1);
    on_mouse_button_down(x, y, c.flags);
    EXPECT_EQ(current_key, c.press);
    EXPECT_TRUE(any_mouse_button_down());
    current_key = 0;
    on_mouse_move(x + w / 4, y + h / 2, c.flags);  // within half a cell: nothing
    EXPECT_EQ(current_key, 0);
    EXPECT_FALSE(dragging);
    on_mouse_move(x + w / 4 + 1, y, c.flags);
    EXPECT_EQ(current_key, c.drag);
    EXPECT_TRUE(dragging);
    on_mouse_button_up(x + w, y, 0);
    EXPECT_EQ(current_key, c.release);
    EXPECT_TRUE(drag_ended);
    EXPECT_FALSE(any_mouse_button_down());
    EXPECT_FALSE(dragging);
    on_mouse_double_click(x, y, c.flags);
    EXPECT_EQ(current_key, c.double_click);
    EXPECT_TRUE(mouse_state.double_clicked);
    on_mouse_button_up(x, y, 0);
    EXPECT_FALSE(mouse_state.double_clicked);
  }
  // A press and release without a move sends only the press code.
  on_mouse_button_down(px(left + 1), py(top + 1), MK_RBUTTON);
  on_mouse_button_up(px(left + 1), py(top + 1), 0);
  EXPECT_EQ(current_key, KEY_MOUSE_R);
  EXPECT_FALSE(drag_ended);
}

TEST_F(MouseTest, DraggingMarksFromPressPointToCursor) {
  struct Case {
    const char* command;
    int type, left_column, right_column;
  };
  const Case cases[] = {
      {"[goto mouse][mark dragblock]", BLOCK_MARK, 2, 5},
      {"[goto mouse][mark dragline]", LINE_MARK, 0, 4095},
      {"[goto mouse][mark dragchar]", CHAR_MARK, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(run("[unmark]"), 0);
    ASSERT_EQ(run("[begin line][top]"), 0);
    on_mouse_button_down(px(left + 2), py(top + 1), MK_LBUTTON);
    ASSERT_EQ(doc->current_line, 1);
    ASSERT_EQ(run(c.command), 0);  // the first step: the mark starts at the press
    on_mouse_move(px(left + 5), py(top + 3), MK_LBUTTON);
    ASSERT_EQ(run(c.command), 0);
    on_mouse_button_up(px(left + 5), py(top + 3), 0);
    EXPECT_EQ(doc->current_line, 3);
    EXPECT_EQ(doc->cursor_column, 5);
    ASSERT_NE(current_mark, nullptr);
    EXPECT_EQ(current_mark->type, c.type);
    EXPECT_EQ(current_mark->top_line, 1);
    EXPECT_EQ(current_mark->bottom_line, 3);
    EXPECT_EQ(current_mark->left_column, c.left_column);
    EXPECT_EQ(current_mark->right_column, c.right_column);
  }
}

TEST_F(MouseTest, MouseVariableHidesPointer) {
  on_mouse_move(px(2), py(2), 0);
  EXPECT_EQ(mouse_pointer_shape, POINTER_IBEAM);
  on_mouse_move(px(2), py(status_geometry.status_row), 0);
  EXPECT_EQ(mouse_pointer_shape, POINTER_ARROW);
  mouse_state.cursor_shown = 0;  // the Mouse variable set to 0
  on_mouse_move(px(2), py(2), 0);
  EXPECT_EQ(mouse_pointer_shape, POINTER_HIDDEN);
}

}  // namespace

namespace {

TEST_F(MouseTest, KeyMarksInMessageBecomeClickableHints) {
  // 請按 確定!enter 繼續 shows as 請按 確定 繼續; its first nine columns give enter.
  char text[] = "\xBD\xD0\xAB\xF6 \xBD\x54\xA9\x77!enter \xC4\x7E\xC4\xF2";
  const int n = parse_hint_key_marks(text);
  EXPECT_EQ(std::string(text, n), "\xBD\xD0\xAB\xF6 \xBD\x54\xA9\x77 \xC4\x7E\xC4\xF2");
  const int enter = find_key_code("enter");
  ASSERT_GT(enter, 0);
  for (int c = 0; c <= 8; ++c) EXPECT_EQ(hint_key_at_column(c), enter) << c;
  EXPECT_EQ(hint_key_at_column(9), 0);
  // The click on the message row turns into that key.
  on_mouse_button_down(px(3), py(status_geometry.third_row), MK_LBUTTON);
  EXPECT_EQ(handle_mouse_event(), enter);
  EXPECT_FALSE(any_mouse_button_down());

  char bad[] = "Go!nosuchkey now";
  error_number = 0;
  EXPECT_EQ(std::string(bad, parse_hint_key_marks(bad)), "Go now");
  EXPECT_EQ(error_number, 37);
  error_number = 0;
  EXPECT_EQ(hint_key_at_column(0), 0);
  char plain[] = "Wow! !x";  // "!" before a blank stays; one at a word start is dropped
  EXPECT_EQ(std::string(plain, parse_hint_key_marks(plain)), "Wow! x");
}

}  // namespace

namespace {

// Clicks on the panes of a split: the other pane becomes current; a click
// on the border zooms the current one.
TEST_F(MouseTest, PaneBorderClicksSwitchAndZoomPanes) {
  ASSERT_EQ(run("[split screen]"), 0);  // side by side, the left pane current
  ASSERT_EQ(current_window, &pane_windows[PANE_LEFT]);
  const int right_column = pane_windows[PANE_RIGHT].left + 2;
  on_mouse_button_down(px(right_column), py(1), MK_LBUTTON);
  on_mouse_button_up(px(right_column), py(1), 0);
  EXPECT_EQ(current_window, &pane_windows[PANE_RIGHT]);
  on_mouse_button_down(px(1), py(1), MK_LBUTTON);
  on_mouse_button_up(px(1), py(1), 0);
  EXPECT_EQ(current_window, &pane_windows[PANE_LEFT]);
  // The border column three right of the left pane zooms it.
  const int border = pane_windows[PANE_LEFT].right + 3;
  on_mouse_button_down(px(border), py(2), MK_LBUTTON);
  on_mouse_button_up(px(border), py(2), 0);
  EXPECT_EQ(split_state, SPLIT_FULL);
}

// Dragging below the window moves the cursor down one line a step.
TEST_F(MouseTest, DraggingPastTheWindowScrolls) {
  std::vector<std::string> many;
  for (int i = 0; i < 60; ++i) many.push_back("row " + std::to_string(i));
  doc = open_document_lines("long.txt", many);
  ASSERT_EQ(run("[line 1]"), 0);
  const int bottom = current_window->bottom;
  on_mouse_button_down(px(left + 1), py(top + 1), MK_LBUTTON);
  const int before = doc->current_line;
  for (int step = 0; step < 3; ++step) on_mouse_move(px(left + 1 + step), py(bottom + 1), MK_LBUTTON);
  EXPECT_GE(doc->current_line, before + 2);
  EXPECT_EQ(mouse_state.cell_row, bottom) << "the pointer is kept on the last row";
  on_mouse_button_up(px(left + 1), py(bottom + 1), 0);
}

// MOUSE off: the pointer hides and the buttons do nothing; on again: back.
TEST_F(MouseTest, TheMouseOptionSwitchesTheMouse) {
  ASSERT_EQ(run("[set mouse off]"), 0);
  EXPECT_EQ(mouse_state.cursor_shown, 0);
  click_text(3, 2);
  EXPECT_NE(doc->current_line, 3);
  on_mouse_move(px(5), py(2), 0);
  EXPECT_EQ(mouse_pointer_shape, POINTER_HIDDEN);
  ASSERT_EQ(run("[set mouse on]"), 0);
  click_text(3, 2);
  EXPECT_EQ(doc->current_line, 3);
}

}  // namespace
