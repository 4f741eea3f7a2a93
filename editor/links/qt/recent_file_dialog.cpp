/*
 * Shows the given rows in a list and turns the user's action into a row index. OK and a double
 * click both end in choose, Cancel just rejects, and Clear empties the file log before closing.
 * Callers reach the window through the recent_file_dialog hook, once the install function has set
 * it.
 */
#include "editor/links/qt/recent_file_dialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/links/file_log.h"
#include "platform/codec.h"

RecentFileDialog::RecentFileDialog(const std::vector<std::string>& rows, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
  setObjectName("QX_FILELOG_DIALOG");
  setWindowTitle(QString::fromUtf8("最近開啟的檔案"));
  list_->setObjectName(QString::number(LIST_ID));
  // A fixed pitch keeps the space-padded columns of the rows aligned.
  QFont fixed("Monospace");
  fixed.setStyleHint(QFont::TypeWriter);
  list_->setFont(fixed);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  for (const std::string& row : rows) list_->addItem(QString::fromStdString(platform::big5_to_utf8(row)));
  // With the first row selected, OK works at once; an empty list has no current row, so OK then
  // yields -1.
  if (!rows.empty()) list_->setCurrentRow(0);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  buttons->addButton(QDialogButtonBox::Cancel);
  QPushButton* clear = buttons->addButton(QString::fromUtf8("清除"), QDialogButtonBox::ResetRole);
  clear->setObjectName("Clear");
  connect(ok, &QPushButton::clicked, this, &RecentFileDialog::choose);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(clear, &QPushButton::clicked, this, &RecentFileDialog::clear_log);
  connect(list_, &QListWidget::itemDoubleClicked, this, &RecentFileDialog::choose);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(buttons);
}

void RecentFileDialog::choose() {
  // The row is stored before accept ends the modal loop, because the caller reads it right after
  // exec returns.
  chosen_ = list_->currentRow();
  accept();
}

void RecentFileDialog::clear_log() {
  clear_file_log();
  chosen_ = -1;
  reject();
}

int run_recent_file_dialog(const std::vector<std::string>& rows) {
  RecentFileDialog dialog(rows);
  // Cancel and Clear look the same to the caller: both give -1.
  return dialog.exec() == QDialog::Accepted ? dialog.chosen_row() : -1;
}

void install_recent_file_dialog() { recent_file_dialog = run_recent_file_dialog; }
