/*
 * Puts the fields of a DabrixDialog into a modal window and hands them to the engine. The engine
 * sees only the struct, so a call to it runs between two copies: read_fields() takes the widgets
 * into d_, the engine changes d_, and show_fields() puts the result back. Leaving an edited source
 * field starts a check of the source; the OK button starts the conversion. source_changed records
 * whether that check is due.
 */
#include "editor/dbimport/qt/dabrix_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "common/qt/big5_text.h"
#include "common/qt/dialog_keys.h"

// d is kept by reference, so it must outlive the window. The numbers passed to named() become
// object names, and eventFilter() relies on two of them: "2" for Cancel and "1202" for the
// source's browse button.
DabrixWindow::DabrixWindow(DabrixDialog& d, QWidget* parent) : QDialog(parent), d_(d) {
  setObjectName("QX_DABRIX");
  setWindowTitle(QString::fromUtf8(d.access_mode ? "Access 檔案轉成文字檔" : "Excel 檔案轉成文字檔"));
  source_ = named(new QLineEdit(this), 1130);
  dest_ = named(new QLineEdit(this), 1131);
  table_ = named(typed_combo_box(this), 1133);
  comma_ = named(new QRadioButton(QString::fromUtf8("以逗號分隔"), this), 1137);
  tab_ = named(new QRadioButton(QString::fromUtf8("以TAB分隔"), this), 1138);
  auto* separators = new QButtonGroup(this);
  separators->addButton(comma_);
  separators->addButton(tab_);
  open_after_ = named(new QCheckBox(QString::fromUtf8("轉換後開啟"), this), 1134);
  field_names_ = named(new QCheckBox(QString::fromUtf8("第一行加上欄位名"), this), 1135);
  auto* browse_source = named(new QPushButton(">>", this), 1202);
  auto* browse_dest = named(new QPushButton(">>", this), 1203);
  auto* ok = named(new QPushButton(QString::fromUtf8("確定"), this), 1);
  auto* cancel = named(new QPushButton(QString::fromUtf8("取消"), this), 2);
  ok->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QString::fromUtf8("原檔名："), this), 0, 0);
  grid->addWidget(source_, 0, 1);
  grid->addWidget(browse_source, 0, 2);
  grid->addWidget(new QLabel(QString::fromUtf8("新檔名："), this), 1, 0);
  grid->addWidget(dest_, 1, 1);
  grid->addWidget(browse_dest, 1, 2);
  grid->addWidget(named(new QLabel(QString::fromUtf8(d.access_mode ? "資料表：" : "工作表："), this), 1132), 2, 0);
  grid->addWidget(table_, 2, 1);
  grid->addWidget(named(new QLabel(QString::fromUtf8("分  隔："), this), 1136), 3, 0);
  auto* separator_row = new QHBoxLayout;
  separator_row->addWidget(comma_);
  separator_row->addWidget(tab_);
  grid->addLayout(separator_row, 3, 1);
  grid->addWidget(named(new QLabel(QString::fromUtf8("選  項："), this), 1139), 4, 0);
  auto* options = new QHBoxLayout;
  options->addWidget(open_after_);
  options->addWidget(field_names_);
  grid->addLayout(options, 4, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 5, 0, 1, 3);

  field_names_->setEnabled(d.access_mode);
  show_fields();
  source_->selectAll();
  source_->setFocus();
  // Cleared once the fields are filled, so tabbing out of an untouched source does not run the
  // exporter again.
  d_.source_changed = false;
  source_->installEventFilter(this);
  // textEdited comes only from the user's typing, not from setText(), so show_fields() does not
  // raise the flag.
  connect(source_, &QLineEdit::textEdited, this, [this] { d_.source_changed = true; });
  connect(browse_source, &QPushButton::clicked, this, [this] {
    const QString filter = QString::fromUtf8("Excel檔 (*.xls);;Access檔 (*.mdb)");
    QString selected = QString::fromUtf8(d_.access_mode ? "Access檔 (*.mdb)" : "Excel檔 (*.xls)");
    const QString chosen =
        QFileDialog::getOpenFileName(this, QString::fromUtf8("開啟檔案"), source_->text(), filter, &selected);
    if (!chosen.isEmpty() && chosen != source_->text()) {
      // Reads the other widgets first, or show_fields() below would undo what was typed in them.
      // The chosen path must come after this, since read_fields() still takes the old text as the
      // source.
      read_fields();
      d_.source = to_big5(chosen);
      list_dabrix_tables(d_);
      show_fields();
    }
    // Raised even when the file dialog was cancelled or the path stayed the same, so the next loss
    // of focus checks the source.
    d_.source_changed = true;
  });
  connect(browse_dest, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getSaveFileName(this, QString::fromUtf8("新檔名"), dest_->text(),
                                                        QString::fromUtf8("文字檔 (*.txt);;任意檔名 (*)"));
    // An empty string means the file dialog was cancelled; the destination typed so far then
    // stays.
    if (!chosen.isEmpty()) dest_->setText(chosen);
  });
  connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DabrixWindow::read_fields() {
  d_.source = to_big5(source_->text());
  d_.dest = to_big5(dest_->text());
  d_.table = to_big5(table_->currentText());
  d_.comma = comma_->isChecked();
  // False in Excel mode whatever the disabled box shows.
  d_.field_names = d_.access_mode && field_names_->isChecked();
  d_.open_after = open_after_->isChecked();
}

void DabrixWindow::show_fields() {
  const bool changed = d_.source_changed;
  source_->setText(from_big5(d_.source));
  dest_->setText(from_big5(d_.dest));
  table_->clear();
  for (const std::string& t : d_.tables) table_->addItem(from_big5(t));
  // Must follow the addItem() calls: the first item added to an empty combo box becomes current
  // and would replace the typed text.
  table_->setEditText(from_big5(d_.table));
  (d_.comma ? comma_ : tab_)->setChecked(true);
  field_names_->setChecked(d_.field_names);
  open_after_->setChecked(d_.open_after);
  d_.source_changed = changed;
}

bool DabrixWindow::leave_source() {
  // A message box shown during the check moves the focus and can bring a second call here. That
  // call answers true without checking, so the user is not told twice.
  if (checking_) return true;
  checking_ = true;
  read_fields();
  const bool ok = dabrix_source_left(d_);
  show_fields();
  checking_ = false;
  if (!ok) {
    source_->setFocus();
    source_->selectAll();
  }
  return ok;
}

bool DabrixWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == source_ && event->type() == QEvent::FocusOut && d_.source_changed) {
    // The check waits until the focus has landed, so a click on Cancel or
    // on the browse button is not held up by it.
    QTimer::singleShot(0, this, [this] {
      // No focus widget means that the focus went to another program or the window is closing. If
      // the source has the focus again, there is nothing to check yet.
      QWidget* to = QApplication::focusWidget();
      if (!isVisible() || !to || to == source_ || to == this) return;
      const QString id = to->objectName();
      if (id == "2" || id == "1202") return;
      // The result is not needed here, because leave_source() itself returns the focus to the
      // source after a refusal.
      leave_source();
    });
  }
  return QDialog::eventFilter(watched, event);
}

void DabrixWindow::confirm() {
  read_fields();
  const int r = dabrix_dialog_confirm(d_);
  // Shown before the window closes, so that after a refusal the user sees the fields as the engine
  // left them.
  show_fields();
  if (r == 1) accept();
}

int run_dabrix_dialog(DabrixDialog& d) {
  DabrixWindow window(d, QApplication::activeWindow());
  // The window works on d directly, so after Cancel d can still hold fields that an earlier check
  // or browse read.
  return window.exec() == QDialog::Accepted ? 1 : 0;
}

void install_dabrix_dialog() { dabrix_dialog_window = run_dabrix_dialog; }
