#include "pdf_device.h"

#include <hpdf.h>
#include <hpdf_pages.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

#include "document_fonts.h"
#include "embedded_face.h"
#include "font_table.h"
#include "ming_face.h"
#include "user_chars.h"
#include "pdf_streams.h"
#include "vertical_forms.h"
#include "print_document.h"
#include "taiwan_faces.h"
#include "platform/atomic_file_writer.h"
#include "platform/codec.h"

namespace prentis {

namespace fs = std::filesystem;

// A libharu library object with the Ming faces and the Traditional-Chinese
// encodings registered. Filling the Big5 encodings' tables takes most of the
// time of a short PDF; the library keeps registered faces and built
// encodings across HPDF_FreeDoc, so one object, given a fresh document with
// HPDF_NewDoc, makes one PDF after another.
struct PdfLibrary {
  HPDF_Doc doc = nullptr;
  PdfDevice* device = nullptr;  // that the library's errors are reported to
  StreamCompressor streams;     // kept with it, for the next document's streams
};

namespace {

// What the library accepts: larger font sizes and page sides are refused
// with an error, which would fail the whole export for one large character.
constexpr float kMaxFontSize = HPDF_MAX_FONTSIZE;
// How far (in ems) a glyph of the vertical encoding stands above its
// horizontal origin: the default vertical metrics (DW2 [880 -1000]).
constexpr float kVerticalOrigin = 0.88f;
constexpr float kMinPageSize = HPDF_MIN_PAGE_SIZE;
constexpr float kMaxPageSize = HPDF_MAX_PAGE_SIZE;

// Spacing of hatch lines, in points.
constexpr float kHatchStep = 6.0f;

void HPDF_STDCALL on_error(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
  if (PdfDevice* device = static_cast<PdfLibrary*>(user)->device) device->library_error(code, detail);
}

void free_library(PdfLibrary* library) {
  if (library->doc) HPDF_Free(library->doc);
  delete library;
}

// The library object left by the last device, its document freed, for the
// next one. Only one is kept: devices alive at the same time are rare.
class IdleLibrary {
 public:
  ~IdleLibrary() {
    if (idle_) free_library(idle_);
  }
  PdfLibrary* take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(idle_, nullptr);
  }
  void keep(PdfLibrary* library) {
    const std::lock_guard lock(mutex_);
    if (!idle_) library = std::exchange(idle_, library);
    if (library) free_library(library);
  }

 private:
  std::mutex mutex_;
  PdfLibrary* idle_ = nullptr;
};

IdleLibrary& idle_library() {
  static IdleLibrary idle;
  return idle;
}

HPDF_Doc doc_of(void* p) { return static_cast<HPDF_Doc>(p); }
HPDF_Page page_of(void* p) { return static_cast<HPDF_Page>(p); }

float unit(std::uint8_t v) { return v / 255.0f; }

constexpr char kHex[] = "0123456789ABCDEF";

// A number for a content stream, whatever the locale says of decimal
// points: at most three decimals, without trailing zeros.
void append_num(std::string& out, double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  char* end = r.ptr;
  if (std::find(buf, end, '.') != end) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') end = buf + 1, buf[0] = '0';
  out.append(buf, end);
}

// The stroke colour operator ("r g b RG").
void append_stroke_colour(std::string& out, Colour c) {
  append_num(out, unit(c.r));
  out += ' ';
  append_num(out, unit(c.g));
  out += ' ';
  append_num(out, unit(c.b));
  out += " RG\n";
}

// A glyph number or UTF-16 code unit as four hex digits.
void append_hex4(std::string& out, unsigned glyph) {
  const char digits[] = {kHex[(glyph >> 12) & 0xF], kHex[(glyph >> 8) & 0xF], kHex[(glyph >> 4) & 0xF],
                         kHex[glyph & 0xF]};
  out.append(digits, sizeof digits);
}

// What make gives for a Big5 character (or single byte), worked out once a
// run for every document and device and kept in known, one slot a code: 0
// until then, else the value and 1, or kNone. Devices on several threads
// may work a code out at once; they store the same value.
template <class T, class Make>
std::optional<T> once_per_code(std::atomic<std::uint32_t> (&known)[0x10000], std::string_view big5_char,
                               const Make& make) {
  constexpr std::uint32_t kNone = 0xFFFFFFFF;
  unsigned code = static_cast<unsigned char>(big5_char[0]);
  if (big5_char.size() > 1) code = code << 8 | static_cast<unsigned char>(big5_char[1]);
  std::uint32_t value = known[code].load(std::memory_order_relaxed);
  if (value == 0) {
    const std::optional<T> made = make(big5_char);
    value = made ? static_cast<std::uint32_t>(*made) + 1 : kNone;
    known[code].store(value, std::memory_order_relaxed);
  }
  if (value == kNone) return std::nullopt;
  return static_cast<T>(value - 1);
}

// The UTF-16 code unit of a Big5 character (or single byte) as its text
// alone converts: none when it converts to anything else (nothing, more
// than one unit, or not at all).
std::optional<char16_t> utf16_unit(std::string_view big5_char) {
  static std::atomic<std::uint32_t> known[0x10000];
  return once_per_code<char16_t>(known, big5_char, [](std::string_view one) -> std::optional<char16_t> {
    const platform::Converted c = platform::convert(one, platform::Codepage::Big5, platform::Codepage::Utf16BE);
    const auto* b = reinterpret_cast<const unsigned char*>(c.text.data());
    if (!c.ok || c.bad != 0 || c.text.size() != 2) return std::nullopt;
    return static_cast<char16_t>(b[0] << 8 | b[1]);
  });
}

}  // namespace

PdfDevice::PdfDevice(int dpi_x, int dpi_y) : dpi_x_(dpi_x > 0 ? dpi_x : 600), dpi_y_(dpi_y > 0 ? dpi_y : 600) {
  taiwan_installed_ = taiwan_face_installed();
  library_ = idle_library().take();
  if (library_) {
    library_->device = this;
    pdf_ = library_->doc;
    check(HPDF_NewDoc(doc_of(pdf_)), "HPDF_NewDoc");
  } else {
    library_ = new PdfLibrary;
    library_->device = this;
    pdf_ = library_->doc = checked(HPDF_New(on_error, library_), "HPDF_New");
    if (!pdf_) return;
    if (!register_ming_faces(doc_of(pdf_))) fail("the Ming face could not be registered");
    check(HPDF_UseCNTEncodings(doc_of(pdf_)), "HPDF_UseCNTEncodings");
  }
  if (!ok()) return;
  check(HPDF_SetCompressionMode(doc_of(pdf_), HPDF_COMP_ALL), "HPDF_SetCompressionMode");
}

void* PdfDevice::ming_font(const char* face, const char* encoding) {
  const std::string what = std::string("HPDF_GetFont ") + face + " " + encoding;
  HPDF_Font font = checked(HPDF_GetFont(doc_of(pdf_), face, encoding), what.c_str());
  // Viewers without the face draw it with the installed face the screen
  // and the printer use for the Ming face.
  // Where no Traditional-Chinese face is installed, none is named.
  const std::string family = face_provider().resolve_family(kDefaultMingFace);
  if (font && !family.empty() && !name_installed_family(doc_of(pdf_), font, family.c_str()))
    fail(what + ": its family cannot be named");
  return font;
}

PdfDevice::~PdfDevice() {
  library_->device = nullptr;
  // A library that reported an error is not trusted with another document.
  if (pdf_ && lib_code_ == 0) {
    HPDF_FreeDoc(doc_of(pdf_));
    idle_library().keep(library_);
  } else {
    free_library(library_);
  }
}

void PdfDevice::library_error(unsigned long code, unsigned long detail) {
  lib_code_ = code;
  lib_detail_ = detail;
}

void PdfDevice::fail(const std::string& what) {
  if (!error_.empty()) return;
  error_ = what;
  if (lib_code_ != 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " (libharu error 0x%04lX, detail %lu)", lib_code_, lib_detail_);
    error_ += buf;
  }
}

bool PdfDevice::check(unsigned long status, const char* what) {
  if (status == HPDF_OK && lib_code_ == 0) return true;
  fail(what);
  return false;
}

bool PdfDevice::begin_page(const PrinterMetrics& m) {
  if (!ok()) return false;
  flush_path();
  page_ = checked(HPDF_AddPage(doc_of(pdf_)), "HPDF_AddPage");
  if (!page_) return false;
  // The library refuses pages outside its size range; a paper the document
  // sets beyond it is made as large (or small) as a PDF page may be.
  const float w = std::clamp(m.physical_width * 72.0f, kMinPageSize, kMaxPageSize);
  const float h = std::clamp(m.physical_height * 72.0f, kMinPageSize, kMaxPageSize);
  check(HPDF_Page_SetWidth(page_of(page_), w), "HPDF_Page_SetWidth");
  check(HPDF_Page_SetHeight(page_of(page_), h), "HPDF_Page_SetHeight");
  page_h_ = h;
  off_x_ = m.left_offset * 72.0;
  off_y_ = m.top_offset * 72.0;
  visible_ = {static_cast<int>(-m.left_offset * dpi_x_), static_cast<int>(-m.top_offset * dpi_y_),
              static_cast<int>((m.physical_width - m.left_offset) * dpi_x_) + 1,
              static_cast<int>((m.physical_height - m.top_offset) * dpi_y_) + 1};
  pen_applied_ = false;
  text_ = TextState{};
  fill_.reset();
  vertical_pass_ = false;
  vertical_text_ = false;
  ++pages_;
  return ok();
}

void PdfDevice::begin_vertical_pass() {
  // Text cannot begin inside a path: the first drawing's last line ends here.
  flush_path();
  vertical_pass_ = true;
}

bool PdfDevice::end_page() {
  flush_path();
  page_ = nullptr;
  return ok();
}

bool PdfDevice::finish(std::string& bytes) {
  end_page();
  if (ok() && pages_ == 0) fail("the document has no pages");
  for (auto& [family, face] : embedded_) {
    std::string why;
    if (ok() && face && !face->finish(pdf_, library_->streams, why)) fail(why);
  }
  if (!ok()) return false;
  // The file is made in memory and written whole: the library writing it
  // itself would not see a write lost when it closes the file (a full disk),
  // and would report a cut-off PDF as made.
  HPDF_Doc pdf = doc_of(pdf_);
  library_->streams.compress_streams(pdf);
  if (!check(HPDF_SaveToStream(pdf), "HPDF_SaveToStream")) return false;
  bytes.assign(HPDF_GetStreamSize(pdf), '\0');
  auto size = static_cast<HPDF_UINT32>(bytes.size());
  if (!check(HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size), "HPDF_ReadFromStream"))
    return false;
  if (size != bytes.size()) {
    fail("the PDF was cut short in memory");
    return false;
  }
  return true;
}

bool PdfDevice::save(const fs::path& target) {
  std::string bytes;
  if (!finish(bytes)) return false;
  // Another user's file in a folder others may write would be theirs
  // with the document in it.
  platform::AtomicFileWriter file(target);
  if (!file.refuse_others_file() || !file.write(bytes) || !file.commit()) {
    fail(file.error().empty() ? "cannot write " + target.string() : file.error());
    return false;
  }
  return true;
}

void PdfDevice::flush_path() {
  if (!path_open_) return;
  path_open_ = false;
  if (page_) check(HPDF_Page_Stroke(page_of(page_)), "HPDF_Page_Stroke");
}

void PdfDevice::set_pen(const Pen& pen) {
  if (pen.colour == pen_.colour && pen.width == pen_.width && pen.style == pen_.style &&
      pen.cap == pen_.cap && pen_applied_)
    return;
  flush_path();
  pen_ = pen;
  pen_applied_ = false;
}

void PdfDevice::apply_pen() {
  if (pen_applied_ || !drawing()) return;
  HPDF_Page p = page_of(page_);
  check(HPDF_Page_SetRGBStroke(p, unit(pen_.colour.r), unit(pen_.colour.g), unit(pen_.colour.b)),
        "HPDF_Page_SetRGBStroke");
  check(HPDF_Page_SetLineWidth(p, std::max(0.1f, len_x(pen_.width))), "HPDF_Page_SetLineWidth");
  const HPDF_LineCap cap = pen_.cap == PenCap::Round    ? HPDF_ROUND_END
                           : pen_.cap == PenCap::Square ? HPDF_PROJECTING_SCUARE_END
                                                        : HPDF_BUTT_END;
  check(HPDF_Page_SetLineCap(p, cap), "HPDF_Page_SetLineCap");
  const float w = std::max(1.0f, len_x(pen_.width));
  HPDF_UINT16 dash[4] = {0, 0, 0, 0};
  HPDF_UINT n = 0;
  const auto d = [&](float v) { return static_cast<HPDF_UINT16>(std::clamp(v, 1.0f, 60000.0f)); };
  switch (pen_.style) {
    case PenStyle::Dot: dash[0] = d(w), dash[1] = d(2 * w), n = 2; break;
    case PenStyle::Dash: dash[0] = d(6 * w), dash[1] = d(3 * w), n = 2; break;
    case PenStyle::DashDot: dash[0] = d(6 * w), dash[1] = d(2 * w), dash[2] = d(w), dash[3] = d(2 * w), n = 4; break;
    case PenStyle::DashDotDot: dash[0] = d(6 * w), dash[1] = d(2 * w), dash[2] = d(w), dash[3] = d(2 * w), n = 4; break;
    default: break;
  }
  check(HPDF_Page_SetDash(p, n ? dash : nullptr, n, 0), "HPDF_Page_SetDash");
  pen_applied_ = true;
}

void PdfDevice::line_to(Point to) {
  if (!drawing()) return;
  if (pen_.style != PenStyle::None) {
    apply_pen();
    HPDF_Page p = page_of(page_);
    check(HPDF_Page_MoveTo(p, px(at_.x), py(at_.y)), "HPDF_Page_MoveTo");
    check(HPDF_Page_LineTo(p, px(to.x), py(to.y)), "HPDF_Page_LineTo");
    path_open_ = true;
  }
  at_ = to;
}

void PdfDevice::fill_hatch(const Rect& r, const Brush& b) {
  HPDF_Page p = page_of(page_);
  const float l = px(r.left), t = py(r.top), rt = px(r.right), bt = py(r.bottom);
  const float x0 = std::min(l, rt), x1 = std::max(l, rt), y0 = std::min(t, bt), y1 = std::max(t, bt);
  check(HPDF_Page_GSave(p), "HPDF_Page_GSave");
  check(HPDF_Page_Rectangle(p, x0, y0, x1 - x0, y1 - y0), "HPDF_Page_Rectangle");
  check(HPDF_Page_Clip(p), "HPDF_Page_Clip");
  check(HPDF_Page_EndPath(p), "HPDF_Page_EndPath");
  check(HPDF_Page_SetRGBStroke(p, unit(b.colour.r), unit(b.colour.g), unit(b.colour.b)),
        "HPDF_Page_SetRGBStroke");
  check(HPDF_Page_SetLineWidth(p, 0.5f), "HPDF_Page_SetLineWidth");
  check(HPDF_Page_SetDash(p, nullptr, 0, 0), "HPDF_Page_SetDash");
  const auto segment = [&](float ax, float ay, float bx, float by) {
    check(HPDF_Page_MoveTo(p, ax, ay), "HPDF_Page_MoveTo");
    check(HPDF_Page_LineTo(p, bx, by), "HPDF_Page_LineTo");
  };
  const int pattern = b.hatch;
  const float span = (x1 - x0) + (y1 - y0);
  const bool horizontal = pattern == 0 || pattern == 4;
  const bool vertical = pattern == 1 || pattern == 4;
  const bool forward = pattern == 2 || pattern == 5;
  const bool backward = pattern == 3 || pattern == 5;
  for (float y = y0; horizontal && y <= y1; y += kHatchStep) {
    segment(x0, y, x1, y);
  }
  for (float x = x0; vertical && x <= x1; x += kHatchStep) {
    segment(x, y0, x, y1);
  }
  for (float d = 0; forward && d <= span; d += kHatchStep) {
    segment(x0 + d, y0, x0 + d - span, y0 + span);
  }
  for (float d = 0; backward && d <= span; d += kHatchStep) {
    segment(x1 - d, y0, x1 - d + span, y0 + span);
  }
  check(HPDF_Page_Stroke(p), "HPDF_Page_Stroke");
  check(HPDF_Page_GRestore(p), "HPDF_Page_GRestore");
  pen_applied_ = false;
}

void PdfDevice::fill_rect(const Rect& r, const Brush& b) {
  if (!drawing() || b.kind == BrushKind::None) return;
  flush_path();
  if (b.kind == BrushKind::Hatch) {
    fill_hatch(r, b);
    return;
  }
  HPDF_Page p = page_of(page_);
  set_fill(b.colour);
  check(HPDF_Page_Rectangle(p, px(r.left), py(r.bottom), len_x(r.width()), len_y(r.height())),
        "HPDF_Page_Rectangle");
  check(HPDF_Page_Fill(p), "HPDF_Page_Fill");
}

void PdfDevice::rectangle(const Rect& r) {
  if (!drawing()) return;
  flush_path();
  if (brush_.kind != BrushKind::None) fill_rect(r, brush_);
  if (pen_.style == PenStyle::None) return;
  apply_pen();
  HPDF_Page p = page_of(page_);
  check(HPDF_Page_Rectangle(p, px(std::min(r.left, r.right)), py(std::max(r.top, r.bottom)),
                            len_x(std::abs(r.width())), len_y(std::abs(r.height()))),
        "HPDF_Page_Rectangle");
  check(HPDF_Page_Stroke(p), "HPDF_Page_Stroke");
}

bool PdfDevice::polygon(const std::vector<Point>& pts) {
  if (pts.empty()) return false;
  if (!drawing()) return true;
  flush_path();
  apply_pen();
  HPDF_Page p = page_of(page_);
  const Colour c = brush_.kind == BrushKind::Solid ? brush_.colour : pen_.colour;
  set_fill(c);
  check(HPDF_Page_MoveTo(p, px(pts[0].x), py(pts[0].y)), "HPDF_Page_MoveTo");
  for (std::size_t i = 1; i < pts.size(); ++i)
    check(HPDF_Page_LineTo(p, px(pts[i].x), py(pts[i].y)), "HPDF_Page_LineTo");
  check(HPDF_Page_ClosePathFillStroke(p), "HPDF_Page_ClosePathFillStroke");
  return true;
}

void PdfDevice::arc(const Rect& box, Point start, Point end) {
  const auto pts = arc_points(box, start, end);
  const Point saved = at_;
  move_to(pts.front());
  for (std::size_t i = 1; i < pts.size(); ++i) line_to(pts[i]);
  at_ = saved;
}

void* PdfDevice::font_for(const DeviceFont& f) {
  void*& slot = f.bold ? font_bold_ : font_regular_;
  if (!slot) slot = ming_font(f.bold ? kMingBoldFace : kMingFace, "ETen-B5-H");
  return slot;
}

std::optional<char32_t> PdfDevice::code_point(std::string_view big5_char) {
  static std::atomic<std::uint32_t> known[0x10000];
  return once_per_code<char32_t>(known, big5_char, big5_code_point);
}

EmbeddedFont* PdfDevice::embedded_family(const std::string& family) {
  auto it = embedded_.find(family);
  if (it == embedded_.end()) it = embedded_.emplace(family, EmbeddedFont::open(family)).first;
  return it->second.get();
}

EmbeddedFont* PdfDevice::ming_face() {
  if (!ming_known_) {
    ming_ = embedded_family(face_provider().resolve_family(kDefaultMingFace));
    ming_known_ = true;
  }
  return ming_;
}

PdfDevice::PickedGlyph PdfDevice::pick_glyph(EmbeddedFont* own, char32_t c) {
  if (own)
    if (const unsigned g = own->glyph(c)) return {own, g};
  // What the document's face lacks, the Ming face draws, then whatever
  // installed face has it, as the printer falls back to another face.
  EmbeddedFont* ming = ming_face();
  if (ming && ming != own)
    if (const unsigned g = ming->glyph(c)) return {ming, g};
  const std::string family = face_provider().fallback_family(c);
  if (family.empty()) return {};
  EmbeddedFont* other = embedded_family(family);
  if (!other || other == own || other == ming) return {};
  if (const unsigned g = other->glyph(c)) return {other, g};
  return {};
}

namespace {

bool is_han(char32_t c) {
  return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

}  // namespace

void PdfDevice::use_glyph(const PickedGlyph& g, char32_t c, int width) {
  g.face->use(g.glyph, width, c);
  if (!taiwan_installed_ && is_han(c) && !draws_taiwan_forms(g.face->family()))
    notes_.notes.insert("no Taiwan face is installed: Chinese is drawn in the mainland forms of " + g.face->family());
}

void PdfDevice::missing_glyph(std::string_view big5_char, int x) {
  if (hidden_text_) return;
  notes_.missing.emplace(big5_char);
  boxes_.emplace_back(x, static_cast<int>(big5_char.size()));
}

void PdfDevice::draw_missing_boxes(int y, int advance, float size, Colour colour) {
  if (boxes_.empty()) return;
  // The outline of the cell, as a face's missing-glyph box is drawn: a
  // tenth of the cell in from its sides, a sixteenth of the size thick.
  ops_.assign("q ");
  append_num(ops_, std::max(0.5f, size / 16.0f));
  ops_ += " w 0 J [] 0 d ";
  append_stroke_colour(ops_, colour);
  for (const auto& [x, bytes] : boxes_) {
    const float width = len_x(advance * bytes);
    const float inset = std::min(width, size) / 10.0f;
    append_num(ops_, px(x) + inset);
    ops_ += ' ';
    append_num(ops_, py(y) - size + inset);
    ops_ += ' ';
    append_num(ops_, std::max(0.0f, width - 2 * inset));
    ops_ += ' ';
    append_num(ops_, std::max(0.0f, size - 2 * inset));
    ops_ += " re\n";
  }
  ops_ += "S Q\n";
  write_content(ops_);
  boxes_.clear();
}

void PdfDevice::note_face(const DeviceFont& font) {
  // Runs of one font follow one another: each pair is looked at once.
  if (font.face == noted_face_ && font.family == noted_family_) return;
  noted_face_ = font.face;
  noted_family_ = font.family;
  std::string_view face = font.face;
  if (!face.empty() && face.front() == '@') face.remove_prefix(1);
  if (face.empty() || font.family.empty()) return;
  const std::string name = platform::big5_to_utf8(face);
  // A Kai face drawn with a face of another kind that is not Taiwan's Ming
  // face (a sans face, such as the mainland fallback face).
  if (names_kai_face(name) && !names_kai_face(font.family) && !draws_taiwan_forms(font.family))
    notes_.notes.insert("no Kai face is installed: " + name + " is drawn with " + font.family);
}

template <class Part>
void PdfDevice::for_each_part(std::string_view big5, EmbeddedFont* own, const Part& part) {
  if (ming_face()) {
    part(0, big5, false);
    return;
  }
  // No face covers Traditional Chinese: a character no installed face has
  // is named in the Ming face of the CNS1 collection, for a viewer to draw.
  const auto named = [&](std::size_t i, std::size_t n) {
    if (n != 2) return false;
    const std::optional<char32_t> code = code_point(big5.substr(i, 2));
    return !code || !pick_glyph(own, *code).face;
  };
  std::size_t from = 0;
  bool from_named = false;
  for (std::size_t i = 0; i < big5.size();) {
    const unsigned char c = static_cast<unsigned char>(big5[i]);
    const std::size_t n = c >= 0x81 && c <= 0xFE && i + 1 < big5.size() ? 2 : 1;
    const bool here = named(i, n);
    if (i == 0) from_named = here;
    if (here != from_named) {
      part(from, big5.substr(from, i - from), from_named);
      from = i;
      from_named = here;
    }
    i += n;
  }
  if (from < big5.size()) part(from, big5.substr(from), from_named);
}

void PdfDevice::select_embedded(EmbeddedFont& face, float size) {
  void* dict = face.dictionary(pdf_);
  if (!dict) {
    fail("the embedded face cannot be added");
    return;
  }
  if (dict == text_.font && size == text_.size) return;
  const char* name = HPDF_Page_GetLocalFontName(page_of(page_), static_cast<HPDF_Font>(dict));
  if (!name) {
    fail("HPDF_Page_GetLocalFontName");
    return;
  }
  ops_.assign("/").append(name) += ' ';
  append_num(ops_, size);
  ops_ += " Tf\n";
  write_content(ops_);
  text_.font = dict;
  text_.size = size;
}

void PdfDevice::begin_bold(bool bold, float size, Colour colour) {
  if (!bold) return;
  // A stroke a seventy-second of the size (half a point on a 36-point
  // character) gives a Ming face about a third more ink, as a printer's
  // synthetic bold does; a heavier one closes the openings of dense
  // characters at small sizes.
  ops_.assign("2 Tr ");
  append_num(ops_, size / 72.0);
  ops_ += " w ";
  append_stroke_colour(ops_, colour);
  write_content(ops_);
  pen_applied_ = false;
}

void PdfDevice::end_bold(bool bold) {
  if (bold) write_content("0 Tr\n");
}

void PdfDevice::set_fill(Colour c) {
  if (fill_ == c) return;
  if (check(HPDF_Page_SetRGBFill(page_of(page_), unit(c.r), unit(c.g), unit(c.b)), "HPDF_Page_SetRGBFill")) fill_ = c;
}

void PdfDevice::set_text_font(void* font, float size, float scaling) {
  HPDF_Page p = page_of(page_);
  if (font != text_.font || size != text_.size) {
    if (!check(HPDF_Page_SetFontAndSize(p, static_cast<HPDF_Font>(font), size), "HPDF_Page_SetFontAndSize")) return;
    text_.font = font;
    text_.size = size;
  }
  if (scaling != text_.scaling &&
      check(HPDF_Page_SetHorizontalScalling(p, scaling), "HPDF_Page_SetHorizontalScalling"))
    text_.scaling = scaling;
}

void PdfDevice::set_char_space(float space) {
  if (space != text_.char_space && check(HPDF_Page_SetCharSpace(page_of(page_), space), "HPDF_Page_SetCharSpace"))
    text_.char_space = space;
}

void PdfDevice::write_content(std::string_view operators) {
  HPDF_Stream stream = static_cast<HPDF_PageAttr>(page_of(page_)->attr)->stream;
  check(HPDF_Stream_Write(stream, reinterpret_cast<const HPDF_BYTE*>(operators.data()),
                          static_cast<HPDF_UINT>(operators.size())),
        "HPDF_Stream_Write");
}

void PdfDevice::begin_actual_text(std::string_view big5) {
  // A PDF text string: UTF-16BE after its byte order mark, in hex.
  ops_.assign("/Span <</ActualText <FEFF");
  append_utf16_hex(big5, ops_);
  ops_ += ">>> BDC\n";
  write_content(ops_);
}

bool PdfDevice::begin_spoken_text(std::string_view big5) {
  const std::size_t first = big5.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  said_.clear();
  for (char ch : big5.substr(first, big5.find_last_not_of(' ') - first + 1))
    if (static_cast<unsigned char>(ch) >= 0x20) said_ += ch;
  begin_actual_text(said_);
  return true;
}

void PdfDevice::show_glyph_row(const GlyphRow& row, float base, int advance) {
  if (row.count == 0) return;
  HPDF_Page p = page_of(page_);
  // A glyph moves the text position by (its advance in the font + the
  // character spacing) x the horizontal scaling: the spacing that makes
  // that the row's pitch sets every glyph on the layout's grid.
  const int step = advance * row.bytes_each;
  const float space = len_x(step) * 100.0f / text_.scaling - row.bytes_each * kByteWidth * text_.size / 1000.0f;
  // Glyph numbers of an embedded face, four hex digits each, placed by the
  // text matrix.
  const auto show = [&](float at, std::string_view glyphs) {
    if (row.face) {
      ops_.assign("1 0 0 1 ");
      append_num(ops_, at);
      ops_ += ' ';
      append_num(ops_, base);
      ops_.append(" Tm <").append(glyphs) += "> Tj\n";
      write_content(ops_);
    } else {
      ops_.assign(glyphs);
      check(HPDF_Page_TextOut(p, at, base, ops_.c_str()), "HPDF_Page_TextOut");
    }
  };
  if (step > 0 && space >= HPDF_MIN_CHARSPACE && space <= HPDF_MAX_CHARSPACE) {
    set_char_space(space);
    show(px(row.x), row.bytes);
    return;
  }
  // A pitch the library's spacing cannot reach: glyph by glyph.
  set_char_space(0);
  const std::size_t each = row.face ? 4 : static_cast<std::size_t>(row.bytes_each);
  for (int i = 0; i < row.count && ok(); ++i)
    show(px(row.x + i * step), std::string_view(row.bytes).substr(static_cast<std::size_t>(i) * each, each));
}

void PdfDevice::text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                     const TextStyle& style) {
  if (font.vertical) {
    vertical_text(x, y, big5, advance, font, style);
    return;
  }
  if (!drawing() || font.height <= 0) return;
  note_face(font);
  flush_path();
  // The background goes under every stretch of the run at once.
  if (style.opaque) fill_rect(style.box, {BrushKind::Solid, style.background, 0});
  TextStyle stretch_style = style;
  stretch_style.opaque = false;
  EmbeddedFont* own = font.family.empty() ? nullptr : embedded_family(font.family);
  for_each_part(big5, own, [&](std::size_t at, std::string_view part, bool named) {
    const int from = x + advance * static_cast<int>(at);
    if (named) named_text(from, y, part, advance, font, stretch_style);
    else embedded_text(from, y, part, advance, font, stretch_style, own);
  });
}

void PdfDevice::named_text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                           const TextStyle& style) {
  flush_path();
  if (big5.find_first_not_of(' ') != std::string_view::npos)
    notes_.notes.insert("no installed face has Chinese characters: they are written in the PDF font " +
                        std::string(kMingFace) + ", which each viewer and printer draws with a face of its own");
  HPDF_Page p = page_of(page_);
  if (style.opaque) fill_rect(style.box, {BrushKind::Solid, style.background, 0});
  void* f = font_for(font);
  const float size = std::clamp(len_y(font.height), 0.5f, kMaxFontSize);
  // Glyphs are drawn two half-widths wide: the font's width against its height.
  float scaling = 100.0f;
  if (font.width > 0) scaling = std::clamp(200.0f * font.width / font.height, 10.0f, 300.0f);
  const float ascent = std::max(0, HPDF_Font_GetAscent(static_cast<HPDF_Font>(f))) * size / 1000.0f;
  check(HPDF_Page_BeginText(p), "HPDF_Page_BeginText");
  set_text_font(f, size, scaling);
  set_fill(style.colour);
  const float base = py(y) - (ascent > 0 ? ascent : size * 0.88f);
  const bool spoken = begin_spoken_text(big5);
  // Every character sits on the run's grid. Glyphs side by side of one
  // byte count go out as one string. A blank, a control byte or a stray
  // lead byte ends a row: blanks are not drawn (a viewer that draws the
  // face with a font of its own may have no glyph for its half-width
  // blank, and show a box instead).
  GlyphRow& row = row_;
  row.start(0, 0, nullptr);
  int cx = x;
  for (std::size_t i = 0; i < big5.size() && ok();) {
    const unsigned char c = static_cast<unsigned char>(big5[i]);
    std::size_t n = 1;
    bool write = true;
    if (c >= 0x81 && c <= 0xFE && i + 1 < big5.size()) {
      n = 2;
    } else if (c <= 0x20 || c >= 0x7F) {
      write = false;
    }
    if (write) {
      if (row.count > 0 && row.bytes_each != static_cast<int>(n)) {
        show_glyph_row(row, base, advance);
        row.start(0, 0, nullptr);
      }
      if (row.count == 0) row.start(cx, static_cast<int>(n), nullptr);
      row.bytes.append(big5.substr(i, n));
      ++row.count;
    } else if (row.count > 0) {
      show_glyph_row(row, base, advance);
      row.start(0, 0, nullptr);
    }
    cx += advance * static_cast<int>(n);
    i += n;
  }
  show_glyph_row(row, base, advance);
  if (spoken) write_content("EMC\n");
  check(HPDF_Page_EndText(p), "HPDF_Page_EndText");
}

void PdfDevice::vertical_text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                              const TextStyle& style) {
  if (!ok() || page_ == nullptr || font.height <= 0) return;
  if (!vertical_pass_) {
    // The background belongs to the first pass, under everything after it.
    flush_path();
    if (style.opaque) fill_rect(style.box, {BrushKind::Solid, style.background, 0});
    vertical_text_ = true;
    return;
  }
  note_face(font);
  EmbeddedFont* own = font.family.empty() ? nullptr : embedded_family(font.family);
  for_each_part(big5, own, [&](std::size_t at, std::string_view part, bool named) {
    const int from = x + advance * static_cast<int>(at);
    if (named) named_vertical_text(from, y, part, advance, font, style);
    else embedded_vertical_text(from, y, part, advance, font, style, own);
  });
  // Extractors read a line by where its glyphs lie and which way they
  // turn: the turned glyphs say nothing (their span's text is empty), and
  // the run's text is written once more upright in its cells, invisible,
  // on the line's baseline with the upright text beside it.
  DeviceFont upright = font;
  upright.vertical = upright.bold = false;
  TextStyle hidden;
  hidden.colour = style.colour;
  hidden_text_ = true;
  write_content("3 Tr\n");
  for_each_part(big5, own, [&](std::size_t at, std::string_view part, bool named) {
    const int from = x + advance * static_cast<int>(at);
    if (named) named_text(from, y, part, advance, upright, hidden);
    else embedded_text(from, y, part, advance, upright, hidden, own);
  });
  write_content("0 Tr\n");
  hidden_text_ = false;
}

void PdfDevice::named_vertical_text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                                    const TextStyle& style) {
  void*& slot = font.bold ? font_vertical_bold_ : font_vertical_;
  if (!slot)
    slot = ming_font(font.bold ? kMingBoldFace : kMingFace, "ETen-B5-V");
  if (!slot) return;
  notes_.notes.insert("no installed face has Chinese characters: they are written in the PDF font " +
                      std::string(kMingFace) + ", which each viewer and printer draws with a face of its own");
  HPDF_Page p = page_of(page_);
  HPDF_Font f = static_cast<HPDF_Font>(slot);
  const float size = std::clamp(len_y(font.height), 0.5f, kMaxFontSize);
  // The glyph's width along the line (two half-widths) against its height.
  float stretch = 1.0f;
  if (font.width > 0) stretch = std::clamp(2.0f * font.width / font.height, 0.1f, 3.0f);
  check(HPDF_Page_BeginText(p), "HPDF_Page_BeginText");
  // The text matrix alone sets the glyph's proportions (the horizontal
  // scaling of text drawn before would stretch it along the line), and each
  // glyph is placed by its own matrix: the spacing after it must not cancel
  // its advance, which would leave it out.
  set_text_font(f, size, 100.0f);
  set_char_space(0);
  set_fill(style.colour);
  begin_actual_text({});
  const std::string family = face_provider().resolve_family(kDefaultMingFace);
  int cx = x;
  for (std::size_t i = 0; i < big5.size() && ok();) {
    const unsigned char c = static_cast<unsigned char>(big5[i]);
    const std::size_t n = c >= 0x81 && c <= 0xFE && i + 1 < big5.size() ? 2 : 1;
    if (n == 2) {
      const VerticalGlyph form = vertical_glyph(big5.substr(i, 2), family);
      if (form.upright) {
        // Upright in the cell: its em square where the turned glyph's lies.
        set_text_font(font_for(font), size, 100.0f);
        check(HPDF_Page_SetTextMatrix(p, stretch, 0, 0, 1, px(cx), py(y) - kVerticalOrigin * size),
              "HPDF_Page_SetTextMatrix");
        check(HPDF_Page_ShowText(p, form.big5.c_str()), "HPDF_Page_ShowText");
      } else if (form.big5.empty()) {
        // A vertical glyph hangs below its origin, centred on it; turned a
        // quarter to the left it lies on its side, its top to the left, in
        // the cell that starts at the origin and is one character high.
        set_text_font(f, size, 100.0f);
        check(HPDF_Page_SetTextMatrix(p, 0, 1, -stretch, 0, px(cx), py(y) - size / 2),
              "HPDF_Page_SetTextMatrix");
        check(HPDF_Page_ShowText(p, std::string(big5.substr(i, 2)).c_str()), "HPDF_Page_ShowText");
      } else {
        // Punctuation that has a vertical form: viewers draw the vertical
        // encoding's forms each its own way (or the upright glyph in the
        // wrong place), so the horizontal glyph is turned and moved to
        // where the form lies on paper. Its em square takes the place the
        // vertical glyph's would, its ink the form's.
        const float dx = static_cast<float>(form.shift_x) * size;
        const float dy = (kVerticalOrigin - static_cast<float>(form.shift_y)) * size;
        set_text_font(font_for(font), size, 100.0f);
        check(HPDF_Page_SetTextMatrix(p, 0, 1, -stretch, 0, px(cx) + stretch * dy, py(y) - size + dx),
              "HPDF_Page_SetTextMatrix");
        check(HPDF_Page_ShowText(p, form.big5.c_str()), "HPDF_Page_ShowText");
      }
    }
    cx += advance * static_cast<int>(n);
    i += n;
  }
  write_content("EMC\n");
  check(HPDF_Page_EndText(p), "HPDF_Page_EndText");
}

void PdfDevice::embedded_text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                              const TextStyle& style, EmbeddedFont* own) {
  flush_path();
  HPDF_Page p = page_of(page_);
  if (style.opaque) fill_rect(style.box, {BrushKind::Solid, style.background, 0});
  const float size = std::clamp(len_y(font.height), 0.5f, kMaxFontSize);
  // Glyphs are drawn two half-widths wide: the font's width against its height.
  float scaling = 100.0f;
  if (font.width > 0) scaling = std::clamp(200.0f * font.width / font.height, 10.0f, 300.0f);
  check(HPDF_Page_BeginText(p), "HPDF_Page_BeginText");
  if (scaling != text_.scaling &&
      check(HPDF_Page_SetHorizontalScalling(p, scaling), "HPDF_Page_SetHorizontalScalling"))
    text_.scaling = scaling;
  set_fill(style.colour);
  begin_bold(font.bold, size, style.colour);
  const bool spoken = begin_spoken_text(big5);
  // Rows of glyphs of one face and one width, as in text(); each glyph as
  // wide in the font as the layout sets it, half an em a byte.
  GlyphRow& row = row_;
  row.start(0, 0, nullptr);
  const auto flush = [&] {
    if (row.count == 0) return;
    select_embedded(*row.face, size);
    show_glyph_row(row, py(y) - static_cast<float>(row.face->ascent()) * size, advance);
    row.start(0, 0, nullptr);
  };
  int cx = x;
  for (std::size_t i = 0; i < big5.size() && ok();) {
    const unsigned char c = static_cast<unsigned char>(big5[i]);
    const std::size_t n = c >= 0x81 && c <= 0xFE && i + 1 < big5.size() ? 2 : 1;
    // Blanks and control bytes are not drawn; every other character is.
    const bool drawn = n == 2 || (c > 0x20 && c < 0x7F);
    const std::optional<char32_t> code = drawn ? code_point(big5.substr(i, n)) : std::nullopt;
    const PickedGlyph g = code ? pick_glyph(own, *code) : PickedGlyph{};
    if (g.face) {
      use_glyph(g, *code, kByteWidth * static_cast<int>(n));
      if (row.count > 0 && (row.bytes_each != static_cast<int>(n) || row.face != g.face)) flush();
      if (row.count == 0) row.start(cx, static_cast<int>(n), g.face);
      append_hex4(row.bytes, g.glyph);
      ++row.count;
    } else {
      flush();
      if (drawn) missing_glyph(big5.substr(i, n), cx);
    }
    cx += advance * static_cast<int>(n);
    i += n;
  }
  flush();
  if (spoken) write_content("EMC\n");
  end_bold(font.bold);
  check(HPDF_Page_EndText(p), "HPDF_Page_EndText");
  draw_missing_boxes(y, advance, size, style.colour);
}

void PdfDevice::embedded_vertical_text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                                       const TextStyle& style, EmbeddedFont* own) {
  HPDF_Page p = page_of(page_);
  const float size = std::clamp(len_y(font.height), 0.5f, kMaxFontSize);
  float stretch = 1.0f;
  if (font.width > 0) stretch = std::clamp(2.0f * font.width / font.height, 0.1f, 3.0f);
  check(HPDF_Page_BeginText(p), "HPDF_Page_BeginText");
  // The text matrix alone sets each glyph's place and proportions.
  if (text_.scaling != 100.0f && check(HPDF_Page_SetHorizontalScalling(p, 100.0f), "HPDF_Page_SetHorizontalScalling"))
    text_.scaling = 100.0f;
  set_char_space(0);
  set_fill(style.colour);
  begin_bold(font.bold, size, style.colour);
  begin_actual_text({});
  int cx = x;
  for (std::size_t i = 0; i < big5.size() && ok();) {
    const unsigned char c = static_cast<unsigned char>(big5[i]);
    const std::size_t n = c >= 0x81 && c <= 0xFE && i + 1 < big5.size() ? 2 : 1;
    if (n == 2) {
      const std::optional<char32_t> code = code_point(big5.substr(i, n));
      // The vertical form where a face has one, as the printer draws it.
      PickedGlyph g;
      if (code && vertical_form(*code) != *code) g = pick_glyph(own, vertical_form(*code));
      if (code && !g.face) g = pick_glyph(own, *code);
      if (g.face) {
        use_glyph(g, *code, 1000);
        select_embedded(*g.face, size);
        // Turned a quarter to the left about the cell's middle: the glyph's
        // advance across the line, its ascent and descent along it.
        const double across = g.face->advance(g.glyph) * size / 2;
        const double along = (g.face->ascent() - g.face->descent()) * size / 2;
        const double e = px(cx) + stretch * size / 2 + stretch * along;
        const double ff = py(y) - size / 2 - across;
        ops_.assign("0 1 ");
        append_num(ops_, -stretch);
        ops_ += " 0 ";
        append_num(ops_, e);
        ops_ += ' ';
        append_num(ops_, ff);
        ops_ += " Tm <";
        append_hex4(ops_, g.glyph);
        ops_ += "> Tj\n";
        write_content(ops_);
      } else {
        missing_glyph(big5.substr(i, n), cx);
      }
    }
    cx += advance * static_cast<int>(n);
    i += n;
  }
  write_content("EMC\n");
  end_bold(font.bold);
  check(HPDF_Page_EndText(p), "HPDF_Page_EndText");
  draw_missing_boxes(y, advance, size, style.colour);
}

void PdfDevice::image(const Rect& dest, const RgbImage& img) {
  if (!drawing() || img.empty()) return;
  if (img.pixels.size() < static_cast<std::size_t>(img.width) * img.height * 3) return;
  flush_path();
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over size and pixels
  for (int v : {img.width, img.height}) hash = (hash ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
  for (std::uint8_t b : img.pixels) hash = (hash ^ b) * 1099511628211ull;
  const auto key = std::make_pair(hash, img.pixels.size());
  HPDF_Image im = nullptr;
  if (const auto it = images_.find(key); it != images_.end()) {
    im = static_cast<HPDF_Image>(it->second);
  } else {
    im = checked(HPDF_LoadRawImageFromMem(doc_of(pdf_), img.pixels.data(), img.width, img.height,
                                          HPDF_CS_DEVICE_RGB, 8),
                 "HPDF_LoadRawImageFromMem");
    if (!im) return;
    images_[key] = im;
  }
  check(HPDF_Page_DrawImage(page_of(page_), im, px(dest.left), py(dest.bottom), len_x(dest.width()),
                            len_y(dest.height())),
        "HPDF_Page_DrawImage");
}

void append_utf16_hex(std::string_view big5, std::string& out) {
  // Character by character from a table while each one converts alone to
  // one code unit (the conversion keeps no state from one character to the
  // next); anything else, the whole text through the converter.
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < big5.size();) {
    const unsigned char c = static_cast<unsigned char>(big5[i]);
    const std::size_t n = c >= 0x81 && c <= 0xFE && i + 1 < big5.size() ? 2 : 1;
    const std::optional<char16_t> unit = utf16_unit(big5.substr(i, n));
    if (!unit) {
      out.resize(start);
      for (const char byte : platform::convert(big5, platform::Codepage::Big5, platform::Codepage::Utf16BE).text) {
        out += kHex[static_cast<unsigned char>(byte) >> 4];
        out += kHex[static_cast<unsigned char>(byte) & 0xF];
      }
      return;
    }
    append_hex4(out, *unit);
    i += n;
  }
}

void draw_pdf_page(PdfDevice& pdf, PrintPage& page, CPrentisDoc& doc) {
  page.draw(&pdf, doc);
  // The vertical pass: the page again, for the text of vertical faces.
  if (pdf.page_has_vertical_text()) {
    pdf.begin_vertical_pass();
    page.draw(&pdf, doc);
  }
}

bool export_pdf_pages(CPrentisDoc& doc, const fs::path& path, std::string& error, FaceNotes* notes) {
  // The PDF would take the place of the document it is made from (its own
  // name, a link to it or another name of it), whose text is then lost.
  if (doc.document_identity.known() && identity_of(path) == doc.document_identity) {
    error = path.string() + " is the document being exported";
    return false;
  }
  PdfDevice pdf(doc.dpi_x, doc.dpi_y);
  const PrinterMetrics& m = doc.metrics();
  for (auto& page : doc.pages) {
    if (!pdf.begin_page(m)) break;
    draw_pdf_page(pdf, *page, doc);
    if (!pdf.end_page()) break;
  }
  if (pdf.ok() && pdf.save(path)) {
    if (notes) notes->merge(pdf.face_notes());
    return true;
  }
  error = pdf.error();
  return false;
}

void PdfDevice::user_char_undrawn(unsigned lead, unsigned trail) {
  notes_.user_chars.insert({static_cast<char>(lead), static_cast<char>(trail)});
}

void FaceNotes::merge(const FaceNotes& other) {
  missing.insert(other.missing.begin(), other.missing.end());
  user_chars.insert(other.user_chars.begin(), other.user_chars.end());
  notes.insert(other.notes.begin(), other.notes.end());
}

std::string FaceNotes::text() const {
  std::string out;
  if (!missing.empty()) {
    // At most a line's worth of them, each as it reads and by its number.
    constexpr std::size_t kNamed = 20;
    out += " ==> warning: no installed face has ";
    std::size_t named = 0;
    for (const std::string& ch : missing) {
      if (named == kNamed) {
        out += " and " + std::to_string(missing.size() - kNamed) + " more";
        break;
      }
      if (named++ > 0) out += ", ";
      char number[16];
      if (const std::optional<char32_t> code = big5_code_point(ch)) {
        std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(*code));
        out += platform::big5_to_utf8(ch) + " (" + number + ")";
      } else {
        unsigned value = 0;
        for (const char byte : ch) value = value << 8 | static_cast<unsigned char>(byte);
        std::snprintf(number, sizeof number, "%04X", value);
        out += std::string("Big5 ") + number;
      }
    }
    out += ": each is drawn as a box";
  }
  if (!user_chars.empty()) {
    // No face has them: only the user font's bitmaps draw them.
    out += " ==> warning: the user-defined characters Big5";
    std::size_t named = 0;
    for (const std::string& ch : user_chars) {
      if (named == 20) {
        out += " and " + std::to_string(user_chars.size() - named) + " more";
        break;
      }
      char number[8];
      std::snprintf(number, sizeof number, "%02X%02X", static_cast<unsigned char>(ch[0]),
                    static_cast<unsigned char>(ch[1]));
      out += (named++ > 0 ? ", " : " ") + std::string(number);
    }
    out += prentis::user_chars().on ? " have no bitmap in the user font (/U=)" : " cannot be drawn without a user font (/U=)";
    out += ": each is drawn as a blank box";
  }
  for (const std::string& note : notes) out += " ==> warning: " + note;
  return out;
}

}  // namespace prentis
