// A real mouse click on the edit window runs the mouse-l key and moves the
// cursor to the cell under the pointer.
#include <QTest>

#include "editor/command/input_events.h"
#include "editor/document/document_ring.h"
#include "editor/host/mouse_hooks.h"
#include "editor/qt/tests/window_fixture.h"

using namespace window_test;

namespace {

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

// A double click on a file link in the text opens the file at the link's line.
TEST_F(EditorWindowTest, DoubleClickOnAFileLinkOpensTheFileAtItsLine) {
  const std::string target = (dir_ / "memo.txt").string();
  std::ofstream(target, std::ios::binary) << "one\r\ntwo\r\nthree\r\nfour\r\n";
  std::ofstream(file_, std::ios::binary) << "see <file://" << target << "#line 3> here\r\n";
  open({file_});
  to_text();
  Velnor* edit = frame_->edit_window();
  const QPoint on_link(8 * edit->pair_width() / 2 + 1, 2);
  // The first click of the two puts the cursor on the link.
  QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, on_link);
  QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, on_link);
  ASSERT_NE(current_document, nullptr);
  EXPECT_EQ(current_document->name, target);
  EXPECT_EQ(current_document->current_line, 2);
}

}  // namespace
