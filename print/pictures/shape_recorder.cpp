/*
 * Copies the current drawing attributes into each shape it appends and keeps running totals of
 * points and image pixels. Passing a bound raises a flag that full() reports; the shape that
 * passes it is still appended.
 */
#include "shape_recorder.h"

namespace prentis {

MetaRecord& ShapeRecorder::add(MetaShape shape, std::vector<MetaPoint> points,
                               const DrawAttributes& with, double pen_width, double font_height) {
  points_ += points.size();
  if (out_.size() >= kMaxShapes || points_ > kMaxPoints) full_ = true;
  MetaRecord r;
  r.shape = shape;
  r.points = std::move(points);
  r.pen = with.pen;
  r.pen.width = pen_width;
  r.brush = with.brush;
  r.winding_fill = with.winding_fill;
  r.font = with.font;
  r.font.height = font_height;
  r.text_colour = with.text_colour;
  r.text_align = with.text_align;
  r.opaque_background = with.opaque_background;
  r.background = with.background;
  out_.push_back(std::move(r));
  // The reference points into the vector, so it holds only until another shape is added.
  return out_.back();
}

bool ShapeRecorder::take_image(std::size_t pixels) {
  image_pixels_ += pixels;
  if (image_pixels_ > kMaxImagePixels) {
    full_ = true;
    return false;
  }
  return true;
}

}  // namespace prentis
