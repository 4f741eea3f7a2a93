// The frame's parts on the real window: the scroll bar's arithmetic and
// moves, the timers, the caret's shape, user-defined characters, the
// palette, sizing and moving the frame, the mouse block and the close.
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "editor/command/command_table.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/command/timer_macros.h"
#include "editor/document/document_ring.h"
#include "editor/session/frame_messages.h"
#include "editor/host/mouse_hooks.h"
#include "editor/host/scroll_bar.h"
#include "editor/host/user_glyphs.h"
#include "editor/links/main_ini.h"
#include "editor/links/save_quit.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/qt/window_placement.h"
#include "editor/shell/display_options.h"
#include "editor/shell/popup_windows.h"

using namespace window_test;

namespace {

TEST(ScrollBar, RangePageAndPositionFromTheDocument) {
  const struct {
    int rows;
    long lines, current;
    long maximum, page, position;
  } cases[] = {
      {30, 10, 0, 9, 1, 0},                // shorter than the window: page 1, range 0..9
      {30, 10, 9, 9, 1, 9},
      {30, 26, 3, 50, 26, 3},              // as long as the window: page R - 4
      {30, 1000, 499, 1024, 26, 499},      // the position is the line
      {30, 100000, 49999, 100, 0, 50},     // percent from 32768 lines on
      {30, 32768, 0, 100, 0, 0},
      {30, 0, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    const ScrollBarSetting s = scroll_bar_setting(c.rows, c.lines, c.current);
    EXPECT_EQ(s.minimum, 0) << c.lines;
    EXPECT_EQ(s.maximum, c.maximum) << c.lines;
    EXPECT_EQ(s.page, c.page) << c.lines;
    EXPECT_EQ(s.position, c.position) << c.lines;
  }
}

TEST_F(EditorWindowTest, TheScrollBarFollowsAndMovesTheDocument) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\r\n";
  std::ofstream(file_, std::ios::binary) << text;
  open({file_});
  QScrollBar* bar = frame_->scroll_bar();
  // 100 lines: the thumb runs over the lines.
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 99);
  EXPECT_EQ(bar->value(), 0);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(current_document->current_line, 99);
  EXPECT_EQ(bar->value(), 99);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(current_document->current_line, 0);
  bar->setSliderPosition(40);  // dragging the thumb
  EXPECT_EQ(current_document->current_line, 40);
  EXPECT_EQ(bar->value(), 40);
  // The page areas page through the document.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_GT(current_document->current_line, 40);
  // A pop-up text window holds the bar still.
  ASSERT_EQ(run_macro("[window 2,2,8,30,pop]"), 0);
  ASSERT_TRUE(is_popup_open());
  const int line = current_document->current_line;
  on_vertical_scroll(SB_TOP, 0);
  EXPECT_EQ(current_document->current_line, line);
  run_macro("[close]");
}

TEST_F(EditorWindowTest, ALongDocumentScrollsByPercent) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "x\r\n";
  std::ofstream(file_, std::ios::binary) << text;
  open({file_});
  QScrollBar* bar = frame_->scroll_bar();
  EXPECT_EQ(bar->maximum(), 100);
  bar->setSliderPosition(50);
  EXPECT_EQ(current_document->current_line, 20000);
  bar->setSliderPosition(100);  // the end of the scale: the last line
  EXPECT_EQ(current_document->current_line, 39999);
}

TEST_F(EditorWindowTest, TheIdleTimerRunsTimerMacros) {
  open({file_});
  to_text();
  EXPECT_TRUE(frame_->timer_running(IDLE_TIMER_ID));
  EXPECT_EQ(frame_->timer_interval(IDLE_TIMER_ID), 3000);
  static std::uint64_t now = 1000000;
  set_editor_clock([] { return now; });
  register_timer_macro(1, "'T'");
  now += 1500;
  front_end_timer(IDLE_TIMER_ID);  // the tick, run directly
  EXPECT_EQ(row_text(0, 3), "T\xA4\xA4");
  front_end_timer(IDLE_TIMER_ID);  // not due again yet
  EXPECT_EQ(row_text(0, 3), "T\xA4\xA4");
  set_editor_clock(nullptr);
  // The hint timer is the host's to start and kill.
  editor_host().start_timer(HINT_TIMER_ID, 3000);
  EXPECT_TRUE(frame_->timer_running(HINT_TIMER_ID));
  editor_host().kill_timer(HINT_TIMER_ID);
  EXPECT_FALSE(frame_->timer_running(HINT_TIMER_ID));
}

TEST_F(EditorWindowTest, TheCaretTakesItsShapeAtTheBottomOfItsRow) {
  open({file_});
  Velnor* edit = frame_->edit_window();
  set_caret_cell(2, 5, 0);
  editor_host().set_caret(2, 5);
  const int w = edit->cell_width(), band = edit->row_height();
  // Two scan rows: two pixels high, one cell wide.
  editor_host().set_caret_shape(12, 13, 1, 0);
  EXPECT_EQ(edit->caret_rect(), QRect(5 * w, 3 * band - 2, w, 2));
  editor_host().set_caret_shape(1, 13, 1, 0);  // more than three scan rows: the whole height
  EXPECT_EQ(edit->caret_rect(), QRect(5 * w, 3 * band - edit->char_height(), w, edit->char_height()));
  editor_host().set_caret_shape(11, 13, 2, 0);  // three rows, two cells wide
  EXPECT_EQ(edit->caret_rect(), QRect(5 * w, 3 * band - 3, 2 * w, 3));
  editor_host().set_caret_shape(11, 13, 2, -1);
  EXPECT_TRUE(edit->caret_rect().isEmpty());
}

TEST(UserGlyphs, GlyphIndexOfUserDefinedCodes) {
  const struct { int lead, trail, index; } cases[] = {
      {0xFA, 0x40, 0},    {0xFA, 0xA1, 63},  {0xFE, 0xFE, 784}, {0x8E, 0x40, 785},
      {0xA0, 0xFE, 3767}, {0x81, 0x40, 3768}, {0x8D, 0xFE, 5808}, {0xA4, 0x40, -1},
      {0xFA, 0x3F, -1},   {0xFA, 0x7F, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(eudc_glyph_index(c.lead, c.trail), c.index) << std::hex << c.lead << c.trail;
}

TEST_F(EditorWindowTest, UserDefinedCharactersAreDrawnFromTheirDots) {
  // usrfont.15m with one glyph, FA40: its top dot row all set.
  std::string file(256, '\0');
  std::string record(34, '\0');
  record[2] = '\x00';
  record[3] = '\xE0';  // U+E000: glyph index 0
  record[4] = record[5] = '\xFF';
  file += record;
  std::ofstream(dir_ / "usrfont.15m", std::ios::binary) << file;
  open({file_});
  ASSERT_EQ(apply_dos_user_font(dir_.string(), 16), 0);
  EXPECT_EQ(user_glyph_table.count, 1);
  EXPECT_TRUE(is_user_glyph_code(0xFA, 0x40));
  unsigned char* previous = draw_to_display();
  put_cell(3, 0, 0xFA, 0x0F);  // white on black
  put_cell(3, 1, 0x40, 0x0F);
  put_cell(3, 4, 0xFA, 0x0F);  // no glyph for FA41: a crossed box
  put_cell(3, 5, 0x41, 0x0F);
  set_draw_target(previous);
  Velnor* edit = frame_->edit_window();
  const QImage image = edit->grab().toImage();
  const int y = 3 * edit->row_height(), w = edit->cell_width();
  int top_row_white = 0, second_row_white = 0;
  for (int x = 0; x < 2 * w; ++x) {
    top_row_white += image.pixel(x, y) == qRgb(255, 255, 255);
    second_row_white += image.pixel(x, y + 1) == qRgb(255, 255, 255);
  }
  EXPECT_EQ(top_row_white, 2 * w);
  EXPECT_EQ(second_row_white, 0);
  // The crossed box: its diagonal crosses the middle of the square.
  EXPECT_EQ(image.pixel(4 * w + 8, y + 8), qRgb(255, 255, 255));
  // Switched off, the codes are plain text again.
  ASSERT_EQ(apply_dos_user_font("OFF", 16), 0);
  EXPECT_FALSE(is_user_glyph_code(0xFA, 0x40));
}

TEST_F(EditorWindowTest, ControlBytesShowAsBlanksAndFormFeedAsItsSymbol) {
  open({file_});
  unsigned char* previous = draw_to_display();
  fill_cell_blanks(4, 0, 10, 0x0F);
  put_cell(4, 1, 0x0C, 0x0F);  // form feed
  put_cell(4, 3, 0x01, 0x0F);  // other control bytes: blanks
  put_cell(4, 5, 0xA4, 0x0F);  // a lead before a byte below 0x40 stands alone
  put_cell(4, 6, 0x31, 0x0F);
  set_draw_target(previous);
  Velnor* edit = frame_->edit_window();
  const QImage image = edit->grab().toImage();
  const int w = edit->cell_width(), y = 4 * edit->row_height();
  auto lit = [&](int column) {
    int n = 0;
    for (int x = column * w; x < (column + 1) * w; ++x)
      for (int dy = 0; dy < edit->row_height(); ++dy) n += image.pixel(x, y + dy) == qRgb(255, 255, 255);
    return n;
  };
  EXPECT_GT(lit(1), 5);
  EXPECT_EQ(lit(3), 0);
  EXPECT_EQ(lit(5), 0);
  EXPECT_GT(lit(6), 0);  // the "1" after it is drawn as itself
}

TEST_F(EditorWindowTest, TheFrameFitsTheGridAndMovesWhereAsked) {
  open({file_});
  set_grid_size(60, 20);
  editor_host().fit_frame_to_grid();
  QApplication::processEvents();
  Velnor* edit = frame_->edit_window();
  EXPECT_EQ(edit->width(), 60 * edit->cell_width());
  EXPECT_EQ(edit->height(), 20 * edit->row_height());
  EXPECT_EQ(cell_screen.columns, 60);
  EXPECT_EQ(cell_screen.rows, 20);
  // A larger font: the cells grow and the frame grows around them.
  DisplayRequest bigger;
  bigger.columns = 50;
  bigger.rows = 15;
  bigger.font_width = bigger.font_height = 24;
  ASSERT_EQ(set_display_size(bigger), 1);
  QApplication::processEvents();
  EXPECT_EQ(edit->cell_width(), 12);
  EXPECT_EQ(edit->width(), 50 * 12);
  EXPECT_EQ(edit->height(), 15 * edit->row_height());
  EXPECT_EQ(cell_screen.columns, 50);
  EXPECT_EQ(run_macro("[windowpos 10,20,700,500]"), 0);
  QApplication::processEvents();
  EXPECT_EQ(frame_->frameGeometry(), QRect(10, 20, 700, 500));
  EXPECT_EQ(run_macro("[windowpos 30,40]"), 0);  // the size stays
  EXPECT_EQ(frame_->frameGeometry(), QRect(30, 40, 700, 500));
  EXPECT_EQ(run_macro("[windowpos UL]"), 0);
  EXPECT_EQ(frame_->frameGeometry().topLeft(), QPoint(0, 0));
}

TEST_F(EditorWindowTest, TheFirstRestoreWithoutASavedPlaceIsMinwindow) {
  main_ini_write("SET", "WindowX", "-999");
  open({file_});
  frame_->showMaximized();
  QApplication::processEvents();
  EXPECT_EQ(frame_window_state, 1);
  frame_->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(frame_window_state, 2);
  EXPECT_EQ(cell_screen.columns, 80);
}

TEST_F(EditorWindowTest, DialogsOpenNearTheCursorOrCentred) {
  open({file_});
  Velnor* edit = frame_->edit_window();
  QWidget dialog;
  dialog.resize(100, 50);
  event_kind = 1;  // the last event was a key: near the cursor at row 0, column 0
  place_window_near_cursor(&dialog, 0);
  EXPECT_EQ(dialog.pos(), QPoint(3 * edit->pair_width() / 2, 2 * edit->row_height() + edit->char_height() / 2));
  EXPECT_EQ(caret_screen_point(), edit->mapToGlobal(QPoint(3 * edit->pair_width() / 2,
                                                           2 * edit->row_height() + edit->char_height() / 2)));
  event_kind = 2;  // after a click: below the clicked row
  last_mouse_point = QPoint(40, 3 * edit->row_height() + 1);
  place_window_near_cursor(&dialog, 0);
  EXPECT_EQ(dialog.pos(), QPoint(40, 5 * edit->row_height() + edit->char_height() / 2));
  frame_->setGeometry(0, 0, 700, 500);
  QApplication::processEvents();
  center_on_main_window(&dialog);
  EXPECT_EQ(dialog.pos(), QPoint((frame_->frameGeometry().width() - 100) / 2, (frame_->frameGeometry().height() - 50) / 2));
  event_kind = 0;
}

TEST_F(EditorWindowTest, TheMouseBlockEndsWithItsMessage) {
  open({file_});
  mouse_block = true;
  editor_host().post_frame_message(WM_RELEASE_MOUSE_BLOCK);
  EXPECT_TRUE(mouse_block);  // not before the running command is done
  QApplication::processEvents();
  EXPECT_FALSE(mouse_block);
}

TEST_F(EditorWindowTest, ClosingAsksAndAFailedQuestionKeepsTheEditor) {
  open({file_});
  to_text();
  QTest::keyClicks(frame_->edit_window(), "x");
  // The quit question's hook fails: the editor stays.
  define_user_macro("allquitask", "[no_such_command]");
  EXPECT_FALSE(frame_->close());
  EXPECT_FALSE(editor_exited);
  EXPECT_TRUE(frame_->isVisible());
  // A hook that quits everything asks; discarding lets the window go.
  define_user_macro("allquitask", "[all quit]");
  boxes_->answers = {QMessageBox::Discard};
  EXPECT_TRUE(frame_->close());
  EXPECT_TRUE(editor_exited);
}

// CARETBLINK stops and restarts the caret's blinking; FONT changes the
// face the cells are painted in.
TEST_F(EditorWindowTest, CaretBlinkAndFontOptionsReachTheWindow) {
  open({file_});
  EXPECT_TRUE(frame_->edit_window()->caret_blinking());
  ASSERT_EQ(run_macro("[set caretblink off]"), 0);
  EXPECT_FALSE(frame_->edit_window()->caret_blinking());
  ASSERT_EQ(run_macro("[set caretblink on]"), 0);
  EXPECT_TRUE(frame_->edit_window()->caret_blinking());
  ASSERT_EQ(run_macro("[set font AR PL UMing TW]"), 0);
  frame_->edit_window()->repaint();
  EXPECT_EQ(screen_metrics.face, "AR PL UMing TW");
}

}  // namespace
