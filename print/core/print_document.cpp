#include "print_document.h"

#include "printer_settings.h"

namespace prentis {

namespace {
int g_live_documents = 0;
}

CPrentisDoc::CPrentisDoc(PrinterSettings* s, RunOptions* o) : settings(s), options(o) {
  ++g_live_documents;
  state_region = &fallback_region_;
  reset_document_resolution();
}

CPrentisDoc::~CPrentisDoc() { --g_live_documents; }

int CPrentisDoc::live_count() { return g_live_documents; }

const PrinterMetrics& CPrentisDoc::metrics() const {
  if (settings && settings->has_settings()) return settings->metrics();
  return own_metrics_;
}

EmulatedResolution CPrentisDoc::compute_emulated(const CodeState& s) {
  emulated = emulated_resolution(resolution_class, s);
  return emulated;
}

void CPrentisDoc::reset_document_resolution() {
  const PrinterMetrics& m = metrics();
  dpi_x = m.dpi_x > 0 ? m.dpi_x : 600;
  dpi_y = m.dpi_y > 0 ? m.dpi_y : 600;
  resolution_class = kDefaultResolutionClass;
  class_set = false;
  reset_code_state(default_state, resolution_class);
  compute_emulated(default_state);
  select_document_fonts(*this, default_state);
}

void CPrentisDoc::clamp_margins() {
  const PrinterMetrics& m = metrics();
  if (margin_left < m.left_offset) margin_left = m.left_offset;
  if (margin_top < m.top_offset) margin_top = m.top_offset;
  if (margin_right < m.right_margin) margin_right = m.right_margin;
  if (margin_bottom < m.bottom_margin) margin_bottom = m.bottom_margin;
}

Rect CPrentisDoc::body_rect() const {
  const PrinterMetrics& m = metrics();
  Rect r;
  r.left = static_cast<int>((margin_left - m.left_offset) * dpi_x);
  r.top = static_cast<int>((margin_top - m.top_offset) * dpi_y);
  r.right = static_cast<int>(m.printable_width * dpi_x) -
            static_cast<int>((margin_right - m.right_margin) * dpi_x);
  r.bottom = static_cast<int>(m.printable_height * dpi_y) -
             static_cast<int>((margin_bottom - m.bottom_margin) * dpi_y);
  return r;
}

PageRegion& CPrentisDoc::start_body_template() {
  clamp_margins();
  auto body = std::make_unique<PageRegion>(RegionType::Body, body_rect());
  reset_code_state(body->state, resolution_class);
  PageRegion& ref = *body;
  templates.insert(templates.begin(), std::move(body));
  state_region = &ref;
  compute_emulated(ref.state);
  select_document_fonts(*this, ref.state);
  return ref;
}

void CPrentisDoc::recompute_body_rects() {
  const Rect r = body_rect();
  for (auto& t : templates)
    if (t->type == RegionType::Body) t->rect = r;
  if (current_page)
    for (PageRegion* b = find_body_region(*current_page); b; b = find_body_region(*current_page, b))
      b->rect = r;
}

void CPrentisDoc::add_header_footer_region(RegionType type, int content_kind,
                                           const std::string& text) {
  Rect rect = body_rect();
  for (auto& t : templates)
    if (t->type == RegionType::Body) {
      rect = t->rect;
      break;
    }
  auto region = std::make_unique<PageRegion>(type, rect);
  // Headers and footers follow their own codes, not the body's.
  reset_code_state(region->state, kDefaultResolutionClass);
  region->content_kind = content_kind;
  region->content = text;
  PageRegion* tmpl = region.get();
  templates.push_back(std::move(region));
  if (!current_page) return;
  for (auto& r : current_page->regions)
    if (r->type == type) return;
  auto copy = std::make_unique<PageRegion>(*tmpl);
  copy->source = tmpl;
  PageRegion& placed = *copy;
  current_page->regions.push_back(std::move(copy));
  layout_header_footer(placed);
}

void CPrentisDoc::delete_pages() {
  current_region = nullptr;
  current_page = nullptr;
  state_region = &fallback_region_;
  pages.clear();
  templates.clear();
}

}  // namespace prentis
