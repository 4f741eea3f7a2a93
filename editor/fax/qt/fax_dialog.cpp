/*
 * Shows the fax settings in a modeless Qt window and passes its buttons to the fax engine. The
 * shared fax_settings is the one store: show_settings copies it into the widgets and read_settings
 * copies the widgets back, before each engine button and whenever the window hides. Cancel and Esc
 * keep the window object for the next use, while closing it destroys it and resets the settings.
 * Once install_fax_dialog has set the hook, [faxdialog] reaches show_fax_dialog, which creates the
 * window when there is none.
 */
#include "editor/fax/qt/fax_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/fax/fax_commands.h"
#include "editor/print/frame_catalog.h"
#include "editor/command/builtin_calls.h"
#include "editor/print/font_list.h"
#include "common/qt/big5_text.h"
#include "common/qt/dialog_keys.h"

namespace {

// Turns null by itself when the window is deleted on closing, which is how show_fax_dialog knows
// that it must build a new one.
QPointer<FaxDialog> the_dialog;

// The installed faces, Chinese ones first, after the default "細明體".
QStringList font_names() {
  // The order matters, because the chosen position is kept as font_index and saved. The default
  // face is at 0; if it is installed as well it appears twice, and a search by name finds the
  // first.
  QStringList chinese, others;
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::writingSystems(family).contains(QFontDatabase::TraditionalChinese)) chinese << family;
    else others << family;
  }
  return QStringList{QString::fromUtf8("細明體")} + chinese + others;
}

}  // namespace

// Builds the widgets and their connections once. The frame list stays empty here, as show_settings
// fills it each time.
FaxDialog::FaxDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("QX_FAX_DIALOG");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("Tarvex傳真系統"));
  setAttribute(Qt::WA_DeleteOnClose);
  // Closing the window destroys the dialog: the next one starts from the
  // defaults. "取消" and Esc only hide it (reject).
  connect(this, &QObject::destroyed, [] { fax_settings = default_fax_settings(); });
  const auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
  const auto edit = [this](int id) { return named(new QLineEdit(this), id); };
  const auto check = [this](const char* text, int id) { return named(new QCheckBox(QString::fromUtf8(text), this), id); };
  // No button is the dialog's default: Enter in a field presses nothing
  // (never "清單檔", whose file would replace the number typed), and on a
  // button it presses that button.
  const auto button = [this](const char* text, int id) {
    auto* b = named(new QPushButton(QString::fromUtf8(text), this), id);
    b->setAutoDefault(false);
    return b;
  };

  number_ = edit(1146);
  number_->setMaxLength(259);
  // Two groups are needed because all five radio buttons have the same parent: without them,
  // choosing an orientation would clear the range.
  range_ = new QButtonGroup(this);
  orientation_ = new QButtonGroup(this);
  const struct {
    QButtonGroup* group;
    const char* text;
    // id is the control number used in the object name; value is the button's id within its group,
    // the number checkedId returns. The range values are those of FaxRange, and orientation 1
    // means landscape.
    int id, value;
  } radios[] = {{range_, "全部", 1172, FAX_ALL}, {range_, "頁數", 1173, FAX_PAGES}, {range_, "標示區", 1176, FAX_MARK},
                {orientation_, "直式", 1177, 0}, {orientation_, "橫式", 1178, 1}};
  auto* range_row = new QHBoxLayout;
  auto* orientation_row = new QHBoxLayout;
  for (const auto& r : radios) {
    auto* radio = named(new QRadioButton(QString::fromUtf8(r.text), this), r.id);
    r.group->addButton(radio, r.value);
    (r.group == range_ ? range_row : orientation_row)->addWidget(radio);
  }
  from_ = edit(1174);
  to_ = edit(1175);
  range_row->addWidget(from_);
  range_row->addWidget(to_);
  top_ = edit(1179);
  bottom_ = edit(1181);
  left_ = edit(1180);
  right_ = edit(1182);
  resolution_ = named(new QComboBox(this), 1191);
  // Added in table order, since the list position is stored as the resolution and indexes
  // fax_resolution_numbers.
  for (const char* name : fax_resolution_names) resolution_->addItem(QString::fromUtf8(name));
  pre_code_ = edit(1192);
  frame_ = named(new QComboBox(this), 1193);
  font_ = named(new QComboBox(this), 1194);
  font_->addItems(font_names());
  to_on_ = check("ＴＯ", 1221);
  to_text_ = edit(1222);
  from_on_ = check("抬頭", 1211);
  from_text_ = edit(1218);
  fax_on_ = check("傳真", 1217);
  fax_text_ = edit(1212);
  tel_on_ = check("電話", 1214);
  tel_text_ = edit(1215);
  date_ = check("日期", 1213);
  time_ = check("時間", 1216);
  file_ = check("檔名", 1219);
  page_ = check("頁碼", 1220);

  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(label("傳真號碼："), row, 0);
  grid->addWidget(number_, row, 1);
  auto* list_file = button("清單檔", 1204);
  grid->addWidget(list_file, row++, 2);
  grid->addLayout(range_row, row++, 0, 1, 3);
  grid->addLayout(orientation_row, row++, 0, 1, 3);
  grid->addWidget(label("邊界(公分)"), row, 0);
  auto* margins = new QHBoxLayout;
  for (QLineEdit* m : {top_, bottom_, left_, right_}) margins->addWidget(m);
  grid->addLayout(margins, row++, 1, 1, 2);
  auto* resolution_help = button("？", 1205);
  grid->addWidget(label("解析度"), row, 0);
  grid->addWidget(resolution_, row, 1);
  grid->addWidget(resolution_help, row++, 2);
  auto* code_help = button("？", 1206);
  grid->addWidget(label("前置碼"), row, 0);
  grid->addWidget(pre_code_, row, 1);
  grid->addWidget(code_help, row++, 2);
  grid->addWidget(label("頁框"), row, 0);
  grid->addWidget(frame_, row++, 1);
  grid->addWidget(label("預設字體"), row, 0);
  grid->addWidget(font_, row++, 1);
  // Ties each check box to its text field: ticking enables the field and moves the focus into it.
  // This also happens when show_settings ticks a box that was clear.
  for (auto [on, text] : {std::pair{fax_on_, fax_text_}, {to_on_, to_text_}, {tel_on_, tel_text_}, {from_on_, from_text_}}) {
    grid->addWidget(on, row, 0);
    grid->addWidget(text, row++, 1);
    connect(on, &QCheckBox::toggled, this, [text = text](bool checked) {
      text->setEnabled(checked);
      if (checked) text->setFocus();
    });
  }
  auto* items = new QHBoxLayout;
  for (QCheckBox* c : {date_, time_, file_, page_}) items->addWidget(c);
  grid->addLayout(items, row++, 0, 1, 3);

  auto* send = button("傳真(&F)", FAX_SEND);
  auto* preview = button("預視(&W)", FAX_PREVIEW);
  auto* cancel = button("取消(&C)", 2);
  auto* fonts = button("字體對應(&M)", 1046);
  auto* edit_list = button("編輯清單檔", FAX_EDIT_LIST);
  view_log_ = button("瀏覽記錄檔", FAX_VIEW_LOG);
  delete_log_ = button("刪除記錄檔", FAX_DELETE_LOG);
  auto* save = button("儲存設定", FAX_SAVE_SETTINGS);
  auto* load = button("取用設定", FAX_LOAD_SETTINGS);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  auto* row1 = new QHBoxLayout;
  for (QPushButton* b : {send, preview, cancel, fonts}) row1->addWidget(b);
  auto* row2 = new QHBoxLayout;
  for (QPushButton* b : {edit_list, view_log_, delete_log_, save, load}) row2->addWidget(b);
  layout->addLayout(row1);
  layout->addLayout(row2);

  // One handler serves these buttons by reading the control number back from the object name, so
  // each name must stay numeric and match its FaxButton value.
  for (QPushButton* b : {send, preview, edit_list, view_log_, delete_log_, save, load})
    connect(b, &QPushButton::clicked, this, [this, id = b->objectName().toInt()] { press(id); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
  // Hiding stores the fields through hideEvent. The widgets keep their contents, so showing the
  // window again needs no refill.
  connect(fonts, &QPushButton::clicked, this, [this] {
    hide();
    call_builtin(cmd_fontdlg, "fontdlg");
    show();
  });
  connect(list_file, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getOpenFileName(
        this, QString::fromUtf8("開啟傳真清單檔"), ".",
        QString::fromUtf8("清單檔 (*.lst *.LST);;文字檔 (*.txt *.TXT);;全部檔案 (*)"));
    // A cancelled file choice returns an empty string and leaves the typed number alone.
    if (!chosen.isEmpty()) number_->setText(chosen);
  });
  connect(resolution_help, &QPushButton::clicked, this, [this] {
    QMessageBox::information(this, windowTitle(), QString::fromUtf8("這也是指DOS時代文件鍵入時所用印表機的解析度"));
  });
  connect(code_help, &QPushButton::clicked, this, [this] {
    QMessageBox::information(this, windowTitle(), QString::fromUtf8("這些控制碼會在傳真文件之前先送到印表機"));
  });
  // idClicked comes from user clicks only, not from setChecked, so show_settings has to call
  // enable_fields itself.
  connect(range_, &QButtonGroup::idClicked, this, [this](int) { enable_fields(); });
  // Comes last because it touches nearly every widget made above. It also makes sure that a later
  // read_settings finds real values and not blank widgets.
  show_settings();
}

// The page fields are usable only for the page range. The log buttons follow the file on disk at
// the moment of the call, so this must run again after anything that may create or delete the log.
void FaxDialog::enable_fields() {
  const bool pages = range_->checkedId() == FAX_PAGES;
  from_->setEnabled(pages);
  to_->setEnabled(pages);
  view_log_->setEnabled(fax_log_exists());
  delete_log_->setEnabled(fax_log_exists());
}

// The counterpart of read_settings: a field added to one must be added to the other, or the next
// hide would lose or overwrite its value.
void FaxDialog::show_settings() {
  const FaxSettings& s = fax_settings;
  number_->setText(from_big5(s.number));
  // button() returns null for a value without a radio button, and the earlier choice then stays.
  if (QAbstractButton* b = range_->button(s.range)) b->setChecked(true);
  if (QAbstractButton* b = orientation_->button(s.landscape ? 1 : 0)) b->setChecked(true);
  from_->setText(from_big5(s.from_page));
  to_->setText(from_big5(s.to_page));
  top_->setText(from_big5(s.top));
  bottom_->setText(from_big5(s.bottom));
  left_->setText(from_big5(s.left));
  right_->setText(from_big5(s.right));
  // An index of -1 leaves the list with nothing selected, and read_settings returns it as -1.
  resolution_->setCurrentIndex(s.resolution);
  pre_code_->setText(from_big5(s.pre_code));
  // Refilled on every call so that changes in the catalogue appear. A frame name no longer listed
  // gives -1 from findText, which max turns into 0, the entry for no frame.
  frame_->clear();
  frame_->addItem(QString::fromUtf8("無"));
  for (const FrameEntry& f : read_frame_catalog().frames) frame_->addItem(from_big5(f.name));
  frame_->setCurrentIndex(std::max(0, frame_->findText(from_big5(s.frame))));
  // A valid index wins over the name. Loading saved settings depends on this, as it sets the index
  // but leaves s.font alone; the name catches up at the next read_settings. With -1 or an index
  // past the list the name is searched, and an unknown name falls back to the first entry.
  if (s.font_index >= 0 && s.font_index < font_->count()) font_->setCurrentIndex(s.font_index);
  else font_->setCurrentIndex(std::max(0, font_->findText(from_big5(s.font))));
  const std::pair<QCheckBox*, bool> checks[] = {{to_on_, s.to_on}, {from_on_, s.from_on}, {fax_on_, s.fax_on},
                                                {tel_on_, s.tel_on}, {date_, s.date_on},   {time_, s.time_on},
                                                {file_, s.file_on},  {page_, s.page_on}};
  for (const auto& [box, on] : checks) box->setChecked(on);
  to_text_->setText(from_big5(s.to_text));
  from_text_->setText(from_big5(s.from_text));
  fax_text_->setText(from_big5(s.fax_text));
  tel_text_->setText(from_big5(s.tel_text));
  // Set directly as well, because toggled is not emitted for a box whose state did not change,
  // such as one that was clear from the start.
  for (auto [on, text] : {std::pair{fax_on_, fax_text_}, {to_on_, to_text_}, {tel_on_, tel_text_}, {from_on_, from_text_}})
    text->setEnabled(on->isChecked());
  enable_fields();
}

// Overwrites every field of fax_settings, so anything put there by other code must be shown with
// show_settings first or it is lost here.
void FaxDialog::read_settings() {
  FaxSettings& s = fax_settings;
  s.number = to_big5(number_->text());
  // checkedId is -1 when no button is chosen; max turns that into 0, which is FAX_ALL.
  s.range = std::max(0, range_->checkedId());
  s.landscape = orientation_->checkedId() == 1;
  s.from_page = to_big5(from_->text());
  s.to_page = to_big5(to_->text());
  s.top = to_big5(top_->text());
  s.bottom = to_big5(bottom_->text());
  s.left = to_big5(left_->text());
  s.right = to_big5(right_->text());
  s.resolution = resolution_->currentIndex();
  s.pre_code = to_big5(pre_code_->text());
  s.frame = to_big5(frame_->currentText());
  s.font = to_big5(font_->currentText());
  s.font_index = font_->currentIndex();
  s.to_on = to_on_->isChecked();
  s.from_on = from_on_->isChecked();
  s.fax_on = fax_on_->isChecked();
  s.tel_on = tel_on_->isChecked();
  s.date_on = date_->isChecked();
  s.time_on = time_->isChecked();
  s.file_on = file_->isChecked();
  s.page_on = page_->isChecked();
  s.to_text = to_big5(to_text_->text());
  s.from_text = to_big5(from_text_->text());
  s.fax_text = to_big5(fax_text_->text());
  s.tel_text = to_big5(tel_text_->text());
}

// The fields are read first so that the engine acts on what is on screen. Sending, previewing,
// editing the list and viewing the log leave the window hidden until the next [faxdialog]; the
// other buttons keep it open.
void FaxDialog::press(int id) {
  read_settings();
  if (id == FAX_SEND || id == FAX_PREVIEW || id == FAX_EDIT_LIST || id == FAX_VIEW_LOG) hide();
  fax_dialog_button(fax_settings, id);
  // Loaded values must reach the widgets at once, or the read_settings of the next button or hide
  // would replace them with the old texts. The other buttons only need the log buttons brought up
  // to date.
  if (id == FAX_LOAD_SETTINGS) show_settings();
  else enable_fields();
}

void FaxDialog::reject() { hide(); }

// Runs for closing too, but there the destroyed handler resets the settings afterwards, so what is
// read here does not survive.
void FaxDialog::hideEvent(QHideEvent* event) {
  // Hidden, the dialog still holds what was typed and chosen: the next
  // [faxdialog] shows it again from the settings.
  read_settings();
  QDialog::hideEvent(event);
}

// Swallows Enter, which QDialog would otherwise use to press a default button. Other keys must
// still go to QDialog, which turns Esc into reject.
void FaxDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

// Null before the first show and again after the window was closed.
FaxDialog* fax_dialog() { return the_dialog.data(); }

void show_fax_dialog() {
  if (!the_dialog) the_dialog = new FaxDialog(QApplication::activeWindow());
  // Refills from the settings before showing, since a command may have changed them while the
  // window was hidden. The focus is set last because ticking boxes during the refill can move it
  // to another field.
  the_dialog->show_settings();
  the_dialog->show();
  the_dialog->raise();
  // "1146" is the object name of the fax number field; its text is selected so that typing
  // replaces it.
  if (QWidget* number = the_dialog->findChild<QLineEdit*>("1146")) {
    number->setFocus();
    static_cast<QLineEdit*>(number)->selectAll();
  }
}

// Must run before [faxdialog] can open a window, as the engine calls the dialog only through this
// hook.
void install_fax_dialog() { fax_dialog_window = show_fax_dialog; }
