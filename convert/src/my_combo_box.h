#pragma once
// A combo box whose items carry a picture: each item text is the caption,
// "|", and the index of its picture in the image list.
#include <QComboBox>
#include <QList>
#include <QPixmap>
#include <QString>

namespace tranzel {

class TMyComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TMyComboBox(QWidget* parent = nullptr);

  struct Item {
    QString caption;
    int image = 0;
  };
  // The caption is the text before the last "|", the picture index the
  // number after it; a text without "|" is all caption, with picture 0.
  static Item parse_item(const QString& text);

  void setImageList(const QList<QPixmap>& images);
  const QList<QPixmap>& imageList() const { return images_; }
  void addItemText(const QString& text);

  // The larger of the font's height and the pictures' height, plus 4.
  int itemHeight() const;

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void refresh_items();

  QList<QPixmap> images_;
  QStringList texts_;
};

}  // namespace tranzel
