// A real mouse click on the edit window runs the mouse-l key and moves the
// cursor to the cell under the pointer.
#include <QTest>

#include "editor/command/input_events.h"
#include "editor/host/mouse_hooks.h"
#include "editor/qt/tests/window_fixture.h"

using namespace window_test;

namespace {

std::pair<int, int> caret() {
  int row = -1, column = -1;
  get_caret_cell(row, column);
  return {row, column};
}

TEST_F(EditorWindowTest, ClickMovesCursorToTheCell) {
  std::ofstream(file_, std::ios::binary) << "abcd\r\nsecond line\r\nthird\r\n";
  open({file_});
  to_text();
  Velnor* edit = frame_->edit_window();
  const auto at = [edit](int row, int column) {
    return QPoint(column * edit->pair_width() / 2 + 1, row * edit->row_height() + 2);
  };
  QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, at(1, 4));
  EXPECT_EQ(current_key, KEY_MOUSE_L);
  EXPECT_EQ(caret(), std::make_pair(1, 4));
  QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, at(2, 2));
  EXPECT_EQ(caret(), std::make_pair(2, 2));
  EXPECT_FALSE(any_mouse_button_down());
}

}  // namespace
