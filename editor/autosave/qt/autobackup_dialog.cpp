/*
 * Shows the automatic backup settings in a modal window and leaves every decision to a callback.
 * Each of the four action buttons goes through press(), which sends the callback a fresh snapshot
 * of the fields and closes the window only when the answer is 1. The radio group's checked id is
 * the backup type itself, and it also decides whether the folder controls are usable. The engine
 * reaches the window through the autobackup_window hook, so that hook must be installed first.
 */
#include "editor/autosave/qt/autobackup_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/listings/listing_services.h"
#include "common/qt/big5_text.h"

namespace {

QPushButton* button(const char* text, int id, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::number(id));
  return b;
}

}  // namespace

AutoBackupDialog::AutoBackupDialog(const AutoBackupChoice& initial,
                                   std::function<int(const AutoBackupChoice&, int)> on_press, QWidget* parent)
    : QDialog(parent), press_(std::move(on_press)), types_(new QButtonGroup(this)),
      folder_(new QLineEdit(from_big5(initial.folder), this)), limit_(new QLineEdit(QString::fromStdString(initial.limit), this)) {
  setObjectName("QX_AUTOBACKUP");
  setWindowTitle(QString::fromUtf8("自動備份"));
  auto* layout = new QVBoxLayout(this);
  const struct {
    int id, type;
    const char* text;
  } radios[] = {{1148, 0, "不自動備份"},
                {1149, 1, "備份在原目錄，只留各檔最後備份檔（.BAK）"},
                {1152, 2, "將各檔最後一次修改備份在指定目錄（.BAK）"},
                {1150, 3, "將各版本備份在指定目錄"}};
  for (const auto& r : radios) {
    auto* radio = new QRadioButton(QString::fromUtf8(r.text), this);
    radio->setObjectName(QString::number(r.id));
    // The group id is the backup type, not the control number: 1152 carries type 2 and 1150 type
    // 3, so checkedId() can be used as the setting unchanged.
    types_->addButton(radio, r.type);
    layout->addWidget(radio);
  }
  // A type without a radio, such as 7, gives null here and leaves nothing checked; choice() then
  // reports 0.
  if (QAbstractButton* b = types_->button(initial.type)) b->setChecked(true);

  auto* grid = new QGridLayout;
  auto* folder_label = new QLabel(QString::fromUtf8("指定目錄："), this);
  folder_label->setObjectName("1232");
  folder_->setObjectName("1231");
  QPushButton* choose = button("...", 1202, this);
  auto* limit_label = new QLabel(QString::fromUtf8("檔案上限數："), this);
  limit_label->setObjectName("1237");
  limit_->setObjectName("1234");
  auto* advice = new QLabel(QString::fromUtf8("（建議大於100）"), this);
  advice->setObjectName("1238");
  grid->addWidget(folder_label, 0, 0);
  grid->addWidget(folder_, 0, 1);
  grid->addWidget(choose, 0, 2);
  grid->addWidget(limit_label, 1, 0);
  grid->addWidget(limit_, 1, 1);
  grid->addWidget(advice, 1, 2);
  layout->addLayout(grid);

  QPushButton* browse = button("瀏覽備份目錄", 1235, this);
  QPushButton* clear = button("清除備份目錄", 1236, this);
  QPushButton* ok = button("確定", 1, this);
  QPushButton* cancel = button("取消", 2, this);
  ok->setDefault(true);
  auto* row = new QHBoxLayout;
  for (QPushButton* b : {browse, clear, ok, cancel}) row->addWidget(b);
  layout->addLayout(row);
  folder_controls_ = {folder_label, folder_, choose, limit_label, limit_, advice, browse, clear};

  connect(types_, &QButtonGroup::idClicked, this, [this](int) { enable_folder_controls(); });
  connect(choose, &QPushButton::clicked, this, [this] {
    std::string chosen;
    // The hook may be unset, and the text "NULL" counts as no folder chosen; in both cases the
    // field keeps its text.
    if (choose_folder && choose_folder(to_big5(folder_->text()), chosen) && chosen != "NULL")
      folder_->setText(from_big5(chosen));
  });
  connect(browse, &QPushButton::clicked, this, [this] { this->press(BACKUP_BROWSE_FOLDER); });
  connect(clear, &QPushButton::clicked, this, [this] { this->press(BACKUP_CLEAR_FOLDER); });
  connect(ok, &QPushButton::clicked, this, [this] { this->press(BACKUP_OK); });
  connect(cancel, &QPushButton::clicked, this, [this] { this->press(BACKUP_CANCEL); });
  // idClicked comes only from the user's clicks, not from setChecked() above, so the initial state
  // has to be applied by hand.
  enable_folder_controls();
}

AutoBackupChoice AutoBackupDialog::choice() const {
  AutoBackupChoice c;
  // checkedId() is -1 when no radio is checked; max turns that into type 0.
  c.type = std::max(types_->checkedId(), 0);
  c.folder = to_big5(folder_->text());
  c.limit = limit_->text().toStdString();
  return c;
}

void AutoBackupDialog::press(int button) {
  // Any answer but 1 keeps the window open with its fields as typed, so the user can correct them.
  if (press_(choice(), button) == 1) {
    if (button == BACKUP_CANCEL) reject();
    else accept();
  }
}

void AutoBackupDialog::enable_folder_controls() {
  // Only types 2 and 3 use the named folder; -1, 0 and 1 grey these controls out.
  const bool on = types_->checkedId() >= 2;
  for (QWidget* w : folder_controls_) w->setEnabled(on);
}

int run_autobackup_dialog(const AutoBackupChoice& initial,
                          const std::function<int(const AutoBackupChoice&, int button)>& press) {
  AutoBackupDialog dialog(initial, press, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

void install_autobackup_dialog() { autobackup_window = run_autobackup_dialog; }
