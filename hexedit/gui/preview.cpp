/*
 * Keeps the full-size page and makes a new scaled copy at each resize, so shrinking and enlarging
 * the window loses no detail.
 */
#include "gui/preview.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace octrune {

TfmPreview::TfmPreview(const QImage& page, QWidget* parent)
    : QDialog(parent), Image1(new QLabel(this)), page_(page) {
  setWindowTitle(QString::fromUtf8("預覽列印"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Image1);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Lets the window shrink: a label otherwise asks for at least its pixmap's size.
  Image1->setMinimumSize(1, 1);
  resize(696, 480);
  Fit();
}

void TfmPreview::Fit() {
  if (page_.isNull()) return;
  Image1->setPixmap(QPixmap::fromImage(
      page_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfmPreview::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Fit();
}

}  // namespace octrune
