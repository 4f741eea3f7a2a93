#pragma once
// The page view: one laid-out page at a time, page up and down, printing
// with its own job loop, and PDF export.
#include <QAbstractScrollArea>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>

#include "platform/file_stamp.h"
#include "print_document.h"
#include "print_job.h"

class QLineEdit;
class QRadioButton;

namespace prentis {

class PrinterSettings;
struct RunOptions;

// Prints pages from..to of the document, copies times, on the current
// printer through CUPS. The outcome says whether every copy was accepted.
// With a status window, it shows the document, the printer and the page,
// and its Cancel aborts the copy being printed.
// `wait` (by default the thread sleeps) passes the time between the asks
// of the printer-ready wait.
PrintOutcome print_on_printer(CPrentisDoc& doc, PrinterSettings& printer, const PrintRequest& request,
                              bool status_window = false, bool minimised = false,
                              const std::function<void(int ms)>& wait = {});

// The range dialog of interactive printing.
class PrintRangeDialog : public QDialog {
  Q_OBJECT
 public:
  PrintRangeDialog(const QString& printer, int min_page, int max_page, bool english,
                   QWidget* parent = nullptr);
  // From and to in order, copies at least 1.
  PrintRequest request() const;

  QRadioButton* all;
  QRadioButton* pages;
  QLineEdit* from;
  QLineEdit* to;
  QLineEdit* copies;

 private:
  int min_, max_;
};

class CPrentisSView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  CPrentisSView(CPrentisDoc& doc, PrinterSettings* printer, RunOptions* options,
                QWidget* parent = nullptr);

  int shown_page() const { return shown_page_; }
  void page_up();
  void page_down();
  // The document was laid out again: the paper's size and the page shown
  // are taken anew and the page drawn again.
  void document_changed();
  // The print command: the range dialog (unless print-now), then the job.
  PrintOutcome print_document();
  // The PDF export command with a save dialog.
  void export_pdf();
  // The edit command: the document's source opens in the editor program;
  // the frame waits minimised and disabled until the program started ends.
  // From then on, whenever the document changes on disk (the editor saved
  // it), it is read again and the views drawn anew: a program that hands
  // the document to an editor already running ends at once, and the user
  // saves there later. The frame comes back at the program's end where the
  // document changed meanwhile; otherwise it stays minimised until the
  // user, done, brings it back. False (after a message naming what was
  // tried and why it failed) when no editor can start.
  bool edit_source(const std::string& editor_program);
  bool waiting_for_editor() const { return editor_pid_ > 0; }
  // Called when the document was read again after an edit (the program
  // redraws its other views, the preview among them).
  std::function<void()> on_reloaded;

  // Messages to the user (a message box unless replaced): what failed,
  // and what was done other than asked.
  std::function<void(const QString&)> show_message;
  std::function<void(const QString&)> show_warning;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void update_scroll();
  double zoom() const;

  CPrentisDoc& doc_;
  PrinterSettings* printer_;
  RunOptions* options_;
  int shown_page_ = 1;
  // Reads the document again when it changed since last seen; true then.
  bool reload_if_changed();

  int editor_pid_ = 0;
  QTimer* editor_timer_ = nullptr;
  platform::FileStamp source_stamp_;  // the document as last read
  bool edited_meanwhile_ = false;     // read again while the editor ran
};

}  // namespace prentis
