// The cell grid: writers, clipping at the grid's edge, the rows the painter
// is asked to repaint, colours, and the current document drawn into cells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/session/engine_session.h"
#include "editor/core/host.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/window_display.h"

namespace {

// Collects the row ranges it is asked to paint, so a test can compare them exactly or show that
// nothing was painted.
struct PaintRecorder : EditorHost {
  std::vector<std::pair<int, int>> painted;
  void paint_cell_rows(int first, int last) override { painted.emplace_back(first, last); }
};

// Gives each test a fresh grid of 10 columns and 6 rows, small enough that the row and grid ends
// are easy to reach.
class CellScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_editor_host(&host);
    init_cell_screen(10, 6);
    // Forgets whatever setting up the grid painted, so a test sees just its own requests.
    host.painted.clear();
  }
  void TearDown() override {
    free_work_cells();
    // The host is a member of the fixture, so the pointer to it must be gone before the fixture is
    // destroyed.
    set_editor_host(nullptr);
  }
  // A cell is two bytes, the character and then its attribute, so the characters are at the even
  // offsets.
  static std::string chars(const unsigned char* at, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(at[2 * i]);
    return s;
  }
  PaintRecorder host;
};

TEST_F(CellScreenTest, WorkCellWritersSetCharactersAndAttributes) {
  fill_cells(0, 0, 5, 9, 0x1F);
  put_cell_string(0, 8, "abcd", 0);  // runs across the row end, keeps colours
  EXPECT_EQ(chars(cell_address(0, 8), 4), "abcd");
  // The 'd' landed here, and attribute 0 left the colour of the earlier fill.
  EXPECT_EQ(cell_address(1, 1)[1], 0x1F);
  put_cell_field(2, 0, "ab", 5, 0x24);
  EXPECT_EQ(chars(cell_address(2, 0), 5), "ab   ");
  // Column 4 is the last of the three padding blanks and takes the field's colour; column 5 lies
  // outside the field and does not.
  EXPECT_EQ(cell_address(2, 4)[1], 0x24);
  EXPECT_EQ(cell_address(2, 5)[1], 0x1F);
  fill_cell_attributes(3, 2, 99, 99, 0x70);  // bottom and right lowered to the grid
  EXPECT_EQ(cell_address(5, 9)[1], 0x70);
  EXPECT_EQ(cell_address(3, 1)[1], 0x1F);
  fill_cell_attributes(-1, 0, 5, 9, 0x00);   // a negative corner writes nothing
  EXPECT_EQ(cell_address(5, 9)[1], 0x70);
  EXPECT_TRUE(host.painted.empty()) << "work-cell writers must not paint";
}

TEST_F(CellScreenTest, WritersClipAtTheEndOfTheGrid) {
  // Marks the first byte after the grid, at offset 120 for 60 cells of two bytes. A writer that
  // runs one cell too far would change it.
  unsigned char* past_end = cell_screen.draw_target + cell_screen.size_bytes;
  past_end[0] = 'Z';
  // Two cells are left from here, so half of the text has to be dropped.
  put_cell_string(5, 8, "xyz!", 0x11);
  put_cell_field(5, 9, "long", 30, 0x11);
  fill_cell_chars(5, 5, '-', 100, 0x11);
  put_cell(6, 0, 'q', 0x11);
  // One row too low, then one column too far right. Without a column check, column 10 of row 0
  // would be the first cell of row 1, which is what the last expectation looks at.
  put_cell(0, 10, 'q', 0x11);
  EXPECT_EQ(past_end[0], 'Z');
  EXPECT_EQ(chars(cell_address(5, 5), 5), "-----");
  EXPECT_NE(cell_address(1, 0)[0], 'q');
}

TEST_F(CellScreenTest, GridIsClampedAndTheLargestGridFitsTheCells) {
  // Both sizes are above the limits and come down to 256 by 128, or 65536 bytes at two a cell.
  set_grid_size(300, 200);
  EXPECT_EQ(cell_screen.columns, 256);
  EXPECT_EQ(cell_screen.rows, 128);
  EXPECT_EQ(cell_screen.size_bytes, CELL_BUFFER_BYTES);
  clear_screen_area(0x1F);  // every cell of the largest grid is writable
  put_cell(127, 255, 'E', 0x1F);
  refresh_screen();         // no document: nothing is painted
  current_document = nullptr;
  // Brings the work cells to the display, where the character written in the very last cell must
  // then be found.
  paint_changed_rows(cell_screen.draw_target, cell_screen.size_bytes, 0, 0);
  EXPECT_EQ(display_cell_address(127, 255)[0], 'E');
  EXPECT_EQ(display_cell_address(128, 0), nullptr);
}

TEST_F(CellScreenTest, OnlyChangedRowsAreRepainted) {
  // Makes the display equal to the work cells first; otherwise rows that differed from the start
  // would be reported with the three changed below.
  paint_changed_rows(cell_screen.draw_target, cell_screen.size_bytes, 0, 0);
  host.painted.clear();
  put_cell(1, 3, 'a', 0x1F);
  put_cell(2, 0, 'b', 0x1F);
  put_cell(4, 9, 'c', 0x1F);
  paint_changed_rows(cell_screen.draw_target, cell_screen.size_bytes, 0, 0);
  // Neighbouring rows 1 and 2 are joined into one range, while row 4 stands alone because row 3
  // did not change.
  EXPECT_EQ(host.painted, (std::vector<std::pair<int, int>>{{1, 2}, {4, 4}}));
  host.painted.clear();
  paint_changed_rows(cell_screen.draw_target, cell_screen.size_bytes, 0, 0);
  EXPECT_TRUE(host.painted.empty());
}

TEST_F(CellScreenTest, DrawingToTheDisplayShowsAtOnce) {
  unsigned char* previous = draw_to_display();
  EXPECT_TRUE(is_drawing_to_display());
  put_cell_string(3, 0, "msg", 0);  // attribute 0 writes nothing on the display
  EXPECT_EQ(chars(display_cell_address(3, 0), 3), "   ");
  // Columns 8 and 9 of row 3 take two letters and row 4 the third, so the paint request must cover
  // both rows.
  put_cell_string(3, 8, "msg", 0x0E);  // two rows touched
  EXPECT_EQ(chars(display_cell_address(3, 8), 3), "msg");
  EXPECT_EQ(host.painted.back(), (std::pair<int, int>{3, 4}));
  put_cell(0, 0, 'k', 0);  // keeps the display cell's attribute
  EXPECT_EQ(display_cell_address(0, 0)[1], 7);
  fill_cell_attributes(5, 0, 5, 9, 0x4E);
  EXPECT_EQ(display_cell_address(5, 9)[1], 0x4E);
  set_draw_target(previous);
  EXPECT_FALSE(is_drawing_to_display());
  unsigned char buffer[8];
  // Two cells remain from row 5, column 8, which makes 4 bytes although 100 were asked for; this
  // is also why a buffer of 8 is enough.
  EXPECT_EQ(read_display_cells(buffer, 100, 5, 8), 4);  // cut at the grid's end
}

TEST(ColourWords, RecognisedByFirstAndThirdLetter) {
  // The first letter alone can't tell black, blue and brown apart; the third gives a, u and o. A
  // plus sign adds 8, so blue goes from 1 to 9 and white from 7 to 15. An unknown word and one
  // with no third letter both give -1.
  const struct { const char* word; int index; } cases[] = {
      {"black", 0}, {"BLUE", 1}, {"green", 2}, {"cyan", 3}, {"red", 4}, {"magenta", 5},
      {"brown", 6}, {"white", 7}, {"white+", 15}, {"blue+", 9}, {"yellow", -1}, {"ab", -1}};
  for (const auto& c : cases) {
    // The error number is global and has to be cleared for each word, or one failure would show up
    // in the next case.
    error_number = 0;
    EXPECT_EQ(colour_index(c.word, static_cast<int>(std::string(c.word).size())), c.index) << c.word;
    EXPECT_EQ(error_number, c.index < 0 ? 10 : 0) << c.word;
  }
  error_number = 0;
}

TEST(ColourItems, DefaultsLeaveAnItemTheUserSetOnce) {
  init_default_colors();
  // A colour item is the foreground plus 16 times the background.
  EXPECT_EQ(color_items[0], 1 + 16 * 15);
  EXPECT_EQ(color_items[11], 0 + 16 * 14);
  // The mark protects the user's colour through one call, which also removes it. The second call
  // therefore finds an ordinary item and sets the default of 15.
  color_items[4] = 0x2E | COLOR_ITEM_USER_MARK;
  init_default_colors();
  EXPECT_EQ(color_items[4], 0x2E);
  init_default_colors();
  EXPECT_EQ(color_items[4], 15);
}

TEST(WindowDisplay, DocumentTextAndStatusLineInTheCells) {
  namespace fs = std::filesystem;
  // The process number in the name keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("cells_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string big5_line = "\xA4\xA4\xA4\xE5 text";  // two Big5 characters, then ASCII
  { std::ofstream(dir / "a.txt", std::ios::binary) << big5_line << "\r\nsecond\r\n"; }
  PaintRecorder host;
  set_editor_host(&host);
  ASSERT_EQ(init_engine('E'), 0);
  init_cell_screen(40, 8);
  HeadlessRun run;
  run.files.push_back((dir / "a.txt").string());
  // Puts the cursor on the second line, so that the caret check below is not met by a cursor that
  // never left the top.
  run.macro = "[down]";
  ASSERT_EQ(run_headless(run).error_number, 0);
  redraw_screen();
  unsigned char row[80];
  // One row of 40 cells is 80 bytes.
  ASSERT_EQ(read_display_cells(row, 80, 0, 0), 80);
  std::string text;
  // Each Big5 character fills two cells, one byte in each, so the line takes 4 cells and then 5
  // for the blank and the word.
  for (int i = 0; i < 9; ++i) text += static_cast<char>(row[2 * i]);
  EXPECT_EQ(text, big5_line);
  EXPECT_EQ(row[1], color_items[0]);
  read_display_cells(row, 80, status_geometry.status_row, 0);
  // The status line begins with the file's name and extension.
  std::string status;
  for (int i = 0; i < 5; ++i) status += static_cast<char>(row[2 * i]);
  EXPECT_EQ(status, "a.txt");
  int caret_row = -1, caret_column = -1;
  get_caret_cell(caret_row, caret_column);
  // The caret follows the cursor: in the text (second line) or on the command row.
  const bool in_command = current_document->flags & DOC_IN_COMMAND_LINE;
  EXPECT_EQ(caret_row, in_command ? status_geometry.message_row : current_document->cursor_row);
  EXPECT_NE(std::string(frame_title()).find("a.txt"), std::string::npos);
  // [redraw] writes the window again over whatever was drawn into it.
  put_cell_string(0, 0, "garbage", 0x4F);
  run_macro("[redraw]");
  read_display_cells(row, 80, 0, 0);
  // The first byte of the line's first Big5 character is back in place of the 'g'.
  EXPECT_EQ(row[0], 0xA4);
  EXPECT_EQ(row[1], color_items[0]);
  // [areacolor] colours a rectangle of the cells; a bad colour word is error 79.
  const struct { const char* macro; int error; int attribute; } areas[] = {
      {"[areacolor 1,1,1+1,3,white+,blue]", 0, 15 + 16 * 1},
      {"[areacolor 1,1,2,3,pink,blue]", ERR_BAD_COMMAND, -1},
      {"[areacolor 1,1,2]", ERR_BAD_COMMAND, -1},
  };
  // The numbers count from 1 and may be expressions: 1+1 is the bottom row 2. Cell (1, 2), counted
  // from 0, is the rectangle's last corner, and (1, 3) just right of it must keep the text colour.
  // An attribute of -1 marks a case that should fail, where no cells are checked.
  for (const auto& a : areas) {
    error_number = 0;
    run_macro(a.macro);
    EXPECT_EQ(error_number, a.error) << a.macro;
    if (a.attribute >= 0) {
      EXPECT_EQ(cell_address(1, 2)[1], a.attribute);
      EXPECT_EQ(cell_address(1, 3)[1], color_items[0]);
    }
  }
  error_number = 0;
  // [set color] by the item's two letters: "BK" has the key of item 0.
  run_macro("[set color BK white+ blue]");
  EXPECT_EQ(error_number, 0);
  EXPECT_EQ(color_items[0], 15 + 16 * 1);
  error_number = 0;
  // A bad colour word must leave the item as the previous command set it, not half changed.
  run_macro("[set color BK pink blue]");
  EXPECT_NE(error_number, 0);
  EXPECT_EQ(color_items[0], 15 + 16 * 1);
  error_number = 0;
  // The recorder is a local object, so the engine and the cells are shut down while it still
  // exists and the host pointer is cleared before the test returns.
  shutdown_engine();
  free_work_cells();
  set_editor_host(nullptr);
  fs::remove_all(dir);
}

}  // namespace
