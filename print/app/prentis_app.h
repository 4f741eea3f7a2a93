#pragma once
// The application object of the print program: start-up from the command
// line, the profile and the printer; the document and its hand-offs (print,
// PDF export, page count); the page view of interactive runs; the profile
// written at exit.
#include <QObject>
#include <QPointer>

class QAction;
class QStackedWidget;

#include <memory>
#include <string>
#include <vector>

#include "prentis_startup.h"
#include "print_document.h"
#include "qt_printer_source.h"
#include "main_frame.h"
#include "preview_view.h"
#include "spool_cycle.h"

namespace prentis {

class CPrentisSView;

class CPrentisApp : public QObject, public StartupHost, public ReaderHost, public SpoolHost {
  Q_OBJECT
 public:
  explicit CPrentisApp(std::vector<std::string> words);
  ~CPrentisApp() override;

  // The start-up sequence; false when the program is to end at once.
  bool InitInstance();
  int exit_code() const { return result_.succeeded ? 0 : 1; }
  // A run that started well and fails after all: the status INI (when one
  // is named) says why in place of the "OK" start-up wrote. Returns 1, the
  // run's exit status.
  int fail(const std::string& reason);
  // Interactive runs: the main frame; a document named on the command line
  // opens straight into print preview, and closing that preview ends the
  // program. Without a document the empty frame waits for Open. False when
  // this is no interactive run.
  bool show_document();
  // Whether show_document would show the frame (an interactive run that
  // started well).
  bool shows_window() const;
  // Opens a document in the frame of an interactive run (the Open command).
  bool open_file(const std::string& path);
  // Spool runs: the hidden frame with its tray icon prints what arrives in
  // the spool folder; false when this is no spool run. Tests pass their own
  // clock and timer interval.
  bool start_spool(CMainFrame::Clock clock = {}, int interval_ms = 500);

  CMainFrame* frame() const { return frame_.get(); }
  CMainFrame* spool_frame() const { return frame_ && frame_->in_spool_mode() ? frame_.get() : nullptr; }
  // The preview on show (null when none).
  MyPreviewView* preview() const { return preview_.data(); }
  CPrentisSView* page_view() const { return view_; }

  void message_box(const std::string& text, const std::string& caption) override;
  // Opens a readme of the program folder with the desktop's program.
  void open_readme(const char* name);
  bool open_document(PrentisRun& run) override;

  std::unique_ptr<ReadProgress> make_progress() override;
  bool hand_off(CPrentisDoc& doc) override;
  void picture_unreadable(const std::string& file, const PictureCheck& check) override;

  int open_documents() override { return doc_ ? 1 : 0; }
  SpoolPrintResult print_spool_file(const std::filesystem::path& path, int copies_done) override;
  void show_tip(const std::string& text) override;

 private:
  void open_preview(CPrentisSView* view);
  // The main frame with its menus and toolbar commands.
  void build_frame();
  void attach_view();
  bool edit_default_codes();
  bool choose_printer();
  // The document was laid out again: the page view and the preview on
  // show draw it anew.
  void redraw_views();

  std::vector<std::string> words_;
  QtPrinterSource printers_;
  PrentisRun run_;
  StartupResult result_;
  std::unique_ptr<CPrentisDoc> doc_;
  std::unique_ptr<CMainFrame> frame_;
  QStackedWidget* pages_ = nullptr;
  CPrentisSView* view_ = nullptr;
  std::vector<QAction*> page_keys_;  // the frame's Page Up and Page Down
  QPointer<MyPreviewView> preview_;
  // Set by an interactive start with a document: the preview's close ends the run.
  bool close_after_preview_ = false;
};

}  // namespace prentis
