#include "windowless_run.h"

#include <memory>

#include "hand_offs.h"
#include "prentis_startup.h"
#include "print_document.h"
#include "run_options.h"

namespace prentis {

namespace {

// The program's part in start-up: it opens the document, and the reader
// hands it to the PDF export or the page count.
class WindowlessHost : public StartupHost, public ReaderHost {
 public:
  ~WindowlessHost() override = default;
  // Unattended runs report on stderr; start-up never asks them for a box.
  void message_box(const std::string& text, const std::string& caption) override {
    report_to_terminal(" " + caption + ": " + text);
  }
  bool open_document(PrentisRun& run) override {
    run_ = &run;
    doc_ = run.new_document(*this);
    return doc_->open_print_document(run.options.document_path);
  }
  // Nothing is printed: a run that prints is no windowless run.
  bool hand_off(CPrentisDoc& doc) override { return run_hand_offs(doc, *run_, nullptr); }
  void picture_unreadable(const std::string& file, const PictureCheck& check) override {
    report_picture_problem(file, check);
  }
  void close_document() { doc_.reset(); }

 private:
  PrentisRun* run_ = nullptr;
  std::unique_ptr<CPrentisDoc> doc_;
};

}  // namespace

std::optional<PrinterInfo> NoPrinters::open_printer(const std::string&, int& error) {
  error = kInvalidPrinterName;
  return std::nullopt;
}

bool needs_no_window(const std::vector<std::string>& words) {
  RunOptions o;
  parse_print_command_line(words, o);
  return (o.pdf_export || o.page_count_mode) && !o.print_now && !o.spool_switch;
}

int run_without_window(const std::vector<std::string>& words) {
  NoPrinters printers;
  PrentisRun run(printers);
  run.can_show_boxes = false;
  WindowlessHost host;
  const StartupResult result = run.init_instance(words, host);
  if (!run.error_text.empty()) report_to_terminal(run.error_text);
  host.close_document();
  run.exit_instance();
  return result.succeeded ? 0 : 1;
}

}  // namespace prentis
