/*
 * Builds, lays out, copies and draws lines of print text. A line starts as text: build_print_line
 * turns its tokens into elements placed side by side, measure_text_run sizes the runs, and
 * layout_print_line then sets the rectangle from which wrap_point finds a cut. The code state is
 * shared through doc.state_region, which must be set before a line is built or laid out, and each
 * line leaves its state there for the next one. Drawing goes down from page to region, line and
 * element, in stored order, because codes change the fonts for what follows them.
 */
#include "page_model.h"

#include <algorithm>

#include "code_letters.h"
#include "document_fonts.h"
#include "element_groups.h"
#include "picture_element.h"
#include "print_document.h"
#include "run_options.h"
#include "text_run_draw.h"

namespace prentis {

// Runs are held by unique_ptr, so each is copied into a new object; width and height come across
// with the PageElement part.
FieldElement::FieldElement(const FieldElement& o)
    : PageElement(o), bounds(o.bounds), pos_x(o.pos_x), pos_y(o.pos_y), text(o.text) {
  for (const auto& r : o.runs) runs.push_back(std::make_unique<TextRun>(*r));
}

// clone() keeps each element's real type, which copying through the base class would lose. A
// cloned code still points to the same document.
PrintLine::PrintLine(const PrintLine& o) : rect(o.rect) {
  for (const auto& e : o.elements) elements.push_back(e->clone());
}

// With source null, the copy's draw makes the copy itself the state region until a caller links it
// to a template.
PageRegion::PageRegion(const PageRegion& o)
    : source(nullptr),
      type(o.type),
      rect(o.rect),
      state(o.state),
      lead(o.lead),
      indent(o.indent),
      content_kind(o.content_kind),
      content(o.content) {
  for (const auto& l : o.lines) lines.push_back(std::make_unique<PrintLine>(*l));
}

void TextRun::draw(PaintDevice* device, CPrentisDoc& d, const PrintLine& line) {
  if (device) draw_text_run(*this, *device, d, line);
}

// Runs even without a device, so a pass that paints nothing still goes through the same font
// selections.
void CodeElement::draw(PaintDevice*, CPrentisDoc& d, const PrintLine&) {
  select_document_fonts(d, state);
}

void PictureBoxElement::draw(PaintDevice* device, CPrentisDoc& d, const PrintLine& line) {
  if (device) draw_picture_box_element(*this, *device, d, line);
}

void FieldElement::draw(PaintDevice* device, CPrentisDoc& d, const PrintLine& line) {
  for (auto& r : runs) r->draw(device, d, line);
}

void PrintLine::draw(PaintDevice* device, CPrentisDoc& doc) {
  for (auto& e : elements) e->draw(device, doc, *this);
}

// The template, where there is one, becomes the state region, not the copy being drawn. It must
// therefore outlive its copies.
void PageRegion::draw(PaintDevice* device, CPrentisDoc& doc) {
  doc.state_region = source ? source : this;
  for (auto& l : lines) l->draw(device, doc);
}

void PrintPage::draw(PaintDevice* device, CPrentisDoc& doc) {
  doc.fonts.mark_stale();
  for (auto& r : regions) r->draw(device, doc);
}

// The search starts behind `after`, which is itself never returned. An `after` that is not on this
// page gives null, as does a page with no further body region.
PageRegion* find_body_region(PrintPage& page, const PageRegion* after) {
  bool passed = after == nullptr;
  for (auto& r : page.regions) {
    if (!passed) {
      passed = r.get() == after;
      continue;
    }
    if (r->type == RegionType::Body) return r.get();
  }
  return nullptr;
}

// A byte advances half a character plus half the gap, in emulated dots, then scaled to pixels.
// With character size 24, magnification 1 and no gap that is 12 dots; at 600 dpi over an emulated
// 300 it makes 24 pixels, so four bytes are 96 wide.
void measure_text_run(TextRun& run, const CodeState& s, CPrentisDoc& doc) {
  const int hs = s.size_x > 0 ? s.size_x : s.char_size;
  const int vs = s.size_y > 0 ? s.size_y : s.char_size;
  const EmulatedResolution e = doc.compute_emulated(s);
  const int advance = static_cast<int>(s.h_magnify * hs / 2.0 + s.char_gap / 2.0);
  const int bytes = static_cast<int>(run.text.size());
  run.width = clamp_coord(static_cast<long long>(mul_div(advance, doc.dpi_x, e.x)) * bytes);
  run.height = mul_div(static_cast<int>(s.v_magnify * vs + s.line_gap), doc.dpi_y, e.y);
  run.bounds = {run.origin_x, run.origin_y, clamp_coord(static_cast<long long>(run.origin_x) + run.width),
                clamp_coord(static_cast<long long>(run.origin_y) + run.height)};
  // A joined symbol reaches over the gaps on both sides, but its width stays, so the next run does
  // not move. At x 100, 48 wide with a gap of 4 pixels, the origin becomes 96 and the bounds 96 to
  // 152.
  if (run.kind == TokenKind::Symbol && s.symbol_join == 2) {
    const int g = mul_div(s.char_gap, doc.dpi_x, e.x);
    run.origin_x = clamp_coord(static_cast<long long>(run.origin_x) - g);
    run.bounds.left = clamp_coord(static_cast<long long>(run.bounds.left) - g);
    run.bounds.right = clamp_coord(static_cast<long long>(run.bounds.right) + g);
    run.origin_y -= mul_div(s.line_gap, doc.dpi_y, e.y) / 2;
  }
}

// The line and token_ends must both come in empty: offsets are matched to elements by index.
void build_print_line(PrintLine& line, CPrentisDoc& doc, std::string_view text,
                      std::vector<std::size_t>* token_ends) {
  CodeState running = doc.state_region->state;
  int x = 0;
  bool only_codes = true;
  std::string last_text;
  PrintTokenizer tokens(text, doc.state_region->lead);
  PrintToken tok;
  while (tokens.next(tok)) {
    last_text = tok.text;
    switch (tok.kind) {
      case TokenKind::Ascii:
      case TokenKind::Big5:
      case TokenKind::Symbol:
      case TokenKind::UserChar: {
        auto run = std::make_unique<TextRun>(tok.kind, tok.text, x, 0);
        measure_text_run(*run, running, doc);
        x = clamp_coord(static_cast<long long>(x) + run->width);
        line.elements.push_back(std::move(run));
        only_codes = false;
        break;
      }
      case TokenKind::Code: {
        CodeState st = doc.state_region->state;
        apply_code_letters(st, tok.text, doc);
        running = st;
        // A position moves the origin of the whole line, elements already built included, since
        // they are placed relative to it. x is not reset.
        if (st.has_position) {
          const EmulatedResolution e = emulated_resolution(doc.resolution_class, st.density, 100, 100);
          line.rect.left = mul_div(st.pos_x, doc.dpi_x, e.x);
          line.rect.top = mul_div(st.pos_y, doc.dpi_y, e.y);
          line.rect.right = line.rect.left;
          line.rect.bottom = line.rect.top;
        }
        line.elements.push_back(std::make_unique<CodeElement>(st, &doc));
        select_document_fonts(doc, running);
        // The code may have changed the lead character, and the next token must be read with the
        // current one.
        tokens.set_lead(doc.state_region->lead);
        break;
      }
      case TokenKind::PictureBox: {
        auto el = std::make_unique<PictureBoxElement>();
        el->bounds = {x, 0, x, 0};
        build_picture_box(*el, tok.text, running, doc);
        if (el->width > 0) x = clamp_coord(static_cast<long long>(x) + el->width);
        line.elements.push_back(std::move(el));
        only_codes = false;
        break;
      }
      case TokenKind::Field: {
        auto el = std::make_unique<FieldElement>();
        el->bounds = {x, 0, x, 0};
        build_field(*el, tok.text, running, doc);
        if (el->width > 0) x = clamp_coord(static_cast<long long>(x) + el->width);
        line.elements.push_back(std::move(el));
        only_codes = false;
        break;
      }
      default:
        break;
    }
    // A token adds at most one element, so the sizes differ only when this token made one. The
    // filler added after the loop gets no offset.
    if (token_ends && token_ends->size() < line.elements.size()) token_ends->push_back(tokens.position());
    doc.state_region->state = running;
  }
  const bool ends_with_semicolon = !text.empty() && text.back() == ';';
  // Codes alone give a line no height, so an empty line, or one of codes ending in a semicolon,
  // gets a filler to take up room. Codes without that semicolon leave the rectangle flat.
  if (line.elements.empty() || (only_codes && ends_with_semicolon)) {
    auto filler = std::make_unique<TextRun>(TokenKind::Filler, last_text, x, 0);
    measure_text_run(*filler, running, doc);
    line.elements.push_back(std::move(filler));
  }
  layout_print_line(line, doc);
}

// The last code's justification holds for the whole line; without codes the region's state
// decides.
void layout_print_line(PrintLine& line, CPrentisDoc& doc) {
  long long width = 0;
  int height = 0;
  bool content = false;
  int justify = doc.state_region->state.justify;
  const bool code_heights = doc.options && doc.options->line_height_from_codes;
  for (const auto& e : line.elements) {
    if (e->kind == TokenKind::Code) {
      const auto& st = static_cast<const CodeElement&>(*e).state;
      justify = st.justify;
      if (code_heights) {
        const EmulatedResolution em = emulated_resolution(doc.resolution_class, st);
        // Assigned, not compared: the height starts again at each code, and only elements after it
        // can raise it.
        height = mul_div(st.v_magnify * st.char_size, doc.dpi_y, em.y);
      }
      continue;
    }
    // Zero width still counts as content, so an empty filler gives the line its height.
    if (e->width < 0) continue;
    width = std::min<long long>(width + e->width, kMaxCoord);
    height = std::max(height, e->height);
    content = true;
  }
  const PrinterMetrics& m = doc.metrics();
  const int printable = static_cast<int>(m.printable_width * doc.dpi_x);
  // Centring 1200 pixels on 4800 puts left at 1800. A line wider than the page gets a negative
  // left, which wrap_point relies on. Other justifications keep the left already set.
  if (justify == 1) {
    line.rect.left = clamp_coord((printable - width) / 2);
  } else if (justify == 2) {
    line.rect.left = clamp_coord(printable - width -
                                 static_cast<long long>((doc.margin_right - m.right_margin) * doc.dpi_x));
  }
  line.rect.right = clamp_coord(line.rect.left + width);
  line.rect.bottom = content ? clamp_coord(static_cast<long long>(line.rect.top) + height) : line.rect.top;
}

std::size_t wrap_point(const PrintLine& line, const CPrentisDoc& doc, std::string_view text,
                       const std::vector<std::size_t>& token_ends, std::size_t keep, int shift) {
  const long long page = static_cast<long long>(doc.metrics().printable_width * doc.dpi_x);
  const long long left = static_cast<long long>(line.rect.left) + shift;
  const long long right = static_cast<long long>(line.rect.right) + shift;
  if (left >= 0 && right <= page) return text.size();
  // A left-justified line runs off on the right; a centred one on both
  // sides (its first part is centred on the whole width); a right-justified
  // one on the left (its first part keeps the right edge).
  long long x = std::max(left, 0LL);
  // On a page of 1000, a centred line from -100 to 1100 is measured from 0 to 1000; a
  // right-justified one from -250 to 950 is measured from 0 to 950.
  const long long limit = left < 0 && right <= page ? right : page;
  const char lead = doc.state_region ? doc.state_region->lead : '~';
  std::size_t start = 0;
  const std::size_t n = std::min(token_ends.size(), line.elements.size());
  // start is the offset where the element's token begins, which is the end of the one before.
  for (std::size_t i = 0; i < n; start = token_ends[i], ++i) {
    const PageElement& e = *line.elements[i];
    if (e.kind == TokenKind::Code || e.width <= 0) continue;
    if (x + e.width <= limit) {
      x += e.width;
      continue;
    }
    std::size_t cut = start;
    const bool text_run = e.kind == TokenKind::Ascii || e.kind == TokenKind::Big5 ||
                          e.kind == TokenKind::Symbol || e.kind == TokenKind::UserChar;
    const auto& run_text = text_run ? static_cast<const TextRun&>(e).text : std::string();
    if (text_run && !run_text.empty()) {
      // Every byte of a run has the same advance.
      const long long per_byte = std::max<long long>(1, e.width / static_cast<long long>(run_text.size()));
      // With 1000 pixels left and 20 a byte, 50 bytes fit.
      std::size_t bytes = static_cast<std::size_t>(std::max<long long>(0, (limit - x) / per_byte));
      if (e.kind == TokenKind::Ascii) {
        // A lead character and the digit or blank after it stay together.
        while (bytes > 0 && run_text[bytes - 1] == lead) --bytes;
      } else {
        bytes &= ~static_cast<std::size_t>(1);  // whole two-byte characters
      }
      cut = start + bytes;
    }
    // The first line keeps at least one character.
    if (cut <= keep && text_run && !run_text.empty()) {
      // Forcing one whole character past the cut makes sure a narrow page still takes some text on
      // each line.
      std::size_t one = e.kind == TokenKind::Ascii ? 1 : 2;
      if (e.kind == TokenKind::Ascii && run_text[0] == lead && run_text.size() > 1) one = 2;
      cut = std::max(cut, start + one);
    }
    // A picture or field that crosses the limit is cut before its token and moves down whole. If
    // nothing but kept bytes stands before it, the line stays uncut.
    if (cut <= keep || cut >= text.size()) return text.size();
    return cut;
  }
  return text.size();
}

}  // namespace prentis
