#include "prentis_app.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <iostream>

#include "hand_offs.h"
#include "prentis_view.h"
#include "reading_progress_dialog.h"

namespace prentis {

CPrentisApp::CPrentisApp(std::vector<std::string> words)
    : words_(std::move(words)), run_(printers_) {}

CPrentisApp::~CPrentisApp() {
  frame_.reset();
  doc_.reset();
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
