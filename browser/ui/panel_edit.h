#pragma once
// TPanelEdit: a panel whose caption can be edited in place through an inner
// edit that shows while editing.
#include <QColor>
#include <QFrame>

class QLineEdit;

namespace pictavo {

class TPanelEdit : public QFrame {
  Q_OBJECT

 public:
  explicit TPanelEdit(QWidget* parent = nullptr);

  QString FGetEditText() const { return caption_; }
  void FSetEditText(const QString& text);
  bool Checked() const { return checked_; }
  void FSetCheck(bool on);
  QColor FocusColor = QColor(0, 255, 0);  // lime
  QColor Color() const { return color_; }
  void SetColor(const QColor& c);
  QLineEdit* innerEdit() const { return edit_; }

  void Edit();
  void EditExit();
  void EditKeyUp(int key);
  // The message handlers: size changed, left button up (pos in the panel),
  // font changed.
  void WMSize();
  void WMMouse(QPoint pos);
  void CMFontChanged();

  // The inner edit's height for a font of this many points.
  static int editHeightForPoints(int points);

 signals:
  void AfterModify();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* edit_;
  QString caption_;
  QColor color_;
  QColor saved_color_;
  bool checked_ = false;
};

}  // namespace pictavo
