#pragma once
// The small dialog shown while a long document is read: a bar that cycles
// while the reader works, and Cancel.
#include <QDialog>
#include <QTimer>

#include "print_document.h"

class QProgressBar;
class QPushButton;

namespace prentis {

class ReadingProgressDialog : public QDialog, public ReadProgress {
  Q_OBJECT
 public:
  explicit ReadingProgressDialog(QWidget* parent = nullptr);

  void start() override;
  void pump() override;
  bool cancelled() const override { return cancelled_; }
  void stop() override;

  QProgressBar* bar() const { return bar_; }
  QPushButton* cancel_button() const { return cancel_; }

  // Esc and the window's close button cancel as 取消 does.
  void reject() override;

 private slots:
  void tick();
  void on_cancel();

 private:
  QProgressBar* bar_;
  QPushButton* cancel_;
  QTimer timer_;
  bool cancelled_ = false;
};

}  // namespace prentis
