// The status line's fields, the clock and its chime, the frame title, the
// end-of-text marker, a Big5 character cut by the window's left edge and
// the light bar that lives only in the display cells.
#include <ctime>

#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/document/document_ring.h"
#include "editor/document/typing_basics.h"
#include "editor/shell/status_line.h"
#include "screen_fixture.h"

namespace {

using StatusLineTest = ScreenTest;

// The tests set this before each idle tick, so clock and chime run on chosen times.
std::time_t fake_now = 0;
std::time_t fake_clock() { return fake_now; }

// Months count from 0, so 5 is June and the clock shows 06/05. With tm_isdst at -1, mktime works
// out daylight saving itself and the hour stays as given.
std::time_t local_time(int hour, int minute) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 5;
  t.tm_mday = 5;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST_F(StatusLineTest, FileNameModesPositionAndTheModifiedMark) {
  open_numbered(10);
  run("[line 5]");
  redraw_screen();
  // With 25 rows the full window's text ends on row 21 and the status line is two rows below it.
  const int row = status_geometry.status_row;
  EXPECT_EQ(row, 23);
  EXPECT_EQ(text(row, 0, 9), "a.txt    ");
  EXPECT_EQ(attribute(row, 0), color_items[4] & 0xFF);
  // The input mode follows the name: English, half shape.
  EXPECT_EQ(text(row, 10, 14), "\xA1\x69\xAD\x5E\xBC\xC6\xA1\x47\xA5\x62\xA7\xCE\xA1\x6A");
  // The position field is placed from the right edge: it starts at column 62 in Chinese and at 61
  // otherwise.
  const int offset = is_chinese_language() ? 18 : 19;
  EXPECT_EQ(text(row, 80 - offset, 11), "5      1   ");
  const std::string mode = message_file_text(106);  // insert
  EXPECT_EQ(text(row, 73, static_cast<int>(mode.size())), mode);

  run("\"X\"");
  redraw_screen();
  // The mark falls inside the nine-column name field, so the fields after it do not move; the
  // colour changes from item 4 to item 3.
  EXPECT_EQ(text(row, 0, 9), "a.txt *  ");
  EXPECT_EQ(attribute(row, 0), color_items[3] & 0xFF);
  EXPECT_EQ(text(row, 80 - offset, 11), "5      2   ");
}

TEST_F(StatusLineTest, ClockInTwelveHourFormChimesOncePerHalfHour) {
  open_numbered(3);
  set_status_clock(fake_clock);
  run("[set timer 12]");
  fake_now = local_time(14, 30);
  host.sounds.clear();
  status_line_idle_tick();
  unsigned char cells[22];
  // Each cell is a character byte and an attribute byte, so 22 bytes hold the clock's 11
  // characters, at the even offsets.
  ASSERT_EQ(read_display_cells(cells, 22, 23, 48), 22);
  std::string shown;
  for (int i = 0; i < 11; ++i) shown += static_cast<char>(cells[2 * i]);
  EXPECT_EQ(shown, "06/05 02:30") << "drawn straight into the display cells";
  EXPECT_EQ(text(23, 48, 11), "06/05 02:30");
  EXPECT_EQ(host.sounds.size(), 1u);
  EXPECT_EQ(message_line.shown, message_file_text(182));
  status_line_idle_tick();
  EXPECT_EQ(host.sounds.size(), 1u) << "one chime per half hour";
  fake_now = local_time(14, 31);
  // The tick at 14:31, off the half hour, arms the chime again; the one at 15:00 can then sound.
  status_line_idle_tick();
  EXPECT_TRUE(chime_armed);
  fake_now = local_time(15, 0);
  status_line_idle_tick();
  EXPECT_EQ(host.sounds.size(), 2u);
  EXPECT_EQ(text(23, 48, 11), "06/05 03:00");

  run("[set timer 24]");
  fake_now = local_time(23, 5);
  status_line_idle_tick();
  EXPECT_EQ(text(23, 48, 11), "06/05 23:05");
  // A narrow line has no clock.
  set_grid_size(60, 25);
  redraw_screen();
  // The clock stood 32 columns from the right edge (80 - 48), which is column 28 on a line of 60.
  EXPECT_EQ(text(23, 28, 11), std::string(11, ' '));
  // Fixed time must not carry over into later tests.
  set_status_clock(nullptr);
}

TEST_F(StatusLineTest, FrameTitleWithTheNameOrTheCaption) {
  open_numbered(3);
  redraw_screen();
  const std::string name = current_document->name;
  // The edition's product title first.
  EXPECT_EQ(last_frame_title(), "TarvexXP(V8.0) \xA2\x77 " + name + "  ");
  ASSERT_EQ(run("[line 1]\"X\""), 0);
  redraw_screen();
  EXPECT_EQ(text(0, 0, 7), "Xline 1");
  // The star takes the place of the second trailing space, so the title keeps its length.
  EXPECT_EQ(last_frame_title(), "TarvexXP(V8.0) \xA2\x77 " + name + " *");
  const int titles = host.titles;
  redraw_screen();
  EXPECT_EQ(host.titles, titles) << "the title is set only when it changed";
  run("[set caption My work]");
  redraw_screen();
  // The caption replaces both the name and the modified mark, although the document is still
  // changed.
  EXPECT_EQ(last_frame_title(), "TarvexXP(V8.0) \xA2\x77 My work");
  EXPECT_STREQ(frame_title(), last_frame_title().c_str());
}

TEST_F(StatusLineTest, EndOfTextMarkerAndABig5CharacterCutAtTheLeftEdge) {
  // The literal is split because a, b and c are hex digits and would otherwise be read as part of
  // the \xE5 escape.
  open("b.txt", {"\xA4\xA4\xA4\xE5" "abc", "two", "three"});
  redraw_screen();
  const std::string marker = message_file_text(112);
  ASSERT_FALSE(marker.empty());
  EXPECT_EQ(text(3, 0, static_cast<int>(marker.size())), marker);
  // The marker has the text colour with bit 8 set, on the row after the last of the three lines.
  EXPECT_EQ(attribute(3, 0), (color_items[0] & 0xFF) | 8);
  EXPECT_EQ(text(4, 0, 5), "     ");
  current_document->left_column = 1;
  redraw_window();
  // Column 1 is the second byte of the first character, so it shows as a blank. Both its bytes are
  // A4, so only a walk from the line's start can tell the halves apart.
  EXPECT_EQ(text(0, 0, 6), " \xA4\xE5" "abc");
}

TEST_F(StatusLineTest, LightBarOnlyInTheDisplayCells) {
  open_numbered(10);
  run("[line 3][set lightbar on]");
  redraw_screen();
  unsigned char cells[160];
  ASSERT_EQ(read_display_cells(cells, 160, 2, 0), 160);
  const int fg = color_items[0] & 0x0F;
  // The bar keeps the text's foreground and adds colour item 11. Odd offsets are attributes: 1 is
  // the first column's, 159 the last one's.
  EXPECT_EQ(cells[1], fg + (color_items[11] & 0xFF));
  EXPECT_EQ(cells[159], fg + (color_items[11] & 0xFF));
  EXPECT_EQ(attribute(2, 0), color_items[0] & 0xFF) << "the work cells never hold the bar";
  read_display_cells(cells, 160, 3, 0);
  EXPECT_EQ(cells[1], color_items[0] & 0xFF);
  run("[set lightbar off]");
  redraw_screen();
  read_display_cells(cells, 160, 2, 0);
  EXPECT_EQ(cells[1], color_items[0] & 0xFF);
}

}  // namespace

namespace {

TEST_F(StatusLineTest, MarginsFieldReplacesTheClock) {
  open_numbered(3);
  // The clock is switched on first, so that the margins field has something to replace at column
  // 48.
  run("[set timer 24]");
  run("[set margins 1 72 5]");
  redraw_screen();
  // 邊界 [ and the numbers of the document's margins command.
  EXPECT_EQ(text(23, 48, 13), "\xC3\xE4\xAC\xC9 [1 72 5]");
  run("[set margins off]");
  redraw_screen();
  // Only the label's absence is checked here, not what takes its place.
  EXPECT_NE(text(23, 48, 6), "\xC3\xE4\xAC\xC9 [");
}

}  // namespace
