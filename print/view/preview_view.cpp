/*
 * Shows one or two whole pages of the laid-out document, with fonts measured as on the printer,
 * and lets the user turn, zoom and jump. Toolbar and keys only change the page number, the zoom or
 * the number of pages and ask for a repaint; paintEvent works out the rest from that state and the
 * document. Printing and setup are callbacks set by the owner, and closing emits finished, which
 * says whether the setup changed. After a new layout document_changed must run, as page and
 * resolution may no longer fit.
 */
#include "preview_view.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "preview_dc.h"
#include "qt_paint_device.h"

namespace prentis {

// With 5 pages, 0 gives 1 and 9 gives 5; a document without pages gives 1.
int clamp_goto_page(int page, int pages) { return std::clamp(page, 1, std::max(1, pages)); }

GotoPageDialog::GotoPageDialog(bool english, QWidget* parent) : QDialog(parent) {
  setWindowTitle(english ? "Goto Page" : QStringLiteral("到"));
  auto* form = new QFormLayout(this);
  edit = new QLineEdit(this);
  edit->setValidator(new QIntValidator(0, 65535, edit));
  form->addRow(english ? "Page:" : QStringLiteral("頁數:"), edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  if (!english) {
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

// An empty field reads as 0, which go_to raises to page 1.
int GotoPageDialog::page() const { return edit->text().toInt(); }

MyPreviewView::MyPreviewView(CPrentisDoc& doc, bool english, int start_page, QWidget* parent)
    : QWidget(parent), doc_(doc), english_(english) {
  setObjectName("MyPreviewView");
  setWindowTitle(english ? "Quillar 3.0" : QStringLiteral("Tarvex列印系統(V3.0)"));
  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName("MY_PREVIEW_TOOLBAR");
  auto add = [&](const char* en, const QString& zh, auto slot) {
    return toolbar_->addAction(english ? QString(en) : zh, this, slot);
  };
  // The callback is looked up at the click, so the owner may set it after construction.
  add("&Print", QStringLiteral("列印 (&P)"), [this] {
    if (on_print) on_print();
  });
  add("&Set", QStringLiteral("設定 (&S)"), [this] { setup(); });
  add("&Next", QStringLiteral("下頁 (&N)"), [this] { next_page(); });
  add("&Prev", QStringLiteral("上頁 (&V)"), [this] { previous_page(); });
  two_pages_action_ = add("1<>2 Page", QStringLiteral("單/雙頁"), [this] { toggle_two_pages(); });
  add("Zoom&In", QStringLiteral("拉近 (&I)"), [this] { zoom_in(); });
  add("Zoom&Out", QStringLiteral("拉遠 (&O)"), [this] { zoom_out(); });
  add("&Go", QStringLiteral("到 (&G)"), [this] { go_to_dialog(); });
  add("&Close", QStringLiteral("關閉 (&C)"), [this] { close(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(toolbar_);
  // The stretch holds the toolbar at the top; the pages are painted straight onto the widget below
  // it.
  layout->addStretch(1);

  new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
  new QShortcut(QKeySequence(Qt::Key_PageDown), this, this, &MyPreviewView::next_page);
  new QShortcut(QKeySequence(Qt::Key_PageUp), this, this, &MyPreviewView::previous_page);

  page_ = clamp_goto_page(start_page, page_count());
  measure_like_printer();
  resize(900, 1000);
}

// Qt wants dots per metre, and an inch is 0.0254 m: 600 dpi becomes 23622.
void MyPreviewView::measure_like_printer() {
  // Fonts are measured as on the printer, at the document's resolution.
  printer_reference_.setDotsPerMeterX(static_cast<int>(std::lround(doc_.dpi_x / 0.0254)));
  printer_reference_.setDotsPerMeterY(static_cast<int>(std::lround(doc_.dpi_y / 0.0254)));
}

void MyPreviewView::document_changed() {
  measure_like_printer();
  // The number of pages once asked for is used, not the one in effect, so a document that shrank
  // to one page and grew again returns to two. go_to follows because the page may lie past the new
  // end.
  set_pages_side_by_side(wanted_side_by_side_);
  go_to(page_);
}

int MyPreviewView::page_count() const { return static_cast<int>(doc_.pages.size()); }

void MyPreviewView::next_page() {
  // The step is one page even with two shown. Of 5 pages, 3 and 4 turn to 4 and 5, and there it
  // stops, as 4 + 2 exceeds 5.
  if (page_ + pages_side_by_side() <= page_count()) page_ += 1;
  update();
}

void MyPreviewView::previous_page() {
  if (page_ > 1) --page_;
  update();
}

void MyPreviewView::set_pages_side_by_side(int pages) {
  wanted_side_by_side_ = pages;
  two_pages_ = pages >= 2 && page_count() > 1;
  // page_ is the left page of a pair, so on the last page it steps back to leave no empty right
  // side.
  if (two_pages_ && page_ == page_count()) --page_;
  update();
}

void MyPreviewView::toggle_two_pages() {
  set_pages_side_by_side(two_pages_ ? 1 : 2);
  // Reports the number in effect: a one-page document stays at 1 although 2 was asked for.
  if (on_pages_changed) on_pages_changed(two_pages_ ? 2 : 1);
}

void MyPreviewView::zoom_in() {
  zoom_ = std::min(zoom_ * 2, 4.0);
  update();
}

void MyPreviewView::zoom_out() {
  // The steps are 1, 2 and 4; at 1 the whole page fits and zooming out ends.
  zoom_ = std::max(zoom_ / 2, 1.0);
  update();
}

void MyPreviewView::go_to(int page) {
  page_ = clamp_goto_page(page, page_count());
  if (two_pages_ && page_ == page_count() && page_ > 1) --page_;
  update();
}

void MyPreviewView::go_to_dialog() {
  GotoPageDialog dialog(english_, this);
  if (dialog.exec() == QDialog::Accepted) go_to(dialog.page());
}

void MyPreviewView::setup() {
  if (!on_setup || !on_setup()) return;
  // Must be set before close, because closeEvent passes it on in finished.
  setup_changed_ = true;
  close();
}

void MyPreviewView::closeEvent(QCloseEvent* event) {
  event->accept();
  emit finished(setup_changed_);
}

void MyPreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::darkGray);
  const PrinterMetrics& m = doc_.metrics();
  if (m.physical_width <= 0 || m.physical_height <= 0) return;
  const int top = toolbar_->height() + 8;
  const int n = pages_side_by_side();
  // Whole pages fit the window at zoom 1; zooming in enlarges from there.
  const double avail_w = (width() - 8.0 * (n + 1)) / n, avail_h = height() - top - 8.0;
  // The result is screen pixels per inch of paper. With 884 by 954 pixels free, a page of 8.5 by
  // 11 inches gets the smaller of 104 and 86.7, so both sides fit.
  const double fit = std::min(avail_w / m.physical_width, avail_h / m.physical_height) * zoom_;
  // A window smaller than its margins and toolbar gives a negative value, and no paper is drawn.
  if (fit <= 0) return;
  for (int i = 0; i < n; ++i) {
    const int index = page_ - 1 + i;
    const QPointF paper(8 + i * (m.physical_width * fit + 8), top);
    // Papers are placed in window pixels, so what map_page sets on the painter must not carry over
    // to the next one.
    painter.save();
    painter.fillRect(QRectF(paper, QSizeF(m.physical_width * fit, m.physical_height * fit)), Qt::white);
    // Without a page for this place the white paper stays blank.
    if (index >= 0 && index < page_count()) {
      const double z = fit / doc_.dpi_x;
      QtPaintDevice::map_page(painter, doc_.dpi_x, doc_.dpi_y, doc_.dpi_x, doc_.dpi_y,
                              paper + QPointF(m.left_offset * fit, m.top_offset * fit), z);
      const Rect area{static_cast<int>(-m.left_offset * doc_.dpi_x), static_cast<int>(-m.top_offset * doc_.dpi_y),
                      static_cast<int>(m.physical_width * doc_.dpi_x) + 1,
                      static_cast<int>(m.physical_height * doc_.dpi_y) + 1};
      QtPaintDevice device(painter, area, false);
      // Drawing passes through to the screen device, while fonts are first matched against the
      // reference image at the printer's resolution.
      MyPreviewDC dc(device, printer_reference_, z);
      doc_.pages[static_cast<std::size_t>(index)]->draw(&dc, doc_);
    }
    painter.restore();
  }
}

}  // namespace prentis
