#pragma once
// The print program's document: the laid-out pages, the region templates,
// the four fonts and the resolution state that codes and layout share.
// Reading a file into pages is the document reader's job; this class holds
// what reading, layout, codes and drawing work on.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "code_state.h"
#include "document_files.h"
#include "document_fonts.h"
#include "page_model.h"
#include "picture_drawing.h"
#include "printer_record.h"

namespace prentis {

// What the pictures of one spooled document may take in memory together.
constexpr std::size_t kMaxSpoolPictureBytes = std::size_t{512} << 20;

class PrinterSettings;
struct RunOptions;
class CPrentisDoc;

// The reading progress shown for long documents (a dialog in the program).
class ReadProgress {
 public:
  virtual ~ReadProgress() = default;
  virtual void start() = 0;
  // Serves one waiting event (the dialog's timer and Cancel button).
  virtual void pump() = 0;
  virtual bool cancelled() const = 0;
  virtual void stop() = 0;
};

// What the program does around reading: the progress display and the
// hand-offs once a document is read (print, PDF export, page count, preview).
class ReaderHost {
 public:
  virtual ~ReaderHost() = default;
  virtual std::unique_ptr<ReadProgress> make_progress() { return nullptr; }
  // Runs after each document is read; false when a hand-off failed.
  virtual bool hand_off(CPrentisDoc&) { return true; }
  // A picture the document names is there but cannot be drawn (the page
  // goes on without it); told once per file and document.
  virtual void picture_unreadable(const std::string& /*file*/, const PictureCheck&) {}
};

// Documents longer than this many lines show the reading progress.
constexpr long kProgressLines = 501;
// Header and footer files may name further header and footer files this
// many levels deep; a document may set at most kMaxHeaderTemplates headers
// and footers in all.
constexpr int kMaxHeaderNesting = 4;
constexpr std::size_t kMaxHeaderTemplates = 512;

class CPrentisDoc {
 public:
  // settings and options may be null (a document laid out on fixed metrics).
  CPrentisDoc(PrinterSettings* settings, RunOptions* options);
  virtual ~CPrentisDoc();
  CPrentisDoc(const CPrentisDoc&) = delete;
  CPrentisDoc& operator=(const CPrentisDoc&) = delete;

  static int live_count();

  // The printer geometry layout works with.
  const PrinterMetrics& metrics() const;
  // Fixed metrics for a document without printer settings (tests, tools).
  void set_metrics(const PrinterMetrics& m) { own_metrics_ = m; }

  // Device resolution from the metrics, class 9, default state, fonts.
  void reset_document_resolution();
  // Emulated resolution of the class with a state's density and scales;
  // stored as the document's.
  EmulatedResolution compute_emulated(const CodeState& s);

  // Raises each margin to the printer's unprintable offset on its side.
  void clamp_margins();
  // The body rectangle from the margins and the metrics (device pixels).
  Rect body_rect() const;
  // Creates the body template (first reading step) and makes it current.
  PageRegion& start_body_template();
  // Recomputes the body template's rectangle, and the current page's body's.
  void recompute_body_rects();
  // Adds a header (3) or footer (4) template from a group.
  void add_header_footer_region(RegionType type, int content_kind, const std::string& text);

  void delete_pages();

  // Reads the document, or in list mode each document of the list in turn.
  bool open_print_document(const std::string& path);
  // Reads one document into pages (true also when reading was cancelled);
  // false when the file is missing, empty or cannot be opened.
  bool read_print_document(const std::string& path);
  // Measures the printer again and reads the document again.
  bool reload_print_document();

  // Lays out a header or footer copy on the current page.
  void layout_header_footer(PageRegion& region);

  // The folders a document may name files from: in spool mode the spool
  // folder and the program's own folders; empty (anywhere) otherwise.
  std::vector<std::filesystem::path> allowed_folders() const;

  // In spool mode the bytes of the picture at path, read once through a
  // descriptor checked to lie in the allowed folders (the same path again
  // shares them, and all of a document's pictures together stay within
  // kMaxSpoolPictureBytes); none outside spool mode or when refused.
  std::shared_ptr<const std::vector<std::uint8_t>> spooled_picture(const std::string& path);

  // What the picture at path is (check_picture_file), found once per file
  // while the pages stand; one that cannot be drawn is told to the host.
  const PictureCheck& check_picture(const std::string& path, const PictureBytes* bytes);

  std::vector<std::unique_ptr<PrintPage>> pages;
  std::vector<std::unique_ptr<PageRegion>> templates;
  DocumentFonts fonts;
  CodeState default_state;
  int dpi_x = 600;
  int dpi_y = 600;
  EmulatedResolution emulated;
  ResolutionClass resolution_class = kDefaultResolutionClass;
  bool class_set = false;
  PageRegion* current_region = nullptr;
  PrintPage* current_page = nullptr;
  PageRegion* state_region = nullptr;
  float margin_left = 0, margin_top = 0, margin_bottom = 0, margin_right = 0;
  std::string display_name;
  std::string path;       // as given
  std::string full_path;  // from the root folder, for the NAME field's L form
  std::string title;

  // Codes put in front of the first line of each document read.
  std::string default_codes;
  // Where failures are reported (the run's error text); may be null.
  std::string* error_text = nullptr;
  ReaderHost* host = nullptr;
  // The last read was stopped by the user: the pages hold what was read before.
  bool read_cancelled = false;
  // A file the document names was refused (a pipe or device, too large,
  // outside the spool folder, or header and footer files that lead back to
  // themselves): reading stops and fails with the error, and nothing is
  // printed or exported.
  bool read_refused = false;
  // The document file being read.
  FileIdentity document_identity;

  PrinterSettings* settings = nullptr;
  RunOptions* options = nullptr;

 private:
  // Where a header or footer template came from: the template whose content
  // named it (none for the body), how deep that nesting is, and the file it
  // was last read from.
  struct TemplateOrigin {
    const PageRegion* named_by = nullptr;
    int nesting = 0;
    FileIdentity file;
  };
  // True when the file is the document or one of the files that led to
  // `from` (from included).
  bool leads_back(const PageRegion* from, const FileIdentity& file) const;
  void refuse(const std::string& text);

  std::map<const PageRegion*, TemplateOrigin> origins_;
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> spooled_pictures_;
  std::size_t spooled_picture_bytes_ = 0;
  std::map<std::string, PictureCheck> picture_checks_;
  std::set<std::string> pictures_told_;
  PageRegion fallback_region_{RegionType::Body, Rect{}};
  PrinterMetrics own_metrics_;
};

}  // namespace prentis
