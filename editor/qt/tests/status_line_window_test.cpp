// The status line and the text window as the window is resized: the line
// and column keep two blanks between them and never cover the input
// mode's field or the typing mode, at any width; a window shrunk to its
// smallest and enlarged again shows the text from its top, not empty rows
// below its end.
#include <QSize>

#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/qt/edit_window.h"
#include "editor/qt/frame_window.h"
#include "editor/qt/tests/desktop_window_fixture.h"

using namespace window_test;

namespace {

class StatusLineWindowTest : public DesktopWindowTest {
 protected:
  StatusLineWindowTest() { language_ = 'C'; }
  // The frame resized so that the grid has this many columns and rows.
  void resize_grid(int columns, int rows) {
    const Velnor* edit = frame_->edit_window();
    const QSize around = frame_->size() - edit->size();
    frame_->resize(columns * edit->cell_width() + around.width(), rows * edit->row_height() + around.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell_screen.columns == columns && cell_screen.rows == rows; }))
        << cell_screen.columns << " x " << cell_screen.rows;
    front_end_after_input();
  }
};

TEST_F(StatusLineWindowTest, TheFieldsNeverCoverEachOtherAtAnyWidth) {
  {
    std::ofstream out(file_, std::ios::binary);
    for (int i = 0; i < 123456; ++i) out << "x\r\n";
  }
  open({file_});
  activate();
  key("Esc");
  const std::string input_mode = b5("【英數：半形】");
  const std::string typing_mode = b5("插入");
  for (const long line : {7L, 123456L}) {
    ASSERT_EQ(run_macro(("[line " + std::to_string(line) + "]").c_str()), 0);
    for (int columns = 30; columns <= 80; columns += 1) {
      resize_grid(columns, 25);
      const std::string status = status_row();
      const std::string where = std::to_string(columns) + " columns: " + status;
      // The numbers with two blanks at least between them, whole.
      const std::size_t numbers = status.find(std::to_string(line) + "  ");
      ASSERT_NE(numbers, std::string::npos) << where;
      const std::size_t column = status.find_first_not_of(' ', numbers + std::to_string(line).size());
      ASSERT_NE(column, std::string::npos) << where;
      EXPECT_EQ(status.substr(column, 2), "1 ") << where;
      // The typing mode whole after them, the input mode whole before them
      // or not at all.
      EXPECT_EQ(status.find(typing_mode), static_cast<std::size_t>(columns - 7)) << where;
      const std::size_t mode = status.find(input_mode);
      if (mode != std::string::npos) {
        EXPECT_LT(mode + input_mode.size(), numbers) << where;
      } else {
        EXPECT_EQ(status.find(b5("【")), std::string::npos) << "a part of the input mode shows at " << where;
      }
      if (columns >= 50) {
        EXPECT_NE(mode, std::string::npos) << "room enough for the input mode at " << where;
      }
    }
  }
}

TEST_F(StatusLineWindowTest, AWindowEnlargedAgainShowsTheTextFromItsTop) {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "line " + std::to_string(i) + "\r\n";
  open_active(text);
  const int rows = cell_screen.rows;
  key("Ctrl-End");
  ASSERT_EQ(current_document->current_line, 11);
  ASSERT_EQ(row_text(0, 6), "line 1");
  resize_grid(40, 10);  // the smallest: the cursor's line stays in sight
  EXPECT_EQ(row_text(current_document->cursor_row, 7), "line 12");
  resize_grid(80, rows);
  EXPECT_EQ(row_text(0, 6), "line 1") << "the window stayed scrolled down";
  EXPECT_EQ(current_document->cursor_row, 11);
  EXPECT_EQ(row_text(11, 7), "line 12");
}

}  // namespace
