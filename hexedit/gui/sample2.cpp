/*
 * Offers the same five character sets in two lists and lets the dialog be accepted only while a
 * row is chosen in each and the two differ. Both lists report a changed row to one slot, which
 * works out the state of the OK button afresh from the two current rows.
 */
#include "gui/sample2.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace octrune {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("轉換"));
  const QStringList types = {"ANSI", "OEM Codepage 850", "ASCII 7 Bit", "MAC", "EBCDIC CP 038"};
  ListBox1 = new QListWidget(this);
  ListBox2 = new QListWidget(this);
  ListBox1->addItems(types);
  ListBox2->addItems(types);
  Button1 = new QPushButton(QString::fromUtf8("確定"), this);
  Button2 = new QPushButton(QString::fromUtf8("取消"), this);
  Button1->setDefault(true);
  Button1->setEnabled(false);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QString::fromUtf8("來源 :"), this), 0, 0);
  grid->addWidget(new QLabel(QString::fromUtf8("目的 :"), this), 0, 1);
  grid->addWidget(ListBox1, 1, 0);
  grid->addWidget(ListBox2, 1, 1);
  grid->addWidget(Button1, 2, 0);
  grid->addWidget(Button2, 2, 1);
  // Taken after the grid is filled, as the size hint comes from the widgets in it.
  setFixedSize(sizeHint());
  connect(ListBox1, &QListWidget::currentRowChanged, this, &TForm2::ListBoxClick);
  connect(ListBox2, &QListWidget::currentRowChanged, this, &TForm2::ListBoxClick);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm2::ListBoxClick() {
  int from = ListBox1->currentRow(), to = ListBox2->currentRow();
  // currentRow is -1 while nothing is chosen: rows 0 and 3 enable the button, -1 and 3 or 2 and 2
  // do not.
  Button1->setEnabled(from >= 0 && to >= 0 && from != to);
}

}  // namespace octrune
