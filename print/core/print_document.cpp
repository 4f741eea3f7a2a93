/*
 * Holds the state that reading, codes, layout and drawing share for one document: margins,
 * resolution, fonts, region templates and pages. Sizes come from the printer settings or from
 * fixed metrics, and start_body_template turns them into the body rectangle whose region then
 * receives the codes. Header and footer groups become templates, each with a record of what named
 * it, so that files naming each other cannot recurse without end. Pictures are looked up once per
 * path and remembered until delete_pages. A refused file sets read_refused, after which no further
 * header or footer is added.
 */
#include "print_document.h"

#include <algorithm>

#include "picture.h"
#include "picture_lookup.h"
#include "printer_settings.h"
#include "run_options.h"

namespace prentis {

namespace {
int g_live_documents = 0;
}

// state_region points at the fallback region until a body template exists, so it is not null while
// codes are handled before that.
CPrentisDoc::CPrentisDoc(PrinterSettings* s, RunOptions* o) : settings(s), options(o) {
  ++g_live_documents;
  state_region = &fallback_region_;
  reset_document_resolution();
}

CPrentisDoc::~CPrentisDoc() { --g_live_documents; }

int CPrentisDoc::live_count() { return g_live_documents; }

// Fixed metrics count only while there are no settings or the settings hold no printer;
// set_metrics changes nothing otherwise.
const PrinterMetrics& CPrentisDoc::metrics() const {
  if (settings && settings->has_settings()) return settings->metrics();
  return own_metrics_;
}

// The result replaces the document's emulated resolution as well as being returned, so the state
// passed last decides what later layout sees.
EmulatedResolution CPrentisDoc::compute_emulated(const CodeState& s) {
  emulated = emulated_resolution(resolution_class, s);
  return emulated;
}

// The order matters: the class must be set before the default state and the emulated resolution
// are derived from it, and the fonts are chosen last because they are picked for the document as
// it then stands. Metrics without a resolution count as 600 dpi.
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

// Pixels count from the corner of the printable area, not of the paper. At 600 dpi a left margin
// of 1.0 with an offset of 0.25 gives left = 450; a printable width of 8.0 with a right margin of
// 1.0 and an offset of 0.25 gives right = 4800 - 450 = 4350. Margins below the offsets would put
// the edges outside the printable area, so clamp_margins comes first.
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
  // The body goes to the front, where searches for the first body template find it. The vector
  // holds pointers, so ref stays valid when elements move.
  templates.insert(templates.begin(), std::move(body));
  state_region = &ref;
  compute_emulated(ref.state);
  select_document_fonts(*this, ref.state);
  return ref;
}

// Pages other than the current one keep the rectangle they were laid out with.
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
  if (read_refused) return;
  // A header or footer group met while a header or footer is laid out is
  // named by that region's content, which is laid out again on every page:
  // it is added once, and never so that the files lead back to themselves.
  const PageRegion* named_by =
      state_region && state_region->type != RegionType::Body ? state_region->source : nullptr;
  int nesting = 0;
  if (named_by) {
    // This test comes before the limits below, so that laying out a known header again on a later
    // page neither counts as a new template nor is refused.
    for (const auto& [t, origin] : origins_)
      if (origin.named_by == named_by && t->type == type && t->content_kind == content_kind &&
          t->content == text)
        return;
    // A group named by the body has nesting 0 and one named by its content 1; with a limit of 4,
    // the fifth level down is refused.
    const auto parent = origins_.find(named_by);
    nesting = (parent == origins_.end() ? 0 : parent->second.nesting) + 1;
    if (nesting > kMaxHeaderNesting) {
      refuse(" ==> header and footer files nested more than " + std::to_string(kMaxHeaderNesting) +
             " deep at <" + text + ">");
      return;
    }
  }
  if (origins_.size() >= kMaxHeaderTemplates) {
    refuse(" ==> more than " + std::to_string(kMaxHeaderTemplates) + " headers and footers");
    return;
  }
  if (content_kind == 1 && leads_back(named_by, identity_of(text))) {
    refuse(" ==> header or footer file <" + text + "> leads back to itself or to the document");
    return;
  }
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
  // Recorded before the layout below, so that a group met there finds its parent's nesting and can
  // follow the chain upwards.
  origins_[tmpl] = {named_by, nesting, {}};
  if (!current_page) return;
  // A page that already has a region of this type gets no second one now; the new one stays a
  // template.
  for (auto& r : current_page->regions)
    if (r->type == type) return;
  auto copy = std::make_unique<PageRegion>(*tmpl);
  copy->source = tmpl;
  // Refers to the region itself, not to its slot in the vector, so it survives further regions
  // being added during layout.
  PageRegion& placed = *copy;
  current_page->regions.push_back(std::move(copy));
  layout_header_footer(placed);
}

// Walks from the naming template up through named_by to the body. A file without a known identity
// cannot be compared and passes.
bool CPrentisDoc::leads_back(const PageRegion* from, const FileIdentity& file) const {
  if (!file.known()) return false;
  if (file == document_identity) return true;
  for (int steps = 0; from && steps <= kMaxHeaderNesting + 1; ++steps) {
    const auto origin = origins_.find(from);
    if (origin == origins_.end()) break;
    if (origin->second.file == file) return true;
    from = origin->second.named_by;
  }
  return false;
}

// Only the first refusal is reported; the flag stays set afterwards.
void CPrentisDoc::refuse(const std::string& text) {
  if (!read_refused && error_text) *error_text += text;
  read_refused = true;
}

std::vector<std::filesystem::path> CPrentisDoc::allowed_folders() const {
  if (!options || !options->spool_mode) return {};
  return spool_document_folders(options->spool_folder);
}

std::shared_ptr<const std::vector<std::uint8_t>> CPrentisDoc::spooled_picture(const std::string& file) {
  if (file.empty() || !options || !options->spool_mode) return nullptr;
  if (const auto known = spooled_pictures_.find(file); known != spooled_pictures_.end()) return known->second;
  // Checked on the descriptor that is read: a link swapped after the check
  // cannot lead to a picture outside the allowed folders.
  const std::size_t room = kMaxSpoolPictureBytes - std::min(spooled_picture_bytes_, kMaxSpoolPictureBytes);
  const ReadFile read = read_document_file(file, std::min<std::size_t>(room, kMaxPictureFileBytes),
                                           spool_picture_folders(options->spool_folder));
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  if (read.refusal == FileRefusal::None) {
    bytes = std::make_shared<const std::vector<std::uint8_t>>(read.bytes.begin(), read.bytes.end());
    spooled_picture_bytes_ += read.bytes.size();
  }
  // A refusal is remembered too, as a null pointer, so the file is not tried again until
  // delete_pages.
  spooled_pictures_.emplace(file, bytes);
  return bytes;
}

// Later calls with the same path return the first result and ignore bytes. The reference holds
// until delete_pages, since adding to a map does not move its entries.
const PictureCheck& CPrentisDoc::check_picture(const std::string& file, const PictureBytes* bytes) {
  if (const auto known = picture_checks_.find(file); known != picture_checks_.end()) return known->second;
  const PictureCheck& check = picture_checks_.emplace(file, check_picture_file(file, bytes)).first->second;
  if (!check.problem.empty() && host && pictures_told_.insert(file).second) host->picture_unreadable(file, check);
  return check;
}

// The raw pointers are reset before the regions and pages they point to are destroyed.
// pictures_told_ is kept, so reading the document again does not report the same picture twice.
void CPrentisDoc::delete_pages() {
  current_region = nullptr;
  current_page = nullptr;
  state_region = &fallback_region_;
  pages.clear();
  templates.clear();
  origins_.clear();
  spooled_pictures_.clear();
  spooled_picture_bytes_ = 0;
  picture_checks_.clear();
}

}  // namespace prentis
