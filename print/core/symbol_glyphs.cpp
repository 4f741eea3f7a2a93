/*
 * Draws box-drawing characters and arrows as pen strokes computed from the size of their cell.
 * draw_symbol joins the two character bytes into a code, turns it away if has_glyph does not list
 * it, derives a pen width and a set of coordinates from the cell and sets pen and brush.
 * draw_glyph then offers the code to the group functions until one recognises it. The groups share
 * the coordinates in Cell, which is what lets the lines of neighbouring characters meet.
 */
#include "symbol_glyphs.h"

namespace prentis {

namespace {

// The geometry of one cell; all divisions are integer divisions.
struct Cell {
  // t is the pen width, Lf, Rt, T and B end the full-length strokes, and X, Y is where single
  // lines cross. X2 and Y2 place the second line of a double pair, so the first lies where a
  // single line would. A cell 20 wide and 40 high at (0, 0) gives t 2, f 1, a 8, b 18, X 8, Y 18,
  // X2 18, Y2 28, P 12, Q 22, T 1 and B 41.
  int t, f, W, Hc, Lf, Rt, T, B, a, b, X, X2, Y, Y2, P, Q;

  explicit Cell(const Rect& c) {
    Hc = c.bottom - c.top;
    t = symbol_pen_width(Hc);
    f = t > 1 ? 1 : 0;
    W = c.right - c.left;
    Lf = c.left;
    Rt = c.left + W;
    // With a pen wider than one pixel the uprights shift down by one. T and B both carry the
    // shift, so B equals the T of an equally high cell directly below and the uprights run on
    // without a gap.
    T = c.top + f;
    B = T + Hc;
    a = W / 2 - t;
    b = Hc / 2 - t;
    X = c.left + a;
    X2 = X + 5 * t;
    Y = c.top + b;
    Y2 = Y + 5 * t;
    // The rest of the way to the far edges: X + P is Rt and Y + Q the cell's bottom, also when an
    // odd size made the halves round down.
    P = W - a;
    Q = Hc - b;
  }
};

// Keeps a reference, so it must not outlive the device. It sets no pen or brush: draw_symbol has
// to do that before a group function draws.
class Strokes {
 public:
  explicit Strokes(PaintDevice& d) : d_(d) {}
  void M(int x, int y) { d_.move_to({x, y}); }
  void L(int x, int y) { d_.line_to({x, y}); }
  // A line from one point to another.
  void ML(int x1, int y1, int x2, int y2) { M(x1, y1), L(x2, y2); }
  // Box first, then start and end of the arc. The corners below pass points a quarter turn apart,
  // counter-clockwise on the page; swapped, they would name the other three quarters.
  void A(int l, int t, int r, int b, int sx, int sy, int ex, int ey) {
    d_.arc({l, t, r, b}, {sx, sy}, {ex, ey});
  }
  void Tri(Point p1, Point p2, Point p3) { d_.polygon({p1, p2, p3}); }

 private:
  PaintDevice& d_;
};

// Arrows: a head and a shaft.
bool draw_arrow(Strokes& s, const Cell& c, unsigned code) {
  const int a = c.a, b = c.b, X = c.X, Y = c.Y, T = c.T, B = c.B, Lf = c.Lf, Rt = c.Rt;
  switch (code) {
    case 0xA1F4:  // ↑
      // The head is 4/5 of b long and reaches 3/8 of a to either side; the shaft runs the full
      // height through it. With a 8, b 18, X 8 and T 1 the tip is (8, 1) and the base runs from
      // (5, 15) to (11, 15).
      s.Tri({X, T}, {X - 3 * a / 8, T + 4 * b / 5}, {X + 3 * a / 8, T + 4 * b / 5});
      s.ML(X, T, X, B);
      return true;
    case 0xA1F5:  // ↓
      s.Tri({X, B - 1}, {X - 3 * a / 8, B - 4 * b / 5 - 1}, {X + 3 * a / 8, B - 4 * b / 5 - 1});
      s.ML(X, T, X, B);
      return true;
    case 0xA1F6:  // ←
      s.Tri({Lf, Y}, {Lf + 4 * a / 5, Y - 3 * b / 8}, {Lf + 4 * a / 5, Y + 3 * b / 8});
      s.ML(Lf, Y, Rt, Y);
      return true;
    case 0xA1F7:  // →
      s.Tri({Rt, Y}, {Rt - 4 * a / 5, Y - 3 * b / 8}, {Rt - 4 * a / 5, Y + 3 * b / 8});
      s.ML(Lf, Y, Rt, Y);
      return true;
    default:
      return false;
  }
}

// Single lines and their crossings and corners.
bool draw_single_line(Strokes& s, const Cell& c, unsigned code) {
  const int t = c.t, b = c.b, P = c.P, Q = c.Q, X = c.X;
  const int Y = c.Y, T = c.T, B = c.B, Lf = c.Lf, Rt = c.Rt;
  switch (code) {
    case 0xA271:  // ┼
      s.ML(X, T, X, B), s.ML(Lf, Y, Rt, Y);
      return true;
    case 0xA272:  // ┴
      s.ML(X, T, X, T + b), s.ML(Lf, Y, Rt, Y);
      return true;
    case 0xA273:  // ┬
      s.ML(X, Y, X, Y + Q), s.ML(Lf, Y, Rt, Y);
      return true;
    case 0xA274:  // ┤
      s.ML(X, T, X, B), s.ML(Lf, Y, X, Y);
      return true;
    case 0xA275:  // ├
      s.ML(X, T, X, B), s.ML(X, Y, X + P, Y);
      return true;
    case 0xA277:  // ─
      s.ML(Lf, Y, Rt, Y);
      return true;
    case 0xA278:  // │
      s.ML(X, T, X, B);
      return true;
    case 0xA27A:  // ┌
      s.M(Rt, Y), s.L(X, Y), s.L(X, B);
      return true;
    case 0xA27B:  // ┐
      s.M(Lf, Y), s.L(X, Y), s.L(X, B);
      return true;
    case 0xA27C:  // └
      s.M(X, T), s.L(X, Y), s.L(Rt, Y);
      return true;
    case 0xA27D:  // ┘
      // Here and below, strokes drawn leftwards to the edge end one pen width beyond it, while
      // those drawn rightwards start at Lf itself.
      s.M(X, T), s.L(X, Y), s.L(Lf - t, Y);
      return true;
    default:
      return false;
  }
}

// Rounded corners, single and double: two straight ends and an arc.
bool draw_round_corner(Strokes& s, const Cell& c, unsigned code) {
  const int t = c.t, f = c.f, a = c.a, b = c.b, P = c.P, Q = c.Q, X = c.X;
  const int X2 = c.X2, Y = c.Y, Y2 = c.Y2, T = c.T, B = c.B, Lf = c.Lf, Rt = c.Rt;
  switch (code) {
    case 0xA27E:  // ╭
      // The arc's box is the part of the cell the corner opens to, and the straight ends stop near
      // the middle of its sides, where the quarter arc takes over. With X 8, Y 18, P 12 and Q 22
      // the lines end at (14, 18) and (8, 29), and the arc joins these points.
      s.ML(Rt, Y, X + P / 2, Y), s.ML(X, Y + Q / 2, X, B);
      s.A(X, Y, Rt, B, X + P / 2, Y, X, Y + Q / 2);
      return true;
    case 0xA2A1:  // ╮
      s.ML(Lf, Y, Lf + a / 2, Y), s.ML(X, Y + Q / 2, X, B);
      s.A(Lf - 1, Y, X, B, X, Y + Q / 2, Lf + a / 2 - t, Y);
      return true;
    case 0xA2A2:  // ╰
      s.ML(X, T, X, T + b / 2), s.ML(X + P / 2, Y, Rt, Y);
      s.A(X, T - 1, Rt, Y, X, T + b / 2, X + P / 2, Y);
      return true;
    case 0xA2A3:  // ╯
      s.ML(X, T, X, T + b / 2), s.ML(Lf + a / 2, Y, Lf - t, Y);
      s.A(Lf - 1, T - f - 1, X, Y, Lf + a / 2, Y, X, T + b / 2 - t);
      return true;
    case 0xF9FA:  // double ╭
      // Two round corners, one inside the other. The pairing follows the opening side: here (X, Y)
      // outside and (X2, Y2) inside, for ╮ (X2, Y) outside and (X, Y2) inside.
      s.ML(Rt, Y, X + P / 2, Y), s.ML(X, Y + Q / 2, X, B);
      s.A(X, Y, Rt, B, X + P / 2, Y, X, Y + Q / 2);
      s.ML(Rt, Y2, X2 + P / 2 - t, Y2), s.ML(X2, Y2 + Q / 2 - t, X2, B);
      s.A(X2, Y2, Rt, B, X2 + P / 2 - t, Y2, X2, Y2 + Q / 2 - t);
      return true;
    case 0xF9FB:  // double ╮
      s.ML(Lf, Y, Lf + a / 2 + t, Y), s.ML(X2, Y + Q / 2, X2, B);
      s.A(Lf, Y, X2, B, X2, Y + Q / 2, Lf + a / 2 + 1, Y);
      s.ML(Lf, Y2, Lf + a / 2, Y2), s.ML(X, Y2 + Q / 2 - t, X, B);
      s.A(Lf, Y2, X, B, X, Y2 + Q / 2 - t, Lf + a / 2 - t, Y2);
      return true;
    case 0xF9FC:  // double ╰
      s.ML(X, T, X, T + b / 2 + t), s.ML(X + P / 2, Y2, Rt, Y2);
      s.A(X, T, Rt + 1, Y2, X, T + b / 2 + t, X + P / 2, Y2);
      s.ML(X2, T, X2, T + b / 2), s.ML(X + P / 2 + t, Y, Rt, Y);
      s.A(X2, T, Rt + 1, Y, X2, T + b / 2, X2 + P / 2 - t, Y);
      return true;
    case 0xF9FD:  // double ╯
      s.ML(X, T, X, T + b / 2), s.ML(Lf + a / 2, Y, Lf - t, Y);
      s.A(Lf, T - f, X, Y, Lf + a / 2, Y, X, T + b / 2 - t);
      s.ML(X2, T, X2, T + b / 2 + t), s.ML(Lf + a / 2 + t, Y2, Lf - t, Y2);
      s.A(Lf, T - f, X2, Y2, Lf + a / 2 + t, Y2, X2, T + b / 2);
      return true;
    default:
      return false;
  }
}

// Double lines and their crossings and corners.
bool draw_double_line(Strokes& s, const Cell& c, unsigned code) {
  const int t = c.t, X = c.X, X2 = c.X2, Y = c.Y;
  const int Y2 = c.Y2, T = c.T, B = c.B, Lf = c.Lf, Rt = c.Rt;
  switch (code) {
    case 0xA2A4:  // ═
    case 0xF9F9:
      s.ML(Lf, Y, Rt, Y), s.ML(Lf, Y2, Rt, Y2);
      return true;
    case 0xF9DD:  // ╔
      s.M(Rt, Y), s.L(X, Y), s.L(X, B);
      s.M(Rt, Y2), s.L(X2, Y2), s.L(X2, B);
      return true;
    case 0xF9DE:  // ╦
      // The upper line runs through while the lower one breaks between X and X2, so the space
      // between the uprights stays open to the space between the horizontals.
      s.ML(Lf, Y, Rt, Y);
      s.M(Lf, Y2), s.L(X, Y2), s.L(X, B);
      s.M(Rt, Y2), s.L(X2, Y2), s.L(X2, B);
      return true;
    case 0xF9DF:  // ╗
      s.M(Lf, Y), s.L(X2, Y), s.L(X2, B);
      s.M(Lf, Y2), s.L(X, Y2), s.L(X, B);
      return true;
    case 0xF9E0:  // ╠
      s.ML(X, T, X, B);
      s.M(X2, T), s.L(X2, Y), s.L(Rt, Y);
      s.M(Rt, Y2), s.L(X2, Y2), s.L(X2, B);
      return true;
    case 0xF9E1:  // ╬
      s.M(X, T), s.L(X, Y), s.L(Lf - t, Y);
      s.M(X2, T), s.L(X2, Y), s.L(Rt, Y);
      s.M(Lf, Y2), s.L(X, Y2), s.L(X, B);
      s.M(Rt, Y2), s.L(X2, Y2), s.L(X2, B);
      return true;
    case 0xF9E2:  // ╣
      s.ML(X2, T, X2, B);
      s.M(X, T), s.L(X, Y), s.L(Lf - t, Y);
      s.M(Lf, Y2), s.L(X, Y2), s.L(X, B);
      return true;
    case 0xF9E3:  // ╚
      s.M(X, T), s.L(X, Y2), s.L(Rt, Y2);
      s.M(X2, T), s.L(X2, Y), s.L(Rt, Y);
      return true;
    case 0xF9E4:  // ╩
      s.M(X, T), s.L(X, Y), s.L(Lf - t, Y);
      s.M(X2, T), s.L(X2, Y), s.L(Rt, Y);
      s.ML(Lf, Y2, Rt, Y2);
      return true;
    case 0xF9E5:  // ╝
      s.M(X, T), s.L(X, Y), s.L(Lf - t, Y);
      s.M(X2, T), s.L(X2, Y2), s.L(Lf - t, Y2);
      return true;
    case 0xF9F8:  // ║
      s.ML(X, T, X, B), s.ML(X2, T, X2, B);
      return true;
    default:
      return false;
  }
}

// Crossings and corners of a single line with a double one.
bool draw_mixed_line(Strokes& s, const Cell& c, unsigned code) {
  const int t = c.t, b = c.b, P = c.P, Q = c.Q, X = c.X, X2 = c.X2;
  const int Y = c.Y, Y2 = c.Y2, T = c.T, B = c.B, Lf = c.Lf, Rt = c.Rt;
  switch (code) {
    case 0xA2A5:  // ╞
    case 0xF9E9:
      s.ML(X, T, X, B), s.ML(X, Y, X + P, Y), s.ML(X, Y2, X + P, Y2);
      return true;
    case 0xA2A6:  // ╪
    case 0xF9EA:
      // The upright pauses between the two horizontals: its upper part ends at the first, and its
      // lower part starts at the second.
      s.ML(X, T, X, T + b), s.ML(Lf, Y, Rt, Y), s.ML(Lf, Y2, Rt, Y2);
      s.ML(X, Y2, X, Y2 + Q - 2 * t);
      return true;
    case 0xA2A7:  // ╡
    case 0xF9EB:
      s.ML(X, T, X, B), s.ML(Lf, Y, X, Y), s.ML(Lf, Y2, X, Y2);
      return true;
    case 0xF9E6:  // ╒
      s.M(Rt, Y), s.L(X, Y), s.L(X, B);
      s.ML(Rt, Y2, X, Y2);
      return true;
    case 0xF9E7:  // ╤
      s.ML(Lf, Y, Rt, Y), s.ML(Lf, Y2, Rt, Y2), s.ML(X, Y2, X, Y2 + Q - 2 * t);
      return true;
    case 0xF9E8:  // ╕
      s.M(Lf, Y), s.L(X, Y), s.L(X, B);
      s.ML(Lf, Y2, X, Y2);
      return true;
    case 0xF9EC:  // ╘
      s.M(X, T), s.L(X, Y2), s.L(Rt, Y2);
      s.ML(X, Y, Rt, Y);
      return true;
    case 0xF9ED:  // ╧
      s.ML(X, T, X, T + b), s.ML(Lf, Y, Rt, Y), s.ML(Lf, Y2, Rt, Y2);
      return true;
    case 0xF9EE:  // ╛
      s.M(X, T), s.L(X, Y2), s.L(Lf - t, Y2);
      s.ML(X, Y, Lf - t, Y);
      return true;
    case 0xF9EF:  // ╓
      s.M(Rt, Y), s.L(X, Y), s.L(X, B);
      s.ML(X2, Y, X2, B);
      return true;
    case 0xF9F0:  // ╥
      s.ML(Lf, Y, Rt, Y), s.ML(X, Y, X, Y + Q), s.ML(X2, Y, X2, Y + Q);
      return true;
    case 0xF9F1:  // ╖
      s.M(Lf, Y), s.L(X2, Y), s.L(X2, B);
      s.ML(X, Y, X, B);
      return true;
    case 0xF9F2:  // ╟
      s.ML(X, T, X, B), s.ML(X2, T, X2, B), s.ML(X2, Y, X2 + P - 2 * t, Y);
      return true;
    case 0xF9F3:  // ╫
      s.ML(X, T, X, B), s.ML(Lf, Y, X, Y), s.ML(X2, T, X2, B), s.ML(X2, Y, X2 + P - 2 * t, Y);
      return true;
    case 0xF9F4:  // ╢
      s.ML(X, T, X, B), s.ML(Lf, Y, X, Y), s.ML(X2, T, X2, B);
      return true;
    case 0xF9F5:  // ╙
      s.M(X, T), s.L(X, Y), s.L(Rt, Y);
      s.ML(X2, T, X2, Y);
      return true;
    case 0xF9F6:  // ╨
      s.ML(Lf, Y, Rt, Y), s.ML(X, T, X, T + b), s.ML(X2, T, X2, T + b);
      return true;
    case 0xF9F7:  // ╜
      s.M(X2, T), s.L(X2, Y), s.L(Lf - t, Y);
      s.ML(X, T, X, Y);
      return true;
    default:
      return false;
  }
}

// False for a code no group draws.
bool draw_glyph(Strokes& s, const Cell& c, unsigned code) {
  // The groups have no code in common and draw nothing for a code they do not know, so at most one
  // draws and their order does not change the result.
  return draw_arrow(s, c, code) || draw_single_line(s, c, code) || draw_round_corner(s, c, code) ||
         draw_double_line(s, c, code) || draw_mixed_line(s, c, code);
}

// Must agree with the cases of the draw functions: a code missing here is never drawn, and one
// listed without a case would change pen and brush for nothing. 0xA276 and 0xA279 lie inside a
// range but have no case.
bool has_glyph(unsigned code) {
  if (code >= 0xA1F4 && code <= 0xA1F7) return true;
  if (code >= 0xA271 && code <= 0xA27E) return code != 0xA276 && code != 0xA279;
  if (code >= 0xA2A1 && code <= 0xA2A7) return true;
  return code >= 0xF9DD && code <= 0xF9FD;
}

}  // namespace

int symbol_pen_width(int h) { return h <= 23 ? 1 : h <= 63 ? 2 : 3; }

bool draw_symbol(PaintDevice& device, unsigned lead, unsigned trail, const Rect& cell,
                 int colour_index) {
  const unsigned code = (lead & 0xFF) << 8 | (trail & 0xFF);
  // Checked before the device is touched, so a code without a glyph leaves its pen and brush as
  // they were.
  if (!has_glyph(code)) return false;
  const Cell c(cell);
  const Colour colour = palette_colour(colour_index);
  device.set_pen({colour, c.t, PenStyle::Solid, PenCap::Default});
  // The brush is for the arrow heads, the one polygon among the glyphs. Pen and brush are not put
  // back afterwards.
  device.set_brush({BrushKind::Solid, colour, 0});
  Strokes s(device);
  return draw_glyph(s, c, code);
}

}  // namespace prentis
