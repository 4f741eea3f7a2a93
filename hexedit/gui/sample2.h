#pragma once
// TForm2: the conversion dialog, a source and a target character set.
#include <QDialog>

class QListWidget;
class QPushButton;

namespace octrune {

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
  QListWidget* ListBox1;  // "From :"
  QListWidget* ListBox2;  // "To :"
  QPushButton* Button1;   // OK
  QPushButton* Button2;   // Cancel

 public slots:
  void ListBoxClick();
};

}  // namespace octrune
