#pragma once
// The print preview: its own toolbar (print, setup, next, previous, one or
// two pages, zoom in and out, go to, close) and keys (Esc, Page Down, Page
// Up) over the laid-out pages. Closing after a setup change asks for the
// preview to be opened again with the new layout.
#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>

#include "print_document.h"

class QAction;
class QLineEdit;
class QToolBar;

namespace prentis {

// The page a go-to answer shows: 0 (or less) is the first page, one past
// the end the last.
int clamp_goto_page(int page, int pages);

class GotoPageDialog : public QDialog {
  Q_OBJECT
 public:
  explicit GotoPageDialog(bool english, QWidget* parent = nullptr);
  int page() const;
  QLineEdit* edit;
};

class MyPreviewView : public QWidget {
  Q_OBJECT
 public:
  MyPreviewView(CPrentisDoc& doc, bool english, int start_page = 0, QWidget* parent = nullptr);

  // The page view's print; the preview stays open.
  std::function<void()> on_print;
  // The setup dialog; true when the user changed something.
  std::function<bool()> on_setup;
  // The one/two pages button changed the number of pages side by side (the
  // program keeps it as [PREVIEW] NumPreviewPages).
  std::function<void(int)> on_pages_changed;

  // How many pages stand side by side: 1 or 2 (NumPreviewPages, held to
  // what the document has).
  void set_pages_side_by_side(int pages);
  int shown_page() const { return page_; }
  int pages_side_by_side() const { return two_pages_ ? 2 : 1; }
  double zoom() const { return zoom_; }
  bool setup_changed() const { return setup_changed_; }
  QToolBar* toolbar() const { return toolbar_; }

  void next_page();
  void previous_page();
  void toggle_two_pages();
  void zoom_in();
  void zoom_out();
  void go_to(int page);
  void setup();
  // Asks for a page number and shows it.
  void go_to_dialog();
  // The document was laid out again (new codes, fonts or printer): the
  // shown page is held to the new page count and drawn anew.
  void document_changed();

 signals:
  // The preview closed; setup_changed: open it again laid out anew.
  void finished(bool setup_changed);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int page_count() const;
  // The printer's resolution, at which fonts are measured as on paper.
  void measure_like_printer();

  CPrentisDoc& doc_;
  bool english_;
  QToolBar* toolbar_;
  QAction* two_pages_action_;
  int page_ = 1;
  bool two_pages_ = false;
  int wanted_side_by_side_ = 1;  // as asked, before the page count holds it
  double zoom_ = 1.0;
  bool setup_changed_ = false;
  QImage printer_reference_{1, 1, QImage::Format_RGB32};
};

}  // namespace prentis
