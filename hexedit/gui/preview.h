#pragma once
// TfmPreview: the one-page print preview, a bitmap of the first page shown
// as large as the window allows, keeping its proportions.
#include <QDialog>
#include <QImage>

class QLabel;

namespace octrune {

class TfmPreview : public QDialog {
  Q_OBJECT

 public:
  explicit TfmPreview(const QImage& page, QWidget* parent = nullptr);

  QLabel* Image1;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The page scaled to the client width, or to the client height when that
  // is the smaller fit.
  void Fit();
  QImage page_;
};

}  // namespace octrune
