/*
 * Turns a picture or box token of a document into a PictureBoxElement in device dots, and later
 * paints that element. build_picture_box must run first: it settles the file, its bytes, the
 * position and the size, which draw_picture_box_element then only reads. The two share a code in
 * the sign of the width: a positive one stands on the text line, a negative one marks a picture
 * with a position of its own. Lengths in a token are thousandths of an inch.
 */
#include "picture_element.h"

#include <cstdlib>
#include <system_error>

#include "element_groups.h"
#include "picture_drawing.h"
#include "picture_lookup.h"
#include "print_document.h"
#include "run_options.h"

namespace prentis {

namespace fs = std::filesystem;

namespace {

PenStyle pen_style(int style) {
  switch (style) {
    case 1: return PenStyle::None;
    case 2: return PenStyle::Dot;
    case 3:
    case 4: return PenStyle::Dash;
    case 5: return PenStyle::DashDot;
    case 6:
    case 7: return PenStyle::DashDotDot;
    default: return PenStyle::Solid;  // 8 and anything unknown
  }
}

PenCap pen_cap(int cap) {
  switch (cap) {
    case 1: return PenCap::Round;
    case 2: return PenCap::Square;
    case 3: return PenCap::Flat;
    default: return PenCap::Default;
  }
}

}  // namespace

std::string resolve_picture_path(const std::string& name, const CPrentisDoc& doc) {
  if (name.empty()) return name;
  PictureLookup lookup;
  if (!doc.display_name.empty()) lookup.start_folder = fs::path(doc.display_name).parent_path();
  // A spooled document comes from anyone who may write to the spool
  // folder: it may name only pictures there and in the program's own folders.
  if (doc.options && doc.options->spool_mode)
    lookup.allowed_folders = spool_picture_folders(doc.options->spool_folder);
  const fs::path document_folder = doc.path.empty() ? fs::path{} : fs::path(doc.path).parent_path();
  return find_picture_file(name, document_folder, lookup).string().substr(0, 259);
}

void build_picture_box(PictureBoxElement& el, std::string_view token, const CodeState&,
                       CPrentisDoc& doc) {
  el.source_text = std::string(token);
  el.width = el.height = 0;
  const int place_x = el.bounds.left, place_y = el.bounds.top;
  const auto group = last_element_group(token, "GH");
  if (!group) return;
  const int dx = doc.dpi_x, dy = doc.dpi_y;
  if ((*group)[0] == 'H') {
    if (const auto b = parse_box_group(*group)) {
      el.box = true;
      el.shape = b->shape;
      // The product is taken in long long because a large coordinate times the dpi could overflow
      // an int; 1500 at 600 dpi gives 900.
      el.x1 = static_cast<int>(static_cast<long long>(b->x1) * dx / 1000);
      el.y1 = static_cast<int>(static_cast<long long>(b->y1) * dy / 1000);
      el.x2 = static_cast<int>(static_cast<long long>(b->x2) * dx / 1000);
      el.y2 = static_cast<int>(static_cast<long long>(b->y2) * dy / 1000);
      // Fewer than eight values carry no pen, so the box gets width 1 and style 8, which pen_style
      // turns into a solid line.
      el.pen_width = b->count >= 8 ? b->pen_width : 1;
      el.pen_style = b->count >= 8 ? b->pen_style : 8;
      if (b->count >= 8) el.grey = b->grey, el.end_cap = b->grey;
      if (b->count == 9) el.hatch = b->hatch;
    }
    el.bounds = {place_x, place_y, place_x, place_y};
    return;
  }
  const PictureGroup p = parse_picture_group(*group);
  el.screen_only = p.screen_only;
  el.line_relative = p.line_relative;
  el.file_name = resolve_picture_path(p.file, doc);
  el.file_bytes = doc.spooled_picture(el.file_name);
  // Spool mode draws only from bytes the document already holds: without them the name is cleared,
  // which skips the size check below and the drawing later.
  if (!el.file_bytes && doc.options && doc.options->spool_mode) el.file_name.clear();
  el.scale = p.scale;
  long long x = static_cast<long long>(p.x.value_or(0)) * dx / 1000;
  long long y = static_cast<long long>(p.y.value_or(0)) * dy / 1000;
  long long w = static_cast<long long>(p.w.value_or(0)) * dx / 1000;
  long long h = static_cast<long long>(p.h.value_or(0)) * dy / 1000;
  // The scale is any number the document gives (1e30 and infinity too):
  // sizes are computed in double and kept in range before they become
  // integers.
  if (el.scale > 0) {
    w = clamp_scaled_coord(static_cast<double>(w) * el.scale);
    h = clamp_scaled_coord(static_cast<double>(h) * el.scale);
  }
  // A picture that is there but cannot be read is told once; the page goes
  // on without it.
  const PictureSize natural = el.file_name.empty() ? PictureSize{} : doc.check_picture(el.file_name, el.file_bytes.get()).size;
  // Rounding counts too: a width of 1 at 300 dpi is 300 / 1000 = 0 dots. The height is replaced
  // along with the width, even one the group gave.
  if (w == 0) {
    // The natural size; a file that is no picture takes none.
    const double s = el.scale > 0 ? el.scale : 1.0;
    w = clamp_scaled_coord(natural.width * s);
    h = clamp_scaled_coord(natural.height * s);
  }
  const int wi = clamp_coord(w), hi = clamp_coord(h);
  // Only a nonzero x makes the group's own x and y count; with x at 0 the place on the line is
  // used for both.
  if (x != 0 || el.line_relative) {
    el.pos_x = x != 0 ? clamp_coord(x) : place_x;
    el.pos_y = x != 0 ? clamp_coord(y) : place_y;
    // The minus sign tells the drawing code not to stand the picture on the line's bottom; it gets
    // the size back with abs. The bounds shrink to a point.
    el.width = -std::abs(wi);
    el.height = -std::abs(hi);
    el.bounds = {place_x, place_y, place_x, place_y};
  } else {
    el.pos_x = place_x;
    el.pos_y = place_y;
    el.width = wi;
    el.height = hi;
    el.bounds = {place_x, place_y, clamp_coord(static_cast<long long>(place_x) + wi),
                 clamp_coord(static_cast<long long>(place_y) + hi)};
  }
}

void draw_box_shape(const PictureBoxElement& el, PaintDevice& device, int dpi_x) {
  const std::uint8_t g = static_cast<std::uint8_t>(el.grey & 0xFF);
  // A width of 2 at 300 dpi gives 6 dots; a width of 1 at 72 dpi comes to 0 and is raised to 1.
  const int width = std::max(1, el.pen_width * dpi_x / 100);
  device.set_pen({{g, g, g}, width, pen_style(el.pen_style), pen_cap(el.end_cap)});
  // Hatches 1 to 6 become patterns 0 to 5, and 7 starts again at 0.
  if (el.hatch > 0) device.set_brush({BrushKind::Hatch, {0, 0, 0}, (el.hatch - 1) % 6});
  switch (el.shape) {
    case 0:
      device.move_to({el.x1, el.y1});
      device.line_to({el.x2, el.y2});
      break;
    case 1:
      device.move_to({el.x1, el.y1});
      device.line_to({el.x1, el.y2});
      device.line_to({el.x2, el.y2});
      device.line_to({el.x2, el.y1});
      device.line_to({el.x1, el.y1});
      break;
    case 2:
      device.rectangle({el.x1, el.y1, el.x2, el.y2});
      break;
    default:
      break;
  }
}

void draw_picture_box_element(const PictureBoxElement& el, PaintDevice& device, CPrentisDoc& doc,
                              const PrintLine& line) {
  if (el.box) {
    draw_box_shape(el, device, doc.dpi_x);
    return;
  }
  if (el.file_name.empty() || (el.screen_only && device.is_printing())) return;
  const int w = std::abs(el.width), h = std::abs(el.height);
  Rect dest;
  if (el.scale > 0) {
    if (el.width >= 0) {
      dest.left = el.pos_x + line.rect.left;
      // Puts the picture's foot on the line's bottom: with a line top of 100, a line height of 50
      // and a picture height of 30, the top is 120 plus pos_y.
      dest.top = el.pos_y + line.rect.top + line.rect.height() - h;
    } else if (el.line_relative) {
      dest.left = el.pos_x + line.rect.left;
      dest.top = el.pos_y + line.rect.top;
    } else {
      dest.left = el.pos_x;
      dest.top = el.pos_y;
    }
    dest.right = dest.left + w;
    dest.bottom = dest.top + h;
  } else {
    // Fill mode: x, y, w and h are distances from the paper's edges.
    const PrinterMetrics& m = doc.metrics();
    const int lo = static_cast<int>(m.left_offset * doc.dpi_x);
    const int to = static_cast<int>(m.top_offset * doc.dpi_y);
    const int ro = static_cast<int>(m.right_margin * doc.dpi_x);
    const int bo = static_cast<int>(m.bottom_margin * doc.dpi_y);
    const int pw = static_cast<int>(m.printable_width * doc.dpi_x);
    const int ph = static_cast<int>(m.printable_height * doc.dpi_y);
    dest.left = el.pos_x - lo;
    dest.top = el.pos_y - to;
    // dest.left cancels out, leaving pw + ro - w: with 2400, 75 and 300 the right edge is 2175.
    dest.right = dest.left + (pw - dest.left - w + ro);
    dest.bottom = dest.top + (ph - dest.top - h + bo);
  }
  if (dest.width() <= 0 || dest.height() <= 0) return;
  draw_picture_file(el.file_name, dest, device, el.file_bytes.get());
}

}  // namespace prentis
