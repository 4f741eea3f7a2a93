#include "prentis_app.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <iostream>

#include "hand_offs.h"
#include "main_frame.h"
#include "prentis_view.h"
#include "reading_progress_dialog.h"

namespace prentis {

CPrentisApp::CPrentisApp(std::vector<std::string> words)
    : words_(std::move(words)), run_(printers_) {
  set_picture_loader(&pictures_);
}

CPrentisApp::~CPrentisApp() {
  spool_frame_.reset();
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
  const RunOptions& o = run_.options;
  return run_hand_offs(doc, run_, [&](CPrentisDoc& d, const PrintRequest& req) {
    return print_on_printer(d, run_.printer, req, !o.spool_mode, o.minimised_status);
  });
}

bool CPrentisApp::start_spool() {
  if (run_.mode() != RunMode::Spool) return false;
  spool_frame_ = std::make_unique<CMainFrame>(run_.options.english);
  spool_frame_->setWindowTitle("Prentis");
  spool_frame_->enter_spool_mode(run_.options, *this);
  return true;
}

SpoolPrintResult CPrentisApp::print_spool_file(const std::filesystem::path& path) {
  RunOptions& o = run_.options;
  o.document_path = path.string();
  o.print_now = true;
  run_.error_text.clear();
  const bool opened = open_document(run_);
  doc_.reset();
  o.print_now = false;
  SpoolPrintResult r;
  r.printed = opened && run_.error_text.empty();
  r.error = run_.error_text;
  if (!r.printed && r.error.empty()) r.error = " ==> <" + o.document_path + "> not printed";
  if (!r.error.empty()) std::cerr << "prentis:" << r.error << "\n";
  return r;
}

void CPrentisApp::show_tip(const std::string& text) {
  if (spool_frame_) spool_frame_->set_tray_tip(text);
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
  const std::string editor = run_.profile.editor_program;
  file->addAction(english ? "&Edit source" : QStringLiteral("編輯原稿(&E)"), view,
                  [view, editor] { view->edit_source(editor); });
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
