#pragma once
// The PDF output device over libharu. Big5 text is written with the
// Traditional-Chinese CID font and the ETen-B5-H encoding, so every Big5
// character (punctuation included) is in the file and extracts as text.
// Text of vertical ("@") faces goes in a second, vertical pass of the page,
// with the vertical encoding ETen-B5-V turned a quarter, so that each
// character lies on its side in its cell as the vertical face prints it.
// Every library call is checked; the first failure stops all further output
// and is kept as the device's error. The file is written to a temporary
// name in the target's folder and renamed over the target only on success.
// A device ended without a library error leaves its libharu object, with
// the encodings it built, to the next device.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "paint_device.h"
#include "printer_record.h"

namespace prentis {

struct PdfLibrary;
class EmbeddedFont;

// What the installed faces could not do for a document's text: the
// characters no installed face has (each drawn as a box), and faces drawn
// with another that is not what was asked for.
struct FaceNotes {
  std::set<std::string> missing;  // Big5 characters
  std::set<std::string> user_chars;  // user-defined Big5 characters no bitmap draws
  std::set<std::string> notes;    // UTF-8
  bool empty() const { return missing.empty() && user_chars.empty() && notes.empty(); }
  void merge(const FaceNotes& other);
  // The warnings as the run reports them (" ==> warning: ..."), UTF-8;
  // empty when there are none.
  std::string text() const;
};

class PdfDevice : public PaintDevice {
 public:
  // dpi: device pixels per inch of the coordinates drawn with.
  PdfDevice(int dpi_x, int dpi_y);
  ~PdfDevice() override;
  PdfDevice(const PdfDevice&) = delete;
  PdfDevice& operator=(const PdfDevice&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // What the faces could not draw as asked, so far.
  const FaceNotes& face_notes() const { return notes_; }

  // A page of the paper's size; drawing coordinates start at the printable
  // area's top-left, the given offsets (inches) from the paper's corner.
  bool begin_page(const PrinterMetrics& m);
  // The second drawing of the page: only the text of vertical faces is
  // written; everything else was written by the first.
  void begin_vertical_pass();
  // Whether the first drawing of this page met text of a vertical face.
  bool page_has_vertical_text() const { return vertical_text_; }
  bool end_page();
  // Writes the document; false (target untouched) on any failure.
  bool save(const std::filesystem::path& target);
  // The whole document's bytes; false on any failure.
  bool finish(std::string& bytes);

  // A print job's pages (pictures marked for the screen only are left out).
  void set_printing(bool printing) { printing_ = printing; }
  bool is_printing() const override { return printing_; }

  Rect visible_area() const override { return visible_; }
  void set_pen(const Pen& pen) override;
  void set_brush(const Brush& brush) override { brush_ = brush; }
  void move_to(Point p) override { at_ = p; }
  void line_to(Point p) override;
  void fill_rect(const Rect& r, const Brush& brush) override;
  void rectangle(const Rect& r) override;
  bool polygon(const std::vector<Point>& points) override;
  void arc(const Rect& box, Point start, Point end) override;
  void text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
            const TextStyle& style) override;
  void user_char_undrawn(unsigned lead, unsigned trail) override;
  void image(const Rect& dest, const RgbImage& image) override;

  // Called by the library's error handler.
  void library_error(unsigned long code, unsigned long detail);

 private:
  bool check(unsigned long status, const char* what);
  template <typename H>
  H checked(H handle, const char* what) {
    if (!handle) fail(what);
    return handle;
  }
  void fail(const std::string& what);
  // Graphics and horizontal text are written in the first pass only.
  bool drawing() const { return ok() && page_ != nullptr && !vertical_pass_; }
  void vertical_text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                     const TextStyle& style);
  // Text written with the Ming face "MSung-Light", named only, where no
  // installed face draws it: upright, and turned for a vertical face.
  void named_text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                  const TextStyle& style);
  void named_vertical_text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                           const TextStyle& style);
  float px(int x) const { return static_cast<float>(off_x_ + x * 72.0 / dpi_x_); }
  float py(int y) const { return static_cast<float>(page_h_ - (off_y_ + y * 72.0 / dpi_y_)); }
  float len_x(int v) const { return static_cast<float>(v * 72.0 / dpi_x_); }
  float len_y(int v) const { return static_cast<float>(v * 72.0 / dpi_y_); }
  // Every byte is half an em wide in the font (thousandths of the size).
  static constexpr int kByteWidth = 500;
  // Glyphs side by side on a run's grid, alike in their byte count, so
  // that one character spacing sets them all at the pitch.
  struct GlyphRow {
    std::string bytes;
    int x = 0;  // device x of the first
    int count = 0;
    int bytes_each = 0;
    EmbeddedFont* face = nullptr;  // the glyph numbers' face (bytes then hold them)
    // An empty row (its bytes' room kept for the next).
    void start(int at, int each, EmbeddedFont* of) {
      bytes.clear();
      x = at, count = 0, bytes_each = each, face = of;
    }
  };
  void show_glyph_row(const GlyphRow& row, float base, int advance);
  // Raw operators into the page's content (what libharu has no call for).
  void write_content(std::string_view operators);
  // Opens a marked span whose replacement text is the given Big5 text.
  void begin_actual_text(std::string_view big5);
  // Opens the span of what a run says, from its first glyph to its last,
  // blanks between included (an extractor takes it as it stands, one word
  // from one blank to the next whatever the spacing of the glyphs, which
  // sit apart on the layout's grid), control bytes left out; false, and
  // nothing opened, for a run of blanks.
  bool begin_spoken_text(std::string_view big5);
  // Text and fill settings are written only when they change.
  void set_text_font(void* font, float size, float scaling);
  void set_char_space(float space);
  void set_fill(Colour c);
  void flush_path();
  void apply_pen();
  void fill_hatch(const Rect& r, const Brush& brush);
  void* font_for(const DeviceFont& font);
  // The Ming face in an encoding, naming the installed family that stands for it.
  void* ming_font(const char* face, const char* encoding);
  EmbeddedFont* embedded_family(const std::string& family);
  // The Ming face's (found once a device).
  EmbeddedFont* ming_face();
  // Calls part(offset, text, named) for each stretch of a run that is
  // written alike: with the glyphs of installed faces, or (named true)
  // with the Ming face "MSung-Light", named only, which is what the Big5
  // characters no installed face has are written with where no face
  // covers Traditional Chinese. Elsewhere the run is one stretch.
  template <class Part>
  void for_each_part(std::string_view big5, EmbeddedFont* own, const Part& part);
  // Text written with glyphs of installed faces, as the printer draws it:
  // each character from the first face that has it (own, the Ming face,
  // then the others in order), one no face has as a box.
  void embedded_text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                     const TextStyle& style, EmbeddedFont* own);
  void embedded_vertical_text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                              const TextStyle& style, EmbeddedFont* own);
  // The first face with a glyph for c: own, the Ming face, then the faces
  // fontconfig has for what a face lacks; no face when none has it.
  struct PickedGlyph {
    EmbeddedFont* face = nullptr;
    unsigned glyph = 0;
  };
  PickedGlyph pick_glyph(EmbeddedFont* own, char32_t c);
  // Marks the glyph used, `width` thousandths of an em, for the text c.
  void use_glyph(const PickedGlyph& g, char32_t c, int width);
  // A character no installed face has: said, and a box drawn in its cell.
  void missing_glyph(std::string_view big5_char, int x);
  void draw_missing_boxes(int y, int advance, float size, Colour colour);
  // Notes a face asked for that is drawn with one that is not of its kind.
  void note_face(const DeviceFont& font);
  void select_embedded(EmbeddedFont& face, float size);
  // Text drawn bold by stroking the outlines too (the faces have no bold).
  void begin_bold(bool bold, float size, Colour colour);
  void end_bold(bool bold);

  PdfLibrary* library_ = nullptr;
  void* pdf_ = nullptr;   // HPDF_Doc, the library's
  void* page_ = nullptr;  // HPDF_Page
  void* font_regular_ = nullptr;
  void* font_bold_ = nullptr;
  void* font_vertical_ = nullptr;  // made when first needed
  void* font_vertical_bold_ = nullptr;
  bool vertical_pass_ = false;
  bool vertical_text_ = false;
  bool printing_ = false;
  int dpi_x_, dpi_y_;
  double page_h_ = 0, off_x_ = 0, off_y_ = 0;
  Rect visible_;
  Pen pen_;
  bool pen_applied_ = false;
  // The page's text state as last written (a new page starts from the
  // defaults) and its fill colour, unknown until set.
  struct TextState {
    void* font = nullptr;
    float size = 0, scaling = 100, char_space = 0;
  };
  TextState text_;
  std::optional<Colour> fill_;
  Brush brush_;
  Point at_;
  bool path_open_ = false;
  std::string error_;
  unsigned long lib_code_ = 0, lib_detail_ = 0;
  int pages_ = 0;
  // The code point of a Big5 character (or ASCII byte), converted once a
  // run: none when it stands for none.
  static std::optional<char32_t> code_point(std::string_view big5_char);
  // The faces embedded, by family (none: not installed).
  std::map<std::string, std::unique_ptr<EmbeddedFont>> embedded_;
  EmbeddedFont* ming_ = nullptr;
  bool ming_known_ = false;
  bool taiwan_installed_ = false;
  FaceNotes notes_;
  // The text written now is the invisible copy of vertical text.
  bool hidden_text_ = false;
  // The face and family note_face last looked at.
  std::string noted_face_, noted_family_;
  // The cells of the characters of the text being written that no face
  // has (device x, bytes), boxed once the text is written.
  std::vector<std::pair<int, int>> boxes_;
  // Room reused from run to run: the operators being written, the text a
  // run says and the glyphs of a row.
  std::string ops_, said_;
  GlyphRow row_;
  // Pictures already in the file, by content: a page frame drawn on every
  // page is stored once.
  std::map<std::pair<std::uint64_t, std::size_t>, void*> images_;
};

// Appends the Big5 text's UTF-16BE code units in hex (a PDF text string's
// body), as the text converts.
void append_utf16_hex(std::string_view big5, std::string& out);

// Draws a page begun on the device: its drawing, and the vertical pass
// when it has text of vertical faces.
void draw_pdf_page(PdfDevice& pdf, PrintPage& page, CPrentisDoc& doc);

// Draws every page of the document into a PDF file at path. False, with
// the reason in error, when anything fails; no file is left at path then.
// A path that names the document's own file is refused. What the faces
// could not draw as asked goes to notes, when given.
bool export_pdf_pages(CPrentisDoc& doc, const std::filesystem::path& path, std::string& error,
                      FaceNotes* notes = nullptr);

}  // namespace prentis
