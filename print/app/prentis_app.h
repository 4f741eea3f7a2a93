#pragma once
// The application object of the print program: start-up from the command
// line, the profile and the printer; the document and its hand-offs (print,
// PDF export, page count); the page view of interactive runs; the profile
// written at exit.
#include <QMainWindow>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "prentis_startup.h"
#include "print_document.h"
#include "qt_printer_source.h"
#include "spool_cycle.h"

namespace prentis {

class CMainFrame;
class CPrentisSView;

class CPrentisApp : public QObject, public StartupHost, public ReaderHost, public SpoolHost {
  Q_OBJECT
 public:
  explicit CPrentisApp(std::vector<std::string> words);
  ~CPrentisApp() override;

  // The start-up sequence; false when the program is to end at once.
  bool InitInstance();
  int exit_code() const { return result_.succeeded ? 0 : 1; }
  // Shows the page view of an interactive run; false when there is nothing to show.
  bool show_document();
  // Spool runs: the hidden frame with its tray icon prints what arrives in
  // the spool folder; false when this is no spool run.
  bool start_spool();

  void message_box(const std::string& text, const std::string& caption) override;
  bool open_document(PrentisRun& run) override;

  std::unique_ptr<ReadProgress> make_progress() override;
  bool hand_off(CPrentisDoc& doc) override;

  int open_documents() override { return doc_ ? 1 : 0; }
  SpoolPrintResult print_spool_file(const std::filesystem::path& path) override;
  void show_tip(const std::string& text) override;

 private:
  void open_preview(CPrentisSView* view);
  bool edit_default_codes();
  bool choose_printer();

  std::vector<std::string> words_;
  QtPrinterSource printers_;
  PrentisRun run_;
  StartupResult result_;
  std::unique_ptr<CPrentisDoc> doc_;
  std::unique_ptr<QMainWindow> frame_;
  std::unique_ptr<CMainFrame> spool_frame_;
};

}  // namespace prentis
