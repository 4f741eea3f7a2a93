// Split panes: the cycle of [split screen], [next window] and [zoom window],
// what each pane shows, the other pane following an edit, motion bounded by
// the pane, a resize keeping the split, and nested view snapshots.
#include "editor/core/system_variables.h"
#include "editor/document/document_ring.h"
#include "editor/document/current_line.h"
#include "editor/shell/view_snapshots.h"
#include "screen_fixture.h"

namespace {

using PaneTest = ScreenTest;

std::string window_type() {
  SystemVariable* row = find_system_variable("WindowType");
  read_system_variable(*row);
  return row->text;
}

TEST_F(PaneTest, SplitCyclesFullSideBySideAboveBelowAndFull) {
  open_numbered(40);
  ASSERT_EQ(run("[line 5]"), 0);
  EXPECT_EQ(window_type(), "FULL");

  ASSERT_EQ(run("[split screen]"), 0);
  redraw_screen();
  EXPECT_EQ(split_state, SPLIT_LEFT);
  EXPECT_EQ(window_type(), "LEFT");
  EXPECT_EQ(current_window, &pane_windows[PANE_LEFT]);
  // 80 columns: the left pane 0..38, three separator columns, the right pane 42..79.
  EXPECT_EQ(pane_windows[PANE_LEFT].right, 38);
  EXPECT_EQ(pane_windows[PANE_RIGHT].left, 42);
  EXPECT_EQ(text(0, 0, 6), "line 1");
  EXPECT_EQ(text(0, 42, 6), "line 1");
  EXPECT_EQ(text(4, 42, 6), "line 5");
  const std::string bar = text(3, 39, 3);
  EXPECT_TRUE(bar == " \xF9\xF8" || bar == " \xBA ") << bar;
  EXPECT_EQ(attribute(3, 40), 15);
  // Each pane has its own status line; the current one ends in a marked field.
  EXPECT_EQ(text(23, 0, 5), "a.txt");
  EXPECT_EQ(text(23, 42, 5), "a.txt");
  EXPECT_TRUE(attribute(23, 38) & 0x80);
  EXPECT_FALSE(attribute(23, 79) & 0x80);
  int row = -1, column = -1;
  get_caret_cell(row, column);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(column, 0);

  ASSERT_EQ(run("[split screen]"), 0);
  redraw_screen();
  EXPECT_EQ(split_state, SPLIT_UP);
  EXPECT_EQ(window_type(), "UP");
  EXPECT_EQ(pane_windows[PANE_UP].bottom, 9);
  EXPECT_EQ(pane_windows[PANE_DOWN].top, 13);
  EXPECT_EQ(text(4, 0, 6), "line 5");
  EXPECT_EQ(text(12, 0, 80), std::string(80, '='));
  EXPECT_EQ(text(11, 0, 5), "a.txt");   // the top pane's status line
  EXPECT_EQ(text(23, 0, 5), "a.txt");   // the bottom pane's
  EXPECT_EQ(text(13, 0, 4), "line");
  EXPECT_EQ(text(17, 0, 6), "line 5");

  ASSERT_EQ(run("[split screen]"), 0);
  redraw_screen();
  EXPECT_EQ(split_state, SPLIT_FULL);
  EXPECT_EQ(window_type(), "FULL");
  EXPECT_EQ(current_window, &pane_windows[PANE_FULL]);
  EXPECT_EQ(text(12, 0, 7), "line 13");
  EXPECT_EQ(text(23, 0, 5), "a.txt");

  // A place low in the full window comes into the short pane.
  run("[line 20][split screen][split screen]");
  ASSERT_EQ(split_state, SPLIT_UP);
  EXPECT_LE(current_document->cursor_row, pane_windows[PANE_UP].height - 1);
  redraw_screen();
  EXPECT_EQ(text(current_document->cursor_row, 0, 7), "line 20");
}

TEST_F(PaneTest, NextWindowAndSplitFromTheRightPaneKeepTheCursorThere) {
  open_numbered(40);
  run("[split screen][next window]");
  EXPECT_EQ(split_state, SPLIT_RIGHT);
  EXPECT_EQ(current_pane, 1);
  EXPECT_EQ(current_window, &pane_windows[PANE_RIGHT]);
  run("[split screen]");
  EXPECT_EQ(split_state, SPLIT_DOWN);
  EXPECT_EQ(current_pane, 1);
  run("[next window]");
  EXPECT_EQ(split_state, SPLIT_UP);
  run("[next window][zoom window]");
  EXPECT_EQ(split_state, SPLIT_FULL);
  EXPECT_EQ(window_type(), "FULL");
}

TEST_F(PaneTest, AnEditShowsInTheOtherPaneAndKeepsTheDocumentModified) {
  open_numbered(40);
  run("[line 5][split screen]");
  ASSERT_EQ(run("\"X\""), 0);
  refresh_screen();
  redraw_screen();
  EXPECT_EQ(text(4, 0, 7), "Xline 5");
  EXPECT_EQ(text(4, 42, 7), "Xline 5");
  EXPECT_TRUE(is_document_modified(nullptr));
}

TEST_F(PaneTest, SwitchingPanesNeverForgetsThatTheDocumentChanged) {
  open_numbered(40);
  run("[line 5][split screen]");
  run("[line 9]\"Y\"[next window]");  // the other pane's view was saved before the edit
  EXPECT_TRUE(is_document_modified(nullptr));
  EXPECT_EQ(current_document->current_line, 4) << "each pane comes back to its own place";
  run("[next window]");
  EXPECT_TRUE(is_document_modified(nullptr));
  EXPECT_EQ(current_document->current_line, 8);
}

TEST_F(PaneTest, MotionStaysInsideThePaneAndAResizeKeepsTheSplit) {
  open_numbered(60);
  run("[split screen][split screen]");  // above and below; the cursor on top
  ASSERT_EQ(split_state, SPLIT_UP);
  for (int i = 0; i < 15; ++i) run("[down]");
  EXPECT_EQ(current_document->current_line, 15);
  EXPECT_LE(current_document->cursor_row, pane_windows[PANE_UP].height - 1);
  redraw_screen();
  EXPECT_EQ(text(pane_windows[PANE_UP].top + current_document->cursor_row, 0, 7), "line 16");

  run("[split screen][split screen]");  // full, then side by side
  ASSERT_EQ(split_state, SPLIT_LEFT);
  set_grid_size(100, 30);
  EXPECT_EQ(split_state, SPLIT_LEFT);
  EXPECT_EQ(pane_windows[PANE_RIGHT].left, 52);
  EXPECT_EQ(pane_windows[PANE_FULL].bottom, 26);
  EXPECT_EQ(current_window, &pane_windows[PANE_LEFT]);
  EXPECT_EQ(text(0, 52, 4), "line");
}

TEST_F(PaneTest, APaneWhoseDocumentWasClosedShowsTheCurrentOne) {
  open_numbered(10);
  {
    std::ofstream out(dir_ / "b.txt", std::ios::binary);
    out << "bee\r\n";
  }
  const std::string edit_b = "[e " + quote_macro_argument((dir_ / "b.txt").string()) + "]";
  run("[line 1][split screen]");
  ASSERT_EQ(run(edit_b.c_str()), 0);
  run("[next window]");   // the left pane keeps b.txt, the right one shows a.txt
  EXPECT_NE(current_document->name.find("a.txt"), std::string::npos);
  ASSERT_EQ(run(edit_b.c_str()), 0);
  ASSERT_EQ(run("[q]"), 0);   // b.txt closes while the left pane still names it
  ASSERT_EQ(document_count, 1);
  run("[next window]");
  EXPECT_EQ(error_number, 0);
  EXPECT_NE(current_document->name.find("a.txt"), std::string::npos);
  redraw_screen();
  EXPECT_EQ(text(0, 0, 6), "line 1");
}

TEST_F(PaneTest, OnlyTheOutermostRestoreOfNestedSnapshotsRedraws) {
  open_numbered(40);
  run("[line 10]");
  ViewSnapshot outer, inner;
  save_view(outer);
  run("[line 20]");
  save_view(inner);
  run("[line 30]");
  put_cell(0, 0, '#', 0x4F);
  restore_view(inner);
  EXPECT_EQ(view_nesting, 1);
  EXPECT_EQ(current_document->current_line, 19);
  EXPECT_EQ(text(0, 0, 1), "#");
  restore_view(outer);
  EXPECT_EQ(view_nesting, 0);
  EXPECT_EQ(current_document->current_line, 9);
  EXPECT_EQ(text(0, 0, 1), "l");
}

}  // namespace
