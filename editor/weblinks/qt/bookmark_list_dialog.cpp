/*
 * Shows the favourites' texts in a modal list and gives back the row taken. install_bookmark_list
 * must run first: it puts run_bookmark_list into bookmark_list_window, through which [urllist]
 * reaches the dialog.
 */
#include "editor/weblinks/qt/bookmark_list_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/weblinks/favourites.h"
#include "platform/codec.h"

BookmarkListDialog::BookmarkListDialog(const std::vector<std::string>& texts, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
  setObjectName("QX_BOOKMARK_LIST");
  setWindowTitle(QString::fromUtf8("我的最愛"));
  list_->setObjectName("1088");
  for (const std::string& t : texts) list_->addItem(QString::fromStdString(platform::big5_to_utf8(t)));
  if (list_->count() > 0) list_->setCurrentRow(0);
  auto* ok = new QPushButton(QString::fromUtf8("確定"), this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  cancel->setObjectName("2");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  // Shared by the OK button and the double click. The row is stored before accept() ends exec(),
  // after which run_bookmark_list reads it. With an empty list currentRow() is -1, the same answer
  // as Cancel.
  const auto take = [this] {
    chosen_ = list_->currentRow();
    accept();
  };
  connect(ok, &QPushButton::clicked, this, take);
  connect(list_, &QListWidget::itemDoubleClicked, this, take);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int run_bookmark_list(const std::vector<std::string>& texts) {
  BookmarkListDialog dialog(texts, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted ? dialog.chosen() : -1;
}

void install_bookmark_list() { bookmark_list_window = run_bookmark_list; }
