#pragma once
// TStyleBtn: a button drawn from image lists, with its own images for
// normal, hover, pressed and disabled.
#include <QCursor>
#include <QList>
#include <QPixmap>
#include <QWidget>

namespace pictavo {

using ImageList = QList<QPixmap>;

class TStyleBtn : public QWidget {
  Q_OBJECT

 public:
  enum State { None = -1, Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

  explicit TStyleBtn(QWidget* parent = nullptr);

  // The image lists (not owned; null = not assigned).
  const ImageList* ImageNormal = nullptr;
  const ImageList* ImageDown = nullptr;
  const ImageList* ImageMove = nullptr;
  const ImageList* ImageDisable = nullptr;

  int IdNormal() const { return ids_[Normal]; }
  int IdMove() const { return ids_[Hover]; }
  int IdDown() const { return ids_[Pressed]; }
  int IdDisable() const { return ids_[Disabled]; }
  void SetIdNormal(int id) { setId(Normal, id); }
  void SetIdMove(int id) { setId(Hover, id); }
  void SetIdDown(int id) { setId(Pressed, id); }
  void SetIdDisable(int id) { setId(Disabled, id); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  State shownState() const { return shown_; }
  bool tracking() const { return tracking_; }
  // The image the button shows now (null when its list is not assigned).
  QPixmap shownImage() const;

  // The mouse handlers; pos is in the button's coordinates.
  void MouseDown(Qt::MouseButtons buttons, QPoint pos);
  void MouseMove(Qt::MouseButtons buttons, QPoint pos);
  void MouseUp(Qt::MouseButtons buttons, QPoint pos);

 signals:
  void OnClick();
  void OnMouseDown();
  void OnMouseMove();
  void OnMouseUp();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const ImageList* listOf(State s) const;
  void show(State s);
  void setId(State s, int id);
  void capture(bool on);

  int ids_[4] = {0, 0, 0, 0};
  State shown_ = None;
  bool tracking_ = false;
  bool enabled_ = true;
  bool cursor_saved_ = false;
  QCursor saved_cursor_;
};

}  // namespace pictavo
