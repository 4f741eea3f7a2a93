#pragma once
// The windows of the listings: the quick view QX_VIEWFILE of [dir.view] and
// the folder chooser of [systemdir].
#include <QDialog>
#include <string>

#include "editor/listings/listing_services.h"

class QPlainTextEdit;

class QuickViewDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int TEXT_ID = 1229;

  QuickViewDialog(QuickView& view, QWidget* parent = nullptr);
  // 1 when the entry is to be opened.
  int result_code() const { return open_; }
  QPlainTextEdit* text() const { return text_; }
  // Shows the entry the listing's cursor is on now.
  void refill();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QuickView& view_;
  QPlainTextEdit* text_;
  int open_ = 0;
};

int run_quick_view(QuickView& view);
bool run_folder_chooser(const std::string& start, std::string& chosen);
// Installs the windows for [dir.view] and [systemdir].
void install_listing_windows();
