/*
 * Builds the HTTP download form, fills it with the fields the engine supplies, and hands the
 * edited fields back on OK. Text crosses between the engine's Big5 and Qt's QString at each
 * exchange. The constructor wires typing, browsing and the buttons; confirm() passes the result
 * on, and the modal function at the end turns the outcome into 1 or 0.
 */
#include "editor/qt/geturl_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/qt/dialog_keys.h"
#include "editor/network/http_download.h"
#include "editor/qt/dialog_fields.h"

namespace {
using dialog_fields::from_big5;
using dialog_fields::to_big5;
}  // namespace

GetUrlDialog::GetUrlDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("QX_GETURL_DIALOG");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("下載 HTTP 檔案"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  url_ = new QLineEdit;
  url_->setObjectName("1263");
  local_ = new QLineEdit;
  local_->setObjectName("1147");
  auto* browse_button = new QPushButton("...");
  browse_button->setObjectName("1202");
  // A push button in a dialog is auto-default, so without this Enter in a field could open the
  // file chooser instead of confirming.
  browse_button->setAutoDefault(false);
  auto* local_row = new QHBoxLayout;
  local_row->addWidget(local_, 1);
  local_row->addWidget(browse_button);
  form->addRow(QString::fromUtf8("URL/檔案："), url_);
  form->addRow(QString::fromUtf8("Local檔案："), local_row);
  layout->addLayout(form);
  open_ = new QCheckBox(QString::fromUtf8("下載後開啟"));
  open_->setObjectName("1264");
  layout->addWidget(open_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);

  // Filled before the signals are connected; textEdited also ignores setText, so the remembered
  // local name is not replaced by a proposal.
  const GetUrlFields fields = geturl_dialog_fields();
  url_->setText(from_big5(fields.url));
  local_->setText(from_big5(fields.local));
  open_->setChecked(fields.open_after);

  // Each change of the address proposes a local file for it.
  connect(url_, &QLineEdit::textEdited, this,
          [this](const QString& text) { local_->setText(from_big5(propose_local_file(to_big5(text)))); });
  connect(browse_button, &QPushButton::clicked, this, [this] { browse(); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { confirm(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void GetUrlDialog::browse() {
  const QString chosen = QFileDialog::getSaveFileName(this, QString::fromUtf8("Local檔名"),
                                                      local_->text().isEmpty() ? "temp.htm" : local_->text(),
                                                      "(*.*) (*);;(*.htm) (*.htm)");
  // A cancelled chooser returns an empty string, which leaves the field as it was.
  if (!chosen.isEmpty()) local_->setText(chosen);
}

void GetUrlDialog::confirm() {
  GetUrlFields fields;
  fields.url = to_big5(url_->text());
  fields.local = to_big5(local_->text());
  fields.open_after = open_->isChecked();
  // Hiding already ends the loop in exec(), but exec() returns only after this slot does, so
  // accept() still sets the result it reports.
  hide();
  confirm_geturl_dialog(fields);
  accept();
}

int show_qt_geturl_dialog() {
  GetUrlDialog dialog(QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}
