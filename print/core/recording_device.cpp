/*
 * Turns each drawing call into a RecordedOp appended to ops, so the list keeps the drawing order.
 * Current pen and brush are copied into the operations that use them, and changing them later
 * leaves earlier records as they were.
 */
#include "recording_device.h"

namespace prentis {

void RecordingDevice::line_to(Point p) {
  RecordedOp op;
  op.kind = RecordedOp::Line;
  op.pen = pen_;
  op.from = at_;
  op.to = p;
  ops.push_back(std::move(op));
  // The end becomes the next start: from (0,0), lines to (5,0) and (5,5) record (0,0)-(5,0) and
  // (5,0)-(5,5).
  at_ = p;
}

void RecordingDevice::fill_rect(const Rect& r, const Brush& brush) {
  RecordedOp op;
  op.kind = RecordedOp::Fill;
  op.rect = r;
  // The brush passed in is recorded; the current one is neither used nor changed.
  op.brush = brush;
  ops.push_back(std::move(op));
}

void RecordingDevice::rectangle(const Rect& r) {
  RecordedOp op;
  op.kind = RecordedOp::Rectangle;
  op.rect = r;
  op.pen = pen_;
  op.brush = brush_;
  ops.push_back(std::move(op));
}

bool RecordingDevice::polygon(const std::vector<Point>& points) {
  // An empty point list records nothing.
  if (points.empty()) return false;
  RecordedOp op;
  op.kind = RecordedOp::Polygon;
  op.points = points;
  op.pen = pen_;
  op.brush = brush_;
  ops.push_back(std::move(op));
  return true;
}

void RecordingDevice::arc(const Rect& box, Point start, Point end) {
  RecordedOp op;
  op.kind = RecordedOp::Arc;
  op.rect = box;
  // The arc's end points share the line's fields, but the current position does not move.
  op.from = start;
  op.to = end;
  op.pen = pen_;
  ops.push_back(std::move(op));
}

void RecordingDevice::text(int x, int y, std::string_view big5, int advance,
                           const DeviceFont& font, const TextStyle& style) {
  RecordedOp op;
  op.kind = RecordedOp::Text;
  op.from = {x, y};
  // Copied, because the view's bytes need not outlive the call.
  op.text = std::string(big5);
  op.advance = advance;
  op.font = font;
  op.style = style;
  op.rect = style.box;
  ops.push_back(std::move(op));
}

void RecordingDevice::image(const Rect& dest, const RgbImage& image) {
  RecordedOp op;
  op.kind = RecordedOp::Image;
  op.rect = dest;
  // For an image, advance holds the pixel width.
  op.advance = image.width;
  op.image = image;
  ops.push_back(std::move(op));
}

std::vector<RecordedOp> RecordingDevice::of(RecordedOp::Kind kind) const {
  std::vector<RecordedOp> out;
  for (const auto& op : ops)
    if (op.kind == kind) out.push_back(op);
  return out;
}

}  // namespace prentis
