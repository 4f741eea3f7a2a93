// The real editor window under the offscreen platform: a file opened into
// it, keys and composed Chinese text typed, the cells read back, and the
// window grabbed to check that a Big5 line is drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QInputMethodEvent>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/session/engine_session.h"
#include "editor/core/host.h"
#include "editor/qt/edit_window.h"
#include "editor/qt/frame_window.h"
#include "editor/qt/front_end.h"
#include "editor/shell/cell_screen.h"
#include "editor/document/document_ring.h"
#include "editor/qt/tests/window_fixture.h"

using namespace window_test;

namespace {

TEST_F(EditorWindowTest, ShowsTheFileAndTypingChangesTheCells) {
  open({file_});
  to_text();
  EXPECT_EQ(row_text(0, 13), "\xA4\xA4\xA4\xE5\xA4\xE5\xA6\x72 line");
  EXPECT_EQ(row_text(1, 6), "second");
  EXPECT_TRUE(frame_->windowTitle().contains("a.txt"));
  Velnor* edit = frame_->edit_window();
  QTest::keyClicks(edit, "xy");
  EXPECT_EQ(row_text(0, 4), "xy\xA4\xA4");
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClicks(edit, "!");
  EXPECT_EQ(row_text(1, 7), "second!");
  // Composed text from an input method arrives as Big5 in the cells.
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("中"));
  QApplication::sendEvent(edit, &composed);
  EXPECT_EQ(row_text(1, 9), "second!\xA4\xA4");
  int row = -1, column = -1;
  get_caret_cell(row, column);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 9);
  // The status row names the file in the status colour.
  EXPECT_NE(row_text(status_geometry.status_row, cell_screen.columns).find("a.txt"), std::string::npos);
}

TEST_F(EditorWindowTest, ABig5LineIsDrawnInPixels) {
  open({file_});
  frame_->resize(640, 400);
  QApplication::processEvents();
  const QImage image = frame_->edit_window()->grab().toImage();
  image.save(QString::fromStdString((dir_ / "window.png").string()), "PNG");
  ASSERT_TRUE(QImage(QString::fromStdString((dir_ / "window.png").string())).width() > 0);
  Velnor* edit = frame_->edit_window();
  const QRgb background = image.pixel(edit->cell_width() * 30, edit->row_height() / 2);
  // The first two Big5 characters cover cells 0..3 of row 0: some of their
  // pixels have the text colour, not the background.
  int glyph_pixels = 0;
  for (int x = 0; x < 4 * edit->cell_width(); ++x) {
    for (int y = 0; y < edit->row_height(); ++y) glyph_pixels += image.pixel(x, y) != background;
  }
  EXPECT_GT(glyph_pixels, 20);
  // A blank stretch of the same row stays background.
  int blank_pixels = 0;
  for (int x = 20 * edit->cell_width(); x < 24 * edit->cell_width(); ++x) {
    for (int y = 0; y < edit->row_height(); ++y) blank_pixels += image.pixel(x, y) != background;
  }
  EXPECT_EQ(blank_pixels, 0);
}

TEST_F(EditorWindowTest, EachHalfOfABig5CharacterKeepsItsCellsColours) {
  open({file_});
  // Lead cell white on blue, trail cell black on yellow, straight on the display.
  unsigned char* previous = draw_to_display();
  put_cell(2, 10, 0xA4, 0x1F);
  put_cell(2, 11, 0xA4, 0xE0);
  set_draw_target(previous);
  Velnor* edit = frame_->edit_window();
  const QImage image = edit->grab().toImage();
  const int w = edit->cell_width();
  const int y = 2 * edit->row_height();
  int left_blue = 0, right_yellow = 0, left_white = 0, right_black = 0;
  for (int x = 0; x < w; ++x) {
    for (int dy = 0; dy < edit->row_height(); ++dy) {
      const QRgb l = image.pixel(10 * w + x, y + dy), r = image.pixel(11 * w + x, y + dy);
      left_blue += l == qRgb(0, 0, 160);
      left_white += l == qRgb(255, 255, 255);
      right_yellow += r == qRgb(255, 255, 0);
      right_black += r == qRgb(0, 0, 0);
    }
  }
  EXPECT_GT(left_blue, 0);
  EXPECT_GT(left_white, 0);
  EXPECT_GT(right_yellow, 0);
  EXPECT_GT(right_black, 0);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QFont::insertSubstitution("細明體", "AR PL UMing TW");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
