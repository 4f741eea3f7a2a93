/*
 * Shows a cycling bar with a cancel button during a long read. After start, the reader has to call
 * pump regularly, since timer ticks and clicks arrive only while events are processed, and check
 * cancelled() itself; stop ends the cycling but leaves the window open.
 */
#include "reading_progress_dialog.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace prentis {

ReadingProgressDialog::ReadingProgressDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("檔案讀取中 ..."));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 20);
  bar_->setValue(1);
  bar_->setTextVisible(false);
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  layout->addWidget(bar_);
  layout->addWidget(cancel_);
  connect(cancel_, &QPushButton::clicked, this, &ReadingProgressDialog::on_cancel);
  connect(&timer_, &QTimer::timeout, this, &ReadingProgressDialog::tick);
}

void ReadingProgressDialog::start() {
  show();
  tick();
  timer_.start(50);
}

void ReadingProgressDialog::tick() {
  // Wraps before stepping, so a full bar shows 2 next.
  if (bar_->value() >= 20) bar_->setValue(1);
  bar_->setValue(bar_->value() + 1);
}

void ReadingProgressDialog::pump() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void ReadingProgressDialog::stop() {
  bar_->setValue(20);
  timer_.stop();
}

void ReadingProgressDialog::on_cancel() {
  stop();
  cancelled_ = true;
  // Named with its class because the override calls on_cancel and would recurse endlessly.
  QDialog::reject();
}

void ReadingProgressDialog::reject() { on_cancel(); }

}  // namespace prentis
