#include "prentis_app.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QInputDialog>
#include <QApplication>

#include <iostream>

#include "hand_offs.h"
#include "main_frame.h"
#include "preview_view.h"
#include "settings_dialogs.h"
#include "document_fonts.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "prentis_view.h"
#include "reading_progress_dialog.h"

namespace prentis {

CPrentisApp::CPrentisApp(std::vector<std::string> words)
    : words_(std::move(words)), run_(printers_) {}

CPrentisApp::~CPrentisApp() {
  spool_frame_.reset();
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
  file->addAction(english ? "Print Pre&view" : QStringLiteral("預覽列印(&V)"), view, [this, view] { open_preview(view); });
  file->addAction(english ? "E&xit" : QStringLiteral("結束(&X)"), frame_.get(), &QWidget::close);
  QMenu* settings = frame_->menuBar()->addMenu(english ? "&Setup" : QStringLiteral("設定(&S)"));
  settings->addAction(english ? "&Chinese Font" : QStringLiteral("設定中文對應字型 (&S)"), view, [this, view] {
    FontMapDialog(font_table(), run_.options.english, frame_.get()).exec();
    view->viewport()->update();
  });
  settings->addAction(english ? "&Default Code" : QStringLiteral("設定預設控制碼 (&C)"), view,
                      [this] { edit_default_codes(); });
  settings->addAction(english ? "&Set Printer..." : QStringLiteral("設定印表機 (&R)..."), view,
                      [this] { choose_printer(); });
  QMenu* help = frame_->menuBar()->addMenu(english ? "&Help" : QStringLiteral("說明(&H)"));
  help->addAction(english ? "&Readme" : QStringLiteral("使用說明 (&U)"), frame_.get(), [] {
    platform::open_with_desktop((platform::program_folder() / "Quillar.TXT").string());
  });
  help->addAction(english ? "Read &me" : QStringLiteral("讀我 (&R)"), frame_.get(), [] {
    platform::open_with_desktop((platform::program_folder() / "QLReadme.TXT").string());
  });
  help->addAction(english ? "&About" : QStringLiteral("關於(&A)"), frame_.get(), [this] {
    QMessageBox::about(frame_.get(), "Prentis", QStringLiteral("Tarvex列印系統 3.0 版"));
  });
  frame_->resize(900, 1000);
  frame_->show();
  return true;
}

}  // namespace prentis

namespace prentis {

void CPrentisApp::open_preview(CPrentisSView* view) {
  auto* preview = new MyPreviewView(*doc_, run_.options.english, run_.options.preview_start_page);
  preview->setAttribute(Qt::WA_DeleteOnClose);
  preview->on_print = [view] { view->print_document(); };
  preview->on_setup = [this, preview] {
    SetupChooserDialog chooser(run_.options.english, preview);
    if (chooser.exec() != QDialog::Accepted) return false;
    switch (chooser.choice()) {
      case 0: FontMapDialog(font_table(), run_.options.english, preview).exec(); break;
      case 1: edit_default_codes(); break;
      default: choose_printer(); break;
    }
    return true;
  };
  QObject::connect(preview, &MyPreviewView::finished, view, [this, view](bool setup_changed) {
    if (!setup_changed) return;
    // Laid out again for the new setup, then shown anew.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    doc_->reload_print_document();
    QApplication::restoreOverrideCursor();
    view->viewport()->update();
    QMetaObject::invokeMethod(view, [this, view] { open_preview(view); }, Qt::QueuedConnection);
  });
  preview->show();
}

bool CPrentisApp::edit_default_codes() {
  DefaultCodesDialog dialog(run_.default_codes(), frame_.get());
  if (dialog.exec() != QDialog::Accepted) return false;
  run_.profile.init_codes = dialog.codes();
  run_.options.codes_given = false;
  if (doc_) {
    doc_->default_codes = run_.default_codes();
    doc_->reload_print_document();
  }
  return true;
}

bool CPrentisApp::choose_printer() {
  QStringList names;
  for (const std::string& n : run_.printer.printer_names()) names << QString::fromStdString(n);
  if (names.isEmpty()) {
    QMessageBox::warning(frame_.get(), "Prentis", QString::fromStdString(no_printer_message(run_.options.english)));
    return false;
  }
  bool ok = false;
  const QString current = QString::fromStdString(run_.printer.printer_name());
  const QString name = QInputDialog::getItem(frame_.get(), run_.options.english ? "Print Setup" : QStringLiteral("列印設定"),
                                             run_.options.english ? "Printer:" : QStringLiteral("印表機:"), names,
                                             std::max<qsizetype>(0, names.indexOf(current)), false, &ok);
  if (!ok) return false;
  run_.printer.select_printer_by_name(name.toStdString(), {});
  run_.printer.measure_printer();
  run_.printer.save_printer_settings();
  if (doc_) doc_->reload_print_document();
  return true;
}

}  // namespace prentis
