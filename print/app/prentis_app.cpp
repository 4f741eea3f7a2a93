#include "prentis_app.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QInputDialog>
#include <QApplication>
#include <QFileDialog>
#include <QStackedWidget>

#include <algorithm>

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

namespace {

// Drawn offscreen (or on no screen at all): nothing of a window can be seen.
bool drawn_offscreen() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

CPrentisApp::CPrentisApp(std::vector<std::string> words)
    : words_(std::move(words)), run_(printers_) {}

CPrentisApp::~CPrentisApp() {
  // The preview draws the document: it goes first, even when its close is
  // still waiting to be carried out.
  delete preview_.data();
  frame_.reset();
  doc_.reset();
  run_.exit_instance();
}

bool CPrentisApp::InitInstance() {
  run_.can_show_boxes = !drawn_offscreen();
  result_ = run_.init_instance(words_, *this);
  if (!run_.error_text.empty()) report_to_terminal(run_.error_text);
  return !result_.close_now;
}

int CPrentisApp::fail(const std::string& reason) {
  result_.succeeded = false;
  report_status(run_.options, reason);
  return 1;
}

void CPrentisApp::message_box(const std::string& text, const std::string& caption) {
  QMessageBox::warning(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

// The help texts beside the program, found in whatever case they are
// installed; where one is missing the user is told, instead of a desktop
// program failing on a missing file.
void CPrentisApp::open_readme(const char* name) {
  const std::filesystem::path file = platform::find_in_folder(platform::program_folder(), name);
  if (!file.empty()) {
    platform::open_with_desktop(file.string());
    return;
  }
  const QString text = run_.options.english ? QStringLiteral("%1 is not installed.")
                                            : QStringLiteral("沒有安裝說明檔 %1");
  QMessageBox::information(frame_.get(), "Prentis", text.arg(QString::fromLatin1(name)));
}

bool CPrentisApp::open_document(PrentisRun& run) {
  doc_ = run.new_document(*this);
  return doc_->open_print_document(run.options.document_path);
}

std::unique_ptr<ReadProgress> CPrentisApp::make_progress() {
  // Drawn offscreen, nothing of the dialog can be seen, and serving its
  // events after every line would cost more than the reading.
  if (drawn_offscreen()) return nullptr;
  return std::make_unique<ReadingProgressDialog>();
}

bool CPrentisApp::hand_off(CPrentisDoc& doc) {
  const RunOptions& o = run_.options;
  return run_hand_offs(doc, run_, [&](CPrentisDoc& d, const PrintRequest& req) {
    return print_on_printer(d, run_.printer, req, !o.spool_mode, o.minimised_status);
  });
}

void CPrentisApp::picture_unreadable(const std::string& file, const PictureCheck& check) {
  report_picture_problem(file, check);
  // A metafile that cannot be read is also said where someone watches.
  if (check.metafile && !run_.unattended()) message_box(kMetafileUnreadableText, "錯誤");
}

bool CPrentisApp::start_spool(CMainFrame::Clock clock, int interval_ms) {
  if (run_.mode() != RunMode::Spool) return false;
  // The same frame as interactive runs: once spooling is paused it works as one.
  build_frame();
  frame_->enter_spool_mode(run_.options, *this, std::move(clock), interval_ms);
  return true;
}

SpoolPrintResult CPrentisApp::print_spool_file(const std::filesystem::path& path, int copies_done) {
  // A spool file may choose its own printer or codes; the next file starts
  // again from the run's own settings, so one bad file cannot stop the rest.
  const RunOptions saved_options = run_.options;
  const PrinterState saved_printer = run_.printer.state();
  RunOptions& o = run_.options;
  o.document_path = path.string();
  o.print_now = true;
  o.spool_copies_done = copies_done;
  o.spool_copies_left = 0;
  run_.error_text.clear();
  const bool opened = open_document(run_);
  SpoolPrintResult r;
  // Refused while it was read (a pipe, too large, files it may not name):
  // reading it again would only come to the same.
  r.refused = !opened && doc_->read_refused;
  doc_.reset();
  r.printed = opened && run_.error_text.empty();
  r.error = run_.error_text;
  if (!r.printed && r.error.empty()) r.error = " ==> <" + o.document_path + "> not printed";
  if (r.printed) {
    r.copies_left = o.spool_copies_left;
    r.copies_printed = o.spool_copies_done - copies_done;
  }
  if (!r.error.empty()) report_to_terminal(r.error);
  run_.options = saved_options;
  run_.printer.restore_state(saved_printer);
  run_.error_text.clear();
  return r;
}

void CPrentisApp::show_tip(const std::string& text) {
  if (frame_) frame_->set_tray_tip(text);
}

bool CPrentisApp::shows_window() const { return run_.mode() == RunMode::Interactive && result_.succeeded; }

bool CPrentisApp::show_document() {
  if (!shows_window()) return false;
  build_frame();
  if (doc_) {
    // Started with a document: the maximised frame goes straight into
    // preview, and that preview's close ends the run.
    attach_view();
    close_after_preview_ = true;
    frame_->showMaximized();
    open_preview(view_);
  } else {
    frame_->show();
  }
  return true;
}

void CPrentisApp::build_frame() {
  const bool english = run_.options.english;
  frame_ = std::make_unique<CMainFrame>(english);
  frame_->setWindowTitle(english ? QStringLiteral("Quillar 3.0") : QStringLiteral("Tarvex列印系統"));
  QMenu* file = frame_->menuBar()->addMenu(english ? "&File" : QStringLiteral("檔案(&F)"));
  file->addAction(frame_->open_action());
  QObject::connect(frame_->open_action(), &QAction::triggered, frame_.get(), [this] {
    const QString path = QFileDialog::getOpenFileName(
        frame_.get(), QString(), QString(),
        run_.options.english ? QStringLiteral("Documents (*.txt);;All files (*)")
                             : QStringLiteral("Tarvex印表控制碼文件(*.txt);;所有檔案 (*)"));
    if (!path.isEmpty()) open_file(path.toStdString());
  });
  file->addAction(frame_->print_action());
  QObject::connect(frame_->print_action(), &QAction::triggered, frame_.get(), [this] {
    if (view_) view_->print_document();
  });
  file->addAction(frame_->preview_action());
  QObject::connect(frame_->preview_action(), &QAction::triggered, frame_.get(), [this] {
    if (view_) open_preview(view_);
  });
  file->addAction(english ? "Export &PDF..." : QStringLiteral("轉存 PDF(&D)..."), frame_.get(), [this] {
    if (view_) view_->export_pdf();
  });
  file->addAction(english ? "&Edit source" : QStringLiteral("編輯原稿(&E)"), frame_.get(), [this] {
    if (view_) view_->edit_source(run_.profile.editor_program);
  });
  page_keys_ = {
      file->addAction(english ? "Page &Up" : QStringLiteral("上一頁(&U)"), QKeySequence(Qt::Key_PageUp),
                      frame_.get(),
                      [this] {
                        if (view_) view_->page_up();
                      }),
      file->addAction(english ? "Page &Down" : QStringLiteral("下一頁(&N)"), QKeySequence(Qt::Key_PageDown),
                      frame_.get(), [this] {
                        if (view_) view_->page_down();
                      })};
  file->addAction(english ? "E&xit" : QStringLiteral("結束(&X)"), frame_.get(), &QWidget::close);
  QMenu* settings = frame_->menuBar()->addMenu(english ? "&Setup" : QStringLiteral("設定(&S)"));
  settings->addAction(english ? "&Chinese Font" : QStringLiteral("設定中文對應字型 (&S)"), frame_.get(), [this] {
    FontMapDialog(font_table(), run_.options.english, frame_.get()).exec();
    redraw_views();
  });
  settings->addAction(english ? "&Default Code" : QStringLiteral("設定預設控制碼 (&C)"), frame_.get(),
                      [this] { edit_default_codes(); });
  settings->addAction(english ? "&Set Printer..." : QStringLiteral("設定印表機 (&R)..."), frame_.get(),
                      [this] { choose_printer(); });
  QMenu* help = frame_->menuBar()->addMenu(english ? "&Help" : QStringLiteral("說明(&H)"));
  help->addAction(english ? "&Readme" : QStringLiteral("使用說明 (&U)"), frame_.get(),
                  [this] { open_readme("Quillar.TXT"); });
  help->addAction(english ? "Read &me" : QStringLiteral("讀我 (&R)"), frame_.get(),
                  [this] { open_readme("QLReadme.TXT"); });
  help->addAction(frame_->help_action());
  QObject::connect(frame_->help_action(), &QAction::triggered, frame_.get(), [this] { open_readme("QLReadme.TXT"); });
  help->addAction(frame_->about_action());
  QObject::connect(frame_->about_action(), &QAction::triggered, frame_.get(), [this] {
    QMessageBox::about(frame_.get(), "Prentis", QStringLiteral("Tarvex列印系統 3.0 版"));
  });
  // The page view, and in its place while it is shown the print preview.
  pages_ = new QStackedWidget(frame_.get());
  frame_->setCentralWidget(pages_);
  frame_->resize(900, 1000);
}

bool CPrentisApp::open_file(const std::string& path) {
  if (!frame_) return false;
  if (preview_) {
    // The preview of the document being replaced goes without ending the run.
    const bool ends_run = close_after_preview_;
    close_after_preview_ = false;
    preview_->close();
    close_after_preview_ = ends_run;
  }
  if (view_) {
    pages_->removeWidget(view_);
    delete view_;
    view_ = nullptr;
  }
  doc_.reset();
  run_.options.document_path = path;
  run_.error_text.clear();
  const bool opened = open_document(run_) && run_.error_text.empty();
  if (!opened) {
    frame_->report(QString::fromStdString(run_.error_text.empty() ? " ==> <" + path + "> not found!"
                                                                    : run_.error_text));
    doc_.reset();
    run_.error_text.clear();
    return false;
  }
  attach_view();
  return true;
}

void CPrentisApp::attach_view() {
  view_ = new CPrentisSView(*doc_, &run_.printer, &run_.options, pages_);
  // The document edited and read again: the preview shows it too.
  view_->on_reloaded = [this] {
    if (preview_) preview_->document_changed();
  };
  pages_->addWidget(view_);
  pages_->setCurrentWidget(view_);
  frame_->setWindowTitle(QString::fromStdString(doc_->title));
}

}  // namespace prentis

namespace prentis {

void CPrentisApp::open_preview(CPrentisSView* view) {
  if (preview_) return;
  auto* preview = new MyPreviewView(*doc_, run_.options.english, run_.options.preview_start_page, pages_);
  preview_ = preview;
  preview->setAttribute(Qt::WA_DeleteOnClose);
  preview->set_pages_side_by_side(run_.profile.preview_pages);
  preview->on_pages_changed = [this](int pages) { run_.profile.preview_pages = pages; };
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
  QObject::connect(preview, &MyPreviewView::finished, view, [this, view, preview](bool setup_changed) {
    // The page view takes its place again, with the frame's own keys.
    preview_ = nullptr;
    pages_->removeWidget(preview);
    pages_->setCurrentWidget(view);
    for (QAction* a : page_keys_) a->setEnabled(true);
    frame_->setWindowTitle(QString::fromStdString(doc_->title));
    if (!setup_changed) {
      if (close_after_preview_ && frame_) {
        frame_->close();
        // Queued, so that it holds even before the event loop runs.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
      }
      return;
    }
    // Laid out again for the new setup, then shown anew.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    doc_->reload_print_document();
    QApplication::restoreOverrideCursor();
    view->document_changed();
    QMetaObject::invokeMethod(view, [this, view] { open_preview(view); }, Qt::QueuedConnection);
  });
  // The preview takes the page view's place in the frame; its keys (Esc,
  // Page Up, Page Down) stand in for the frame's.
  for (QAction* a : page_keys_) a->setEnabled(false);
  pages_->addWidget(preview);
  pages_->setCurrentWidget(preview);
  frame_->setWindowTitle(run_.options.english ? QStringLiteral("Quillar 3.0") : QStringLiteral("Tarvex列印系統(V3.0)"));
  preview->setFocus();
}

bool CPrentisApp::edit_default_codes() {
  DefaultCodesDialog dialog(run_.default_codes(), frame_.get());
  if (dialog.exec() != QDialog::Accepted) return false;
  run_.profile.init_codes = dialog.codes();
  run_.options.codes_given = false;
  if (doc_) {
    doc_->default_codes = run_.default_codes();
    doc_->reload_print_document();
    redraw_views();
  }
  return true;
}

void CPrentisApp::redraw_views() {
  if (view_) view_->document_changed();
  if (preview_) preview_->document_changed();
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
  if (doc_) {
    doc_->reload_print_document();
    redraw_views();
  }
  return true;
}

}  // namespace prentis
