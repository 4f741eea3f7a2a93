#pragma once
// The laid-out document: pages of regions (body, header, footer), regions
// of lines, lines of elements (text runs, codes, pictures and boxes, fields).
// Coordinates are device pixels of the current printer; element positions
// are relative to their line's origin, lines and regions to the top-left of
// the printable area.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "code_state.h"
#include "print_token.h"

namespace prentis {

class CPrentisDoc;
class PrintLine;
class PaintDevice;  // the drawing interface of the output devices

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

class PageElement {
 public:
  explicit PageElement(TokenKind kind) : kind(kind) {}
  virtual ~PageElement() = default;
  virtual std::unique_ptr<PageElement> clone() const = 0;
  virtual void draw(PaintDevice* device, CPrentisDoc& doc, const PrintLine& line) = 0;

  // A negative width marks an element placed by position that takes no room.
  int width = 0;
  int height = 0;
  TokenKind kind;
};

class TextRun : public PageElement {
 public:
  TextRun(TokenKind kind, std::string text, int x, int y)
      : PageElement(kind), text(std::move(text)), origin_x(x), origin_y(y) {}
  std::unique_ptr<PageElement> clone() const override { return std::make_unique<TextRun>(*this); }
  void draw(PaintDevice* device, CPrentisDoc& doc, const PrintLine& line) override;

  Rect bounds;
  std::string text;
  int origin_x = 0;
  int origin_y = 0;
};

class CodeElement : public PageElement {
 public:
  CodeElement(const CodeState& state, CPrentisDoc* doc)
      : PageElement(TokenKind::Code), state(state), doc(doc) {}
  std::unique_ptr<PageElement> clone() const override { return std::make_unique<CodeElement>(*this); }
  // Makes its state current and selects the fonts for it.
  void draw(PaintDevice* device, CPrentisDoc& doc, const PrintLine& line) override;

  CodeState state;
  CPrentisDoc* doc = nullptr;
};

class PictureBoxElement : public PageElement {
 public:
  PictureBoxElement() : PageElement(TokenKind::PictureBox) {}
  std::unique_ptr<PageElement> clone() const override {
    return std::make_unique<PictureBoxElement>(*this);
  }
  void draw(PaintDevice* device, CPrentisDoc& doc, const PrintLine& line) override;

  Rect bounds;
  std::string file_name;
  // In spool mode the picture's bytes, read once through the descriptor
  // whose folder was checked; sizing and drawing never open it again.
  std::shared_ptr<const std::vector<std::uint8_t>> file_bytes;
  int pos_x = 0;
  int pos_y = 0;
  float scale = 1.0f;
  bool box = false;
  bool line_relative = false;
  bool screen_only = false;
  int shape = -1, x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  int pen_width = -1, pen_style = -1, end_cap = -1, hatch = -1;
  int grey = 0;
  std::string source_text;  // the code token it was built from
};

class FieldElement : public PageElement {
 public:
  FieldElement() : PageElement(TokenKind::Field) {}
  FieldElement(const FieldElement& other);
  FieldElement& operator=(const FieldElement&) = delete;
  std::unique_ptr<PageElement> clone() const override {
    return std::make_unique<FieldElement>(*this);
  }
  void draw(PaintDevice* device, CPrentisDoc& doc, const PrintLine& line) override;

  Rect bounds;
  int pos_x = 0;
  int pos_y = 0;
  std::string text;
  std::vector<std::unique_ptr<TextRun>> runs;
};

class PrintLine {
 public:
  PrintLine() = default;
  PrintLine(int x, int y) { rect = {x, y, x, y}; }
  PrintLine(const PrintLine& other);
  PrintLine& operator=(const PrintLine&) = delete;

  void draw(PaintDevice* device, CPrentisDoc& doc);

  std::vector<std::unique_ptr<PageElement>> elements;
  Rect rect;  // left and top are the line's origin
};

enum class RegionType : int { Body = 2, Header = 3, Footer = 4 };

class PageRegion {
 public:
  PageRegion(RegionType type, const Rect& rect) : type(type), rect(rect) {}
  PageRegion(RegionType type, int x, int y, int w, int h) : type(type), rect{x, y, x + w, y + h} {}
  // A deep copy; the copy is linked to nothing (the caller sets source).
  PageRegion(const PageRegion& other);
  PageRegion& operator=(const PageRegion&) = delete;

  void draw(PaintDevice* device, CPrentisDoc& doc);

  std::vector<std::unique_ptr<PrintLine>> lines;
  PageRegion* source = nullptr;  // the template it was copied from
  RegionType type;
  Rect rect;
  CodeState state;
  char lead = '~';
  std::uint8_t indent = 0;
  int content_kind = 0;  // header or footer: 0 text, 1 file
  std::optional<std::string> content;
};

class PrintPage {
 public:
  explicit PrintPage(int index) : index(index) {}
  void draw(PaintDevice* device, CPrentisDoc& doc);

  std::vector<std::unique_ptr<PageRegion>> regions;
  int index = 0;
};

// Fills an empty line whose origin is set from one line of text. With
// token_ends, the byte offset where each element's token ends is kept
// (one entry per element made from a token).
void build_print_line(PrintLine& line, CPrentisDoc& doc, std::string_view text,
                      std::vector<std::size_t>* token_ends = nullptr);
// Where a built line must end so that nothing runs past the printable
// width: a byte offset of its text (between characters, never inside a
// code, picture or field) where the rest goes on the next line, or
// text.size() when the line fits or cannot be cut (an element wider than
// the page on its own, or no text after the first keep bytes).
// `shift` moves the line that far to the right of where it was built
// before it is measured against the page (its codes set its margin).
std::size_t wrap_point(const PrintLine& line, const CPrentisDoc& doc, std::string_view text,
                       const std::vector<std::size_t>& token_ends, std::size_t keep = 0, int shift = 0);
// Sets the line's rectangle from its elements and justification.
void layout_print_line(PrintLine& line, CPrentisDoc& doc);
// The first body region of the page, or the first one after `after`.
PageRegion* find_body_region(PrintPage& page, const PageRegion* after = nullptr);

// Sets a text run's size, bounds and origin for the given state.
void measure_text_run(TextRun& run, const CodeState& state, CPrentisDoc& doc);

// Builds a picture/box element or a field element from its code token: the
// element is placed at its bounds' top-left, sized, and given its content.
void build_picture_box(PictureBoxElement& element, std::string_view token,
                       const CodeState& state, CPrentisDoc& doc);
void build_field(FieldElement& element, std::string_view token, const CodeState& state,
                 CPrentisDoc& doc);

}  // namespace prentis
