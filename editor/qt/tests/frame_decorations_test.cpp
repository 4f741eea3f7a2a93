// The 3-D frame of a pop-up window drawn over the cells: the edit window is
// grabbed offscreen and the pixels of the frame's edges, its caption bar, a
// highlight and a separator are checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstring>

#include "editor/qt/edit_window.h"
#include "editor/qt/window_events.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/frame_decoration.h"

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kFlat = qRgb(192, 192, 192);

// The edit window alone: what it receives goes nowhere.
class NoEngine final : public WindowEvents {
 public:
  void key(const QKeyEvent&, bool) override {}
  void text(const QString&) override {}
  void wheel(int) override {}
  void scroll(int, int) override {}
  void timer(int) override {}
  void focus_in(bool) override {}
  void after_input() override {}
  void painted() override {}
  void first_restore() override {}
  void drop(const std::vector<std::string>&) override {}
  bool close_requested() override { return true; }
  bool mid_command() const override { return false; }
  bool layout_waits() const override { return false; }
  void command(int, int) override {}
  void frame_button(int) override {}
  bool menu_drop_down(const MenuNode*) override { return false; }
  void show_frame() override {}
  void before_asking() override {}
  void pump_mid_command(bool, int, bool) override {}
};

class FrameDecorations : public ::testing::Test {
 protected:
  void SetUp() override {
    init_cell_screen(80, 25);
    clear_frame_decoration();
    edit_.resize(80 * edit_.cell_width(), 25 * edit_.row_height());
  }
  void TearDown() override {
    clear_frame_decoration();
    free_work_cells();
  }
  QImage grab() { return edit_.grab().toImage(); }
  NoEngine engine_;
  Velnor edit_{engine_};
};

TEST_F(FrameDecorations, PopupFrameRaisedFlatSunkenWithCaption) {
  const int w = edit_.cell_width(), band = edit_.row_height();
  FrameDecoration& d = frame_decoration();
  d.kind = 1;
  d.top = 2;
  d.left = 3;
  d.bottom = 8;
  d.right = 20;
  std::strcpy(d.title, "Notes");
  const QImage image = grab();
  const int left = 3 * w, top = 2 * band, right = 21 * w - 1, bottom = 9 * band - 1;
  const int mid_y = (top + bottom) / 2 + band, mid_x = (left + right) / 2;
  // Outermost outline raised, the middle one flat, the innermost sunken.
  EXPECT_EQ(image.pixel(left, mid_y), kWhite);
  EXPECT_EQ(image.pixel(right, mid_y), kGrey);
  EXPECT_EQ(image.pixel(mid_x, top), kWhite);
  EXPECT_EQ(image.pixel(mid_x, bottom), kGrey);
  EXPECT_EQ(image.pixel(left + 1, mid_y), kFlat);
  EXPECT_EQ(image.pixel(right - 1, mid_y), kFlat);
  EXPECT_EQ(image.pixel(left + 2, mid_y), kGrey);
  EXPECT_EQ(image.pixel(right - 2, mid_y), kWhite);
  EXPECT_EQ(image.pixel(mid_x, bottom - 2), kWhite);
  // The caption bar in the active caption colour, from three pixels inside.
  const QRgb caption = QApplication::palette().color(QPalette::Active, QPalette::Highlight).rgb();
  EXPECT_EQ(image.pixel(right - 4, top + 5), caption);
  EXPECT_EQ(image.pixel(left + 3, top + band + 3), caption);
  EXPECT_NE(image.pixel(left + 3, top + band + 6), caption);

  // Once the pop-up closes the frame is gone.
  clear_frame_decoration();
  const QImage plain = grab();
  EXPECT_NE(plain.pixel(left, mid_y), kWhite);
  EXPECT_NE(plain.pixel(right - 4, top + 5), caption);
}

TEST_F(FrameDecorations, SingleFrameHighlightAndSeparator) {
  const int w = edit_.cell_width(), band = edit_.row_height();
  FrameDecoration& d = frame_decoration();
  d.kind = 2;
  d.top = 1;
  d.left = 2;
  d.bottom = 10;
  d.right = 30;
  d.highlight_row = 4;
  d.separators[0] = {6, 2, 30};
  const QImage image = grab();
  const int left = 2 * w, right = 31 * w - 1;
  EXPECT_EQ(image.pixel(left, 5 * band), kWhite);
  EXPECT_EQ(image.pixel(right, 5 * band), kGrey);
  EXPECT_NE(image.pixel(left + 1, 5 * band), kFlat) << "a single outline";
  // The highlighted row: a raised outline three pixels inside the frame.
  EXPECT_EQ(image.pixel(left + 3, 4 * band + band / 2), kWhite);
  EXPECT_EQ(image.pixel(right - 3, 4 * band + band / 2), kGrey);
  // The separator: a grey line over a white one across the middle of its row.
  const int y = 6 * band + (band - 1) / 2;
  EXPECT_EQ(image.pixel(left + 40, y), kGrey);
  EXPECT_EQ(image.pixel(left + 40, y + 1), kWhite);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
