#pragma once
// What long work (a query read to its end, an export) shows in the status
// bar while another thread does it: what runs, the rows done so far, and
// 取消, which asks the work to stop. It takes neither the keyboard nor the
// window: the window goes on repainting, a query can be typed meanwhile,
// and the window can be closed.
#include <QString>
#include <QWidget>

#include "export/core/work_progress.h"

class QLabel;
class QPushButton;

namespace dabrix {

class CWorkPanel : public QWidget {
  Q_OBJECT
 public:
  CWorkPanel(LongWork kind, const QString& file, WorkProgress& progress, QWidget* parent);
  // What the work has done so far, as the panel says it.
  QString Said() const;
  // Shows the rows done now.
  void Update();
  QPushButton* cancel_button() const { return cancel_; }

 private:
  void Stop();
  LongWork kind_;
  QString file_;
  WorkProgress& progress_;
  QLabel* text_;
  QPushButton* cancel_;
};

}  // namespace dabrix
