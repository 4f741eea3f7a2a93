/*
 * Runs two modal dialogs built on the stack, one to pick from a list and one to edit a text with
 * five stops. Each converts the engine's Big5 text for display, blocks in exec(), and reads its
 * widgets only after acceptance. Both open over one shared parent, set beforehand through
 * set_input_dialog_parent().
 */
#include "editor/qt/input_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/editing/adjust_dialog.h"
#include "platform/codec.h"

namespace {

// A QPointer turns null when the widget is destroyed, so a later dialog opens without a parent
// rather than over a dangling one.
QPointer<QWidget> dialog_parent;

QString from_big5(const std::string& text) { return QString::fromStdString(platform::big5_to_utf8(text)); }
std::string to_big5(const QString& text) { return platform::utf8_to_big5(text.toStdString()); }

}  // namespace

void set_input_dialog_parent(QWidget* parent) { dialog_parent = parent; }

int show_select_imm_dialog(const std::vector<std::string>& entries, int selected) {
  QDialog dialog(dialog_parent);
  dialog.setObjectName(QStringLiteral("QX_CHANGEIMM"));
  dialog.setWindowTitle(QString::fromUtf8("輸入法"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("list_1265"));
  for (const std::string& e : entries) list->addItem(from_big5(e));
  // A selected value outside the rows preselects nothing: with three entries the rows are 0 to 2,
  // so 3 or -1 is ignored.
  if (selected >= 0 && selected < list->count()) list->setCurrentRow(selected);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QString::fromUtf8("確定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The first press of a double click has already selected the row, so accepting here gives the
  // same result as OK.
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  if (dialog.exec() != QDialog::Accepted) return -1;
  // OK without a selection chooses nothing.
  return list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
}

bool show_adjust_dialog(AdjustDialogFields& fields) {
  QDialog dialog(dialog_parent);
  dialog.setObjectName(QStringLiteral("QX_ADJUSTCHAR"));
  dialog.setWindowTitle(QString::fromUtf8("對齊字元"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  auto* text = new QLineEdit(from_big5(fields.text), &dialog);
  text->setObjectName(QStringLiteral("edit_1146"));
  text->setMaxLength(18);
  form->addRow(QString::fromUtf8("對齊字元："), text);
  auto* stops_row = new QGridLayout;
  QLineEdit* stops[5];
  for (int i = 0; i < 5; ++i) {
    stops[i] = new QLineEdit(QString::fromStdString(fields.stops[i]), &dialog);
    // The names run from edit_1161 for the first stop to edit_1165 for the fifth.
    stops[i]->setObjectName(QStringLiteral("edit_%1").arg(1161 + i));
    // The validator limits typing only; an emptied box is still read back as an empty string.
    stops[i]->setValidator(new QIntValidator(0, 99999, stops[i]));
    stops[i]->setEnabled(fields.on);
    stops_row->addWidget(stops[i], 0, i);
  }
  form->addRow(QString::fromUtf8("對齊欄位："), stops_row);
  layout->addLayout(form);
  auto* on = new QCheckBox(QString::fromUtf8("使用對齊字元"), &dialog);
  on->setObjectName(QStringLiteral("check_1166"));
  on->setChecked(fields.on);
  layout->addWidget(on);
  // Connected after setChecked(), so showing the initial state does not call
  // toggle_adjust_stops(). The boxes follow fields.on as that call leaves it, not the signal's
  // argument. Capturing by reference holds because exec() returns before these locals go.
  QObject::connect(on, &QCheckBox::toggled, &dialog, [&](bool) {
    toggle_adjust_stops(fields);
    for (QLineEdit* e : stops) e->setEnabled(fields.on);
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("確定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Cancel leaves the text and the stops in fields as they were, but does not undo a switch
  // already toggled.
  if (dialog.exec() != QDialog::Accepted) return false;
  fields.text = to_big5(text->text());
  for (int i = 0; i < 5; ++i) fields.stops[i] = stops[i]->text().toStdString();
  return true;
}
