#include "prentis_app.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <iostream>

#include "pdf_device.h"
#include "prentis_view.h"
#include "reading_progress_dialog.h"

namespace prentis {

CPrentisApp::CPrentisApp(std::vector<std::string> words)
    : words_(std::move(words)), run_(printers_) {
  set_picture_loader(&pictures_);
}

CPrentisApp::~CPrentisApp() {
  frame_.reset();
  doc_.reset();
  set_picture_loader(nullptr);
  run_.exit_instance();
}

bool CPrentisApp::InitInstance() {
  result_ = run_.init_instance(words_, *this);
  if (!run_.error_text.empty()) std::cerr << "prentis:" << run_.error_text << "\n";
  return !result_.close_now;
}

void CPrentisApp::message_box(const std::string& text, const std::string& caption) {
  QMessageBox::warning(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

bool CPrentisApp::open_document(PrentisRun& run) {
  doc_ = std::make_unique<CPrentisDoc>(&run.printer, &run.options);
  doc_->error_text = &run.error_text;
  doc_->default_codes = run.default_codes();
  doc_->host = this;
  return doc_->open_print_document(run.options.document_path);
}

std::unique_ptr<ReadProgress> CPrentisApp::make_progress() {
  return std::make_unique<ReadingProgressDialog>();
}

bool CPrentisApp::hand_off(CPrentisDoc& doc) {
  RunOptions& o = run_.options;
  // A document whose reading was cancelled is not the whole document: it is
  // never printed, exported or counted as if it were.
  if (doc.read_cancelled && (o.print_now || o.pdf_export || o.page_count_mode)) return false;
  if (o.print_now) {
    PrintRequest req;
    req.from = o.first_page;
    req.to = o.last_page;
    req.copies = o.copies;
    req.job_name = print_job_name(doc.title);
    const PrintOutcome out =
        print_on_printer(doc, run_.printer, req, !o.spool_mode, o.minimised_status);
    if (!out.ok && req.copies > 0) {
      run_.error_text += " ==> " + out.error;
      return false;
    }
  }
  if (o.pdf_export) {
    std::string error;
    if (!export_pdf_pages(doc, o.pdf_file, error)) {
      run_.error_text += " ==> PDF export to <" + o.pdf_file + "> failed: " + error;
      return false;
    }
  }
  if (o.page_count_mode && !write_page_count(static_cast<int>(doc.pages.size()), run_.ini)) {
    run_.error_text += " ==> the page count could not be written";
    return false;
  }
  return true;
}

bool CPrentisApp::show_document() {
  if (!doc_ || run_.mode() != RunMode::Interactive) return false;
  frame_ = std::make_unique<QMainWindow>();
  frame_->setWindowTitle(QString::fromStdString(doc_->title));
  auto* view = new CPrentisSView(*doc_, &run_.printer, &run_.options, frame_.get());
  frame_->setCentralWidget(view);
  const bool english = run_.options.english;
  QMenu* file = frame_->menuBar()->addMenu(english ? "&File" : QStringLiteral("檔案(&F)"));
  file->addAction(english ? "&Print..." : QStringLiteral("列印(&P)..."), QKeySequence::Print, view,
                  [view] { view->print_document(); });
  file->addAction(english ? "Export &PDF..." : QStringLiteral("轉存 PDF(&D)..."), view,
                  [view] { view->export_pdf(); });
  file->addAction(english ? "Page &Up" : QStringLiteral("上一頁(&U)"), QKeySequence(Qt::Key_PageUp), view,
                  [view] { view->page_up(); });
  file->addAction(english ? "Page &Down" : QStringLiteral("下一頁(&N)"), QKeySequence(Qt::Key_PageDown),
                  view, [view] { view->page_down(); });
  file->addAction(english ? "E&xit" : QStringLiteral("結束(&X)"), frame_.get(), &QWidget::close);
  frame_->resize(900, 1000);
  frame_->show();
  return true;
}

}  // namespace prentis
