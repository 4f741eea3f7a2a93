// Where a picture goes in its cell, how the cell looks, the preview size.
#include <gtest/gtest.h>

#include <QPainter>

#include "browser/core/thumbnail.h"
#include "browser/tests/fixture.h"

namespace pictavo {
namespace {

struct RectCase {
  int w, h;
  PicRect expected;
};

TEST(ThumbnailRect, Table) {
  const RectCase cases[] = {
      {400, 300, {10, 17, 129, 102}},  // wide: scaled to the cell's width
      {100, 60, {25, 35, 115, 85}},    // fits: centred, inset by 5
      {300, 400, {35, 10, 105, 109}},  // tall: scaled to the cell's height
      {120, 120, {20, 10, 120, 109}},  // square at the cell's height
      {140, 100, {10, 20, 129, 100}},  // exactly the cell's width
      {139, 119, {5, 5, 134, 114}},    // just fits
  };
  for (const auto& c : cases) EXPECT_EQ(thumbnail_rect(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(ThumbnailRect, CrossedRectanglesAreDrawnUprightInsideTheCell) {
  // A flat banner, a thin column and a tiny picture give rectangles whose
  // sides cross; drawn as they are they would come out mirrored.
  for (const QSize s : {QSize(300, 20), QSize(140, 1), QSize(5, 300), QSize(4, 4)}) {
    const PicRect r = thumbnail_rect(s.width(), s.height());
    EXPECT_TRUE(r.right < r.left || r.bottom < r.top) << s.width() << "x" << s.height();
    const QRect d = drawing_rect(r);
    EXPECT_GT(d.width(), 0);
    EXPECT_GT(d.height(), 0);
    EXPECT_TRUE(QRect(0, 0, ThumbWidth, ThumbHeight).contains(d));
  }
}

TEST(ThumbnailCell, BorderPictureAndFrame) {
  test::ensure_app();
  // Left half red, right half white: mirroring or misplacement shows.
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter(&picture).fillRect(0, 0, 200, 300, Qt::red);
  const QColor face(212, 208, 200);
  const QImage cell = make_thumb_cell(picture, picture.size(), face);
  ASSERT_EQ(cell.size(), QSize(ThumbWidth, ThumbHeight));
  EXPECT_EQ(cell.pixelColor(0, 0), QColor(Qt::white));         // raised border: top-left white
  EXPECT_EQ(cell.pixelColor(139, 119), QColor(Qt::black));     // bottom-right black
  EXPECT_EQ(cell.pixelColor(5, 5), face);                      // margin in the face colour
  EXPECT_EQ(cell.pixelColor(40, 16), QColor(Qt::black));       // frame above the picture (top 17)
  EXPECT_EQ(cell.pixelColor(40, 103), QColor(Qt::white));      // frame below it (bottom 102)
  EXPECT_EQ(cell.pixelColor(30, 60), QColor(Qt::red));         // the picture's left half on the left
  EXPECT_EQ(cell.pixelColor(110, 60), QColor(Qt::white));
}

TEST(FitPreview, Table) {
  const std::pair<QSize, QSize> cases[] = {
      {{400, 300}, {180, 135}}, {{100, 200}, {75, 150}}, {{100, 60}, {100, 60}},
      {{180, 100}, {180, 100}}, {{150, 150}, {150, 150}}, {{20000, 10}, {180, 1}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(fit_preview(in), out) << in.width() << "x" << in.height();
}

}  // namespace
}  // namespace pictavo
