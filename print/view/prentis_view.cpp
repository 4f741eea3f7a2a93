/*
 * Shows one laid-out page of the document at its real size, prints pages through CUPS, exports
 * them to PDF and hands the source to an editor. Interactive printing goes from the view through
 * the range dialog to print_on_printer, which picks a target with or without a status window and
 * leaves the job loop to run_print_job. The view reads the document's page list and resolution
 * directly, so document_changed has to run after a new layout to bring page number and scroll
 * ranges back in line. While an editor is open, a timer polls its process and the file, and a
 * changed file takes that same path.
 */
#include "prentis_view.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QCoreApplication>
#include <QPainter>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScrollBar>
#include <QThread>

#include <algorithm>

#include "cups_print_target.h"
#include "pdf_device.h"
#include "platform/process.h"
#include "prentis_files.h"
#include "prentis_startup.h"
#include "printer_settings.h"
#include "qt_paint_device.h"
#include "qt_printer_source.h"
#include "run_options.h"

namespace prentis {

namespace {

// The reasons of an error or warning text (" ==> first ==> second"), one a line.
QString said_lines(const std::string& text) {
  // Trimming first strips the space before a leading arrow, so the replacement misses that one and
  // the 4-character cut takes it: " ==> a ==> b" becomes "==> a ==> b", then "==> a" and "b" on
  // two lines, then "a" and "b".
  QString lines = QString::fromStdString(text).trimmed();
  lines.replace(QStringLiteral(" ==> "), QStringLiteral("\n"));
  if (lines.startsWith(QStringLiteral("==> "))) lines.remove(0, 4);
  return lines.trimmed();
}

// The printing status window: document, printer, the page being printed,
// and Cancel.
class StatusPrintTarget : public CupsPrintTarget {
 public:
  StatusPrintTarget(const std::string& printer, const CPrentisDoc& doc, bool minimised)
      : CupsPrintTarget(printer, doc.metrics(), doc.dpi_x, doc.dpi_y),
        label_(QString::fromStdString(doc.title) + "\non the " +
               QString::fromStdString(printer)) {
    dialog_.setWindowTitle(QStringLiteral("Prentis"));
    dialog_.setLabelText(QStringLiteral("Printing\n") + label_);
    // An empty range turns the bar into a busy indicator: the page total is not known to this
    // window, only the page being printed.
    dialog_.setRange(0, 0);
    dialog_.setMinimumDuration(0);
    if (minimised) dialog_.showMinimized();
    else dialog_.show();
  }
  // The job runs on the thread that also serves the window, so a click on Cancel is noticed only
  // when events are processed here, before the flag is read.
  bool cancelled() override {
    QCoreApplication::processEvents();
    return dialog_.wasCanceled();
  }
  // setLabelText replaces the whole text, hence the rebuild from label_; processing events lets
  // the new page number appear before the job goes on.
  void show_page(int page) override {
    dialog_.setLabelText(QStringLiteral("Printing\n") + label_ + QStringLiteral("\nPage %1").arg(page));
    QCoreApplication::processEvents();
  }

 private:
  QString label_;
  QProgressDialog dialog_;
};

}  // namespace

// The target is set up first, then run_print_job does the work, and afterwards the reasons known
// to the queue and the target are merged into its outcome. Without a printer it returns before any
// target or window exists.
PrintOutcome print_on_printer(CPrentisDoc& doc, PrinterSettings& printer, const PrintRequest& req,
                              bool status_window, bool minimised, const std::function<void(int ms)>& wait) {
  PrintOutcome out;
  if (!printer.has_printer()) {
    out.error = "No printer, or printer name error";
    return out;
  }
  const std::string name = printer.printer_name();
  std::unique_ptr<CupsPrintTarget> owned =
      status_window ? std::make_unique<StatusPrintTarget>(name, doc, minimised)
                    : std::make_unique<CupsPrintTarget>(name, doc.metrics(), doc.dpi_x, doc.dpi_y);
  CupsPrintTarget& target = *owned;
  // Only a standard paper size has a key that can name the media. For an invalid or custom size
  // set_media is not called.
  if (const DevMode* mode = printer.devmode()) {
    const QPageSize size = qt_page_size(*mode);
    if (size.isValid() && size.id() != QPageSize::Custom) target.set_media(size.key().toStdString());
  }
  // The printer-ready wait: a queue that stays stopped through it takes
  // the job to hold, and the user hears why it does not print yet.
  QueueReadiness last;
  // run_print_job is given only the state; the full answer stays in last, so that the reason from
  // the latest ask is still at hand once the job is over.
  out = run_print_job(
      doc, target, req,
      [&] {
        last = cups_printer_readiness(name);
        return last.state;
      },
      wait ? wait : [status_window](int ms) {
        // The status window stays drawn while the job waits.
        QElapsedTimer waited;
        waited.start();
        // With a status window a wait of 500 ms is cut into at most about 25 rounds of 20 ms, with
        // events processed in between. Without one, a single sleep normally covers the whole time
        // and ends the loop. A wait of 0 does not enter it.
        while (waited.elapsed() < ms) {
          if (status_window) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
          QThread::msleep(status_window ? 20 : static_cast<unsigned long>(ms));
        }
      });
  // The reason of a failed queue replaces the job's error, while the target's own error is only
  // added in brackets behind it.
  if (last.state == PrinterReadiness::Failed && !last.why.empty()) out.error = last.why;
  else if (!out.ok && !target.error().empty()) out.error += " (" + target.error() + ")";
  // Warnings describe something that was printed or queued, so they need at least one job done.
  // The " ==> " in front is the separator said_lines later turns into line breaks.
  if (out.jobs_done > 0) {
    if (last.state != PrinterReadiness::Ready && !last.why.empty()) out.warning += " ==> warning: " + last.why;
    out.warning += target.face_notes().text();
  }
  return out;
}

// The widgets and the layout are children of the dialog and go with it; the public pointers are
// valid only as long as the dialog lives.
PrintRangeDialog::PrintRangeDialog(const QString& printer, int min_page, int max_page, bool english,
                                   QWidget* parent)
    : QDialog(parent), min_(min_page), max_(max_page) {
  setWindowTitle(english ? "Print" : QStringLiteral("列印"));
  auto* form = new QFormLayout(this);
  form->addRow(new QLabel(english ? "Printer:" : QStringLiteral("印表機："), this),
               new QLabel(printer.isEmpty() ? QStringLiteral("系統預設值") : printer, this));
  all = new QRadioButton(english ? "&All" : QStringLiteral("全部(&A)"), this);
  pages = new QRadioButton(english ? "&Page" : QStringLiteral("頁數(&P)"), this);
  all->setChecked(true);
  from = new QLineEdit(QString::number(min_page), this);
  to = new QLineEdit(QString::number(max_page), this);
  copies = new QLineEdit(QStringLiteral("1"), this);
  form->addRow(all);
  form->addRow(pages);
  form->addRow(english ? "&From" : QStringLiteral("從"), from);
  form->addRow(english ? "&To" : QStringLiteral("到"), to);
  form->addRow(english ? "&Copy" : QStringLiteral("份數"), copies);
  auto enable = [this] {
    from->setEnabled(pages->isChecked());
    to->setEnabled(pages->isChecked());
  };
  // The two radio buttons share a parent and so exclude each other: choosing All also toggles
  // Pages, and one connection covers both directions. No signal reports the starting state, so
  // enable is called once by hand.
  connect(pages, &QRadioButton::toggled, this, enable);
  enable();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

// Text that is no number reads as 0 and is then clamped into range, so no input is refused.
// std::clamp needs min_ not above max_, which the caller has to ensure.
PrintRequest PrintRangeDialog::request() const {
  PrintRequest r;
  r.from = min_;
  r.to = max_;
  if (pages->isChecked()) {
    // With pages 1 to 10, "12" and "3" give 10 and 3, and the swap below makes that 3 to 10.
    const int a = std::clamp(from->text().toInt(), min_, max_);
    const int b = std::clamp(to->text().toInt(), min_, max_);
    r.from = std::min(a, b);
    r.to = std::max(a, b);
  }
  // An empty field reads as 0 and gives one copy.
  r.copies = std::clamp(copies->text().toInt(), 1, kMaxCopies);
  return r;
}

// Document, printer and options are not owned and must outlive the view. Printer and options may
// be null: print_document then returns an empty outcome, or works as if no option were set.
CPrentisSView::CPrentisSView(CPrentisDoc& doc, PrinterSettings* printer, RunOptions* options,
                             QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc), printer_(printer), options_(options) {
  // Both message functions are members so that they can be replaced after construction, for
  // example where no box may open.
  show_message = [this](const QString& text) {
    QMessageBox::critical(this, QStringLiteral("Prentis"), text);
  };
  show_warning = [this](const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Prentis"), text);
  };
  viewport()->setBackgroundRole(QPalette::Dark);
  // Without a focus policy that takes clicks and Tab, keyPressEvent might never see the page keys.
  setFocusPolicy(Qt::StrongFocus);
  update_scroll();
}

// The factor is screen pixels per document dot: a 96 dpi screen and a 600 dpi document give 0.16.
double CPrentisSView::zoom() const {
  // The page at its real size on the screen.
  return logicalDpiX() / static_cast<double>(doc_.dpi_x);
}

// Paper sizes are in inches. A width of 8.27 at 96 dpi is 793 pixels; in a viewport 600 wide the
// bar runs from 0 to 193. Where the paper fits, the range is 0 and the bar has nothing to scroll.
void CPrentisSView::update_scroll() {
  const PrinterMetrics& m = doc_.metrics();
  const int w = static_cast<int>(m.physical_width * logicalDpiX());
  const int h = static_cast<int>(m.physical_height * logicalDpiY());
  horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
  verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  verticalScrollBar()->setPageStep(viewport()->height());
}

void CPrentisSView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  update_scroll();
}

// A new layout may have fewer pages: page 7 of a document now 4 pages long becomes page 4. An
// empty document gives page 1, as the inner max keeps the clamp's bounds in order.
void CPrentisSView::document_changed() {
  shown_page_ = std::clamp(shown_page_, 1, std::max(1, static_cast<int>(doc_.pages.size())));
  update_scroll();
  viewport()->update();
}

void CPrentisSView::page_up() {
  // At the first page nothing happens, not even the jump back to the paper's top left corner that
  // a real page change brings.
  if (shown_page_ < 2) return;
  --shown_page_;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

void CPrentisSView::page_down() {
  if (shown_page_ >= static_cast<int>(doc_.pages.size())) return;
  ++shown_page_;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

void CPrentisSView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const PrinterMetrics& m = doc_.metrics();
  const double z = zoom();
  // Scrolling right or down moves the paper the other way, hence the negative values.
  const QPointF paper(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  painter.fillRect(QRectF(paper, QSizeF(m.physical_width * logicalDpiX(), m.physical_height * logicalDpiY())),
                   Qt::white);
  if (doc_.pages.empty()) return;
  const int index = std::min(shown_page_, static_cast<int>(doc_.pages.size())) - 1;
  if (index < 0) return;
  // The page's own origin is the corner of the printable area, so the offsets are added to the
  // paper's corner before the document's dots are mapped.
  QtPaintDevice::map_page(painter, doc_.dpi_x, doc_.dpi_y, doc_.dpi_x, doc_.dpi_y,
                          paper + QPointF(m.left_offset * logicalDpiX(), m.top_offset * logicalDpiY()), z);
  // The whole paper in document dots, seen from the printable corner: a left offset of 0.25 inch
  // at 600 dpi starts at -150. The added 1 makes up for the fraction the cast cuts off.
  const Rect area{static_cast<int>(-m.left_offset * doc_.dpi_x), static_cast<int>(-m.top_offset * doc_.dpi_y),
                  static_cast<int>(m.physical_width * doc_.dpi_x) + 1,
                  static_cast<int>(m.physical_height * doc_.dpi_y) + 1};
  QtPaintDevice device(painter, area, false);
  doc_.pages[static_cast<std::size_t>(index)]->draw(&device, doc_);
}

void CPrentisSView::keyPressEvent(QKeyEvent* event) {
  // The page keys are taken before the base class, which would use them to scroll within the page.
  if (event->key() == Qt::Key_PageUp) page_up();
  else if (event->key() == Qt::Key_PageDown) page_down();
  else if (event->matches(QKeySequence::Print)) print_document();
  else QAbstractScrollArea::keyPressEvent(event);
}

PrintOutcome CPrentisSView::print_document() {
  PrintOutcome out;
  if (!printer_) return out;
  PrintRequest req;
  const bool english = options_ && options_->english;
  const bool spooling = options_ && options_->spool_mode;
  if (!printer_->has_printer()) {
    // Nothing could be printed: the user hears why, as a batch print says it.
    out.error = printer_->missing_printer_reason();
    // In spool mode no box is shown; the reason goes back in the outcome alone.
    if (spooling) return out;
    const auto where = printer_->unreachable_service();
    const std::string said = where ? unreachable_service_message(english, *where)
                             : printer_->printer_names().empty() ? no_printer_message(english)
                                                                 : no_default_printer_message(english);
    show_message(QString::fromStdString(said));
    return out;
  }
  PrintRangeDialog dialog(QString::fromStdString(printer_->printer_name()), 1,
                          std::max(1, static_cast<int>(doc_.pages.size())), english, this);
  // A dismissed dialog returns the untouched outcome, with neither error nor warning text from
  // here.
  if (dialog.exec() != QDialog::Accepted) return out;
  req = dialog.request();
  // The number chosen is kept in the shared options, beyond this one print.
  if (options_) options_->copies = req.copies;
  req.job_name = print_job_name(doc_.title);
  out = print_on_printer(doc_, *printer_, req, true, options_ && options_->minimised_status);
  if (spooling) return out;
  // What went wrong, or what was printed other than asked, in the words
  // the print gave (one reason a line).
  if (!out.ok) show_message(QStringLiteral("Could not start print job.\n") + said_lines(out.error));
  else if (!out.warning.empty()) show_warning(said_lines(out.warning));
  return out;
}

void CPrentisSView::export_pdf() {
  // The PDF goes beside the document unless the user says otherwise.
  const std::filesystem::path document(doc_.full_path.empty() ? doc_.path : doc_.full_path);
  const std::filesystem::path folder = document.has_parent_path() ? document.parent_path() : std::filesystem::path();
  // A document "/a/b/x" suggests "/a/b/doc.pdf"; one named without a folder suggests plain
  // "doc.pdf".
  const QString start = QString::fromStdString((folder / "doc.pdf").string());
  const QString file =
      QFileDialog::getSaveFileName(this, QString(), start, QStringLiteral("PDF 檔案(*.PDF);;所有檔案 (*.*)"));
  // An empty name means the user cancelled, which is no error.
  if (file.isEmpty()) return;
  std::string error;
  FaceNotes notes;
  if (!export_pdf_pages(doc_, file.toStdString(), error, &notes))
    show_message(QString::fromStdString(error));
  else if (!notes.empty())
    show_warning(said_lines(notes.text()));
}

}  // namespace prentis

namespace prentis {

bool CPrentisSView::edit_source(const std::string& editor) {
  // The document by its full name: the editor may start in another folder,
  // and a name that begins with "-" would read as one of its switches.
  const std::string document = doc_.full_path.empty() ? doc_.path : doc_.full_path;
  const EditCommand command = edit_source_command(editor, document);
  platform::ProcessResult started;
  // An empty command means no editor was found. Nothing is started then, and the message lists
  // what was tried instead of a start error.
  if (!command.argv.empty()) started = platform::start_process(command.argv, false);
  if (!started.started) {
    show_message(command.argv.empty()
                     ? QStringLiteral("找不到可以編輯原稿的編輯器。試過：\n%1").arg(QString::fromStdString(command.tried))
                     : QStringLiteral("編輯器 %1 無法執行：%2")
                           .arg(QString::fromStdString(command.argv.front()), QString::fromStdString(started.error)));
    return false;
  }
  editor_pid_ = started.pid;
  // This stamp is the state later ticks compare with, so it is taken anew for each edit.
  source_stamp_ = platform::file_stamp(document);
  edited_meanwhile_ = false;
  QWidget* frame = window();
  frame->showMinimized();
  frame->setEnabled(false);
  // The timer is made once and reused; connecting it again at a second edit would run the check
  // twice per tick.
  if (!editor_timer_) {
    editor_timer_ = new QTimer(this);
    connect(editor_timer_, &QTimer::timeout, this, [this] {
      // Ended, or gone some other way: either way the frame is usable
      // again. Looked at before the document, so that what it saved
      // before it ended is read now.
      const bool ended = editor_pid_ > 0 && (platform::wait_process(editor_pid_, std::chrono::milliseconds(0)) ||
                                             !platform::process_running(editor_pid_));
      if (reload_if_changed()) edited_meanwhile_ = true;
      if (!ended) return;
      // With the pid at 0 later ticks skip the process check but still look at the file, as the
      // timer is not stopped.
      editor_pid_ = 0;
      window()->setEnabled(true);
      if (edited_meanwhile_) window()->showNormal();
    });
  }
  editor_timer_->start(500);
  return true;
}

bool CPrentisSView::reload_if_changed() {
  const std::string document = doc_.full_path.empty() ? doc_.path : doc_.full_path;
  const platform::FileStamp now = platform::file_stamp(document);
  // A save that renames a new file over the document leaves no moment
  // without one; a document gone (for now) is not read.
  if (!now.exists || now == source_stamp_) return false;
  // The stamp is stored before the reading, so a save that arrives during it differs from the
  // stamp and is picked up by the next tick.
  source_stamp_ = now;
  doc_.reload_print_document();
  // The view adjusts to the new pages first; only then are the others told through on_reloaded.
  document_changed();
  if (on_reloaded) on_reloaded();
  return true;
}

}  // namespace prentis
