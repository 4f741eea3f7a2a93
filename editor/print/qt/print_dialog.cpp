/*
 * Shows the engine's shared print_dialog state as a window and carries the user's input back into
 * it. The constructor and refresh copy state into the widgets; store copies the printer, copies,
 * pages and range back before printing, setup or cancelling. The chosen files and the settings
 * list skip store: browse and the setting buttons change them at once and then refill their boxes.
 * One dialog object serves repeated print commands, so a value must be in print_dialog, or still
 * in a widget, to last from one showing to the next.
 */
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "common/qt/dialog_keys.h"
#include "editor/document/document_ring.h"
#include "editor/print/font_list.h"
#include "editor/print/print_handoff.h"
#include "editor/print/print_settings.h"
#include "editor/print/qt/print_dialogs.h"
#include "editor/print/qt/qt_text.h"
#include "editor/xml/big5_text.h"
#include "platform/paths.h"

namespace {

// The id becomes the object name. With auto-default off, Qt does not pick this button for an Enter
// pressed in some other field.
QPushButton* button(const char* text, int id) {
  auto* b = new QPushButton(QString::fromUtf8(text));
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  return b;
}

// An id of 0 leaves the label without an object name.
QLabel* label(const char* text, int id = 0) {
  auto* l = new QLabel(QString::fromUtf8(text));
  if (id) l->setObjectName(QString::number(id));
  return l;
}

}  // namespace

PrintDialog::PrintDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("QX_PRINT_DIALOG");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("列印"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  printers_ = new QComboBox;
  printers_->setObjectName("1104");
  grid->addWidget(label("印表機"), 0, 0);
  grid->addWidget(printers_, 0, 1, 1, 2);
  files_ = typed_combo_box();
  files_->setObjectName("1243");
  grid->addWidget(label("檔案"), 1, 0);
  grid->addWidget(files_, 1, 1);
  QPushButton* browse_button = button("瀏覽", 1241);
  grid->addWidget(browse_button, 1, 2);
  copies_ = new QLineEdit;
  copies_->setObjectName("1047");
  copies_->setMaxLength(9);
  grid->addWidget(label("份數"), 2, 0);
  grid->addWidget(copies_, 2, 1);
  layout->addLayout(grid);

  auto* range = new QGroupBox(QString::fromUtf8("範圍"));
  auto* range_row = new QHBoxLayout(range);
  const char* names[3] = {"全部", "頁數", "標示區"};
  const int ids[3] = {1038, 1039, 1043};
  // The index i is the range code that range_chosen and store use: 0 all, 1 pages, 2 marked text.
  // clicked comes from a click and not from setChecked, so range_chosen can set the buttons
  // without being called again.
  for (int i = 0; i < 3; ++i) {
    range_[i] = new QRadioButton(QString::fromUtf8(names[i]));
    range_[i]->setObjectName(QString::number(ids[i]));
    connect(range_[i], &QRadioButton::clicked, this, [this, i] { range_chosen(i); });
  }
  from_ = new QLineEdit;
  from_->setObjectName("1040");
  from_->setMaxLength(9);
  to_ = new QLineEdit;
  to_->setObjectName("1042");
  to_->setMaxLength(9);
  range_row->addWidget(range_[0]);
  range_row->addWidget(range_[1]);
  range_row->addWidget(from_);
  range_row->addWidget(label("到", 1081));
  range_row->addWidget(to_);
  range_row->addWidget(label("頁", 1082));
  range_row->addWidget(range_[2]);
  layout->addWidget(range);

  auto* settings_row = new QHBoxLayout;
  settings_ = typed_combo_box();
  settings_->setObjectName("1084");
  settings_->lineEdit()->setMaxLength(23);
  QPushButton* add = button("新增", 1202);
  QPushButton* remove = button("刪除", 1203);
  QPushButton* rename = button("改名", 1204);
  settings_row->addWidget(settings_, 1);
  settings_row->addWidget(add);
  settings_row->addWidget(remove);
  settings_row->addWidget(rename);
  layout->addLayout(settings_row);

  auto* buttons = new QHBoxLayout;
  QPushButton* print = button("列印(&P)", 1045);
  preview_ = button("預視(&W)", 1044);
  QPushButton* setup = button("設定", 3);
  QPushButton* cancel = button("取消(&C)", 2);
  for (QPushButton* b : {print, preview_, setup, cancel}) buttons->addWidget(b);
  layout->addLayout(buttons);

  connect(browse_button, &QPushButton::clicked, this, &PrintDialog::browse);
  connect(add, &QPushButton::clicked, this, [this] { add_setting(false); });
  connect(rename, &QPushButton::clicked, this, [this] { add_setting(true); });
  connect(remove, &QPushButton::clicked, this, &PrintDialog::delete_setting);
  connect(print, &QPushButton::clicked, this, [this] { print_or_preview(true); });
  connect(preview_, &QPushButton::clicked, this, [this] { print_or_preview(false); });
  connect(setup, &QPushButton::clicked, this, &PrintDialog::open_setup);
  connect(cancel, &QPushButton::clicked, this, &PrintDialog::reject);
  // activated fires for a choice the user makes, not for the index changes in fill_settings, so
  // rebuilding the list does not choose a setting again. Choosing comes first, because
  // show_setting_printer then reads the printer from print_dialog.
  connect(settings_, qOverload<int>(&QComboBox::activated), this, [this](int) {
    choose_print_setting(combo_text(settings_));
    show_setting_printer();
    preview_->setFocus();
  });

  // The rows keep the order of print_dialog.printers, so a row number is also an index into it.
  // store, show_setting_printer and open_setup depend on this; sorting the box would select the
  // wrong printer.
  for (const std::string& p : print_dialog.printers) printers_->addItem(from_big5(p));
  show_setting_printer();
  fill_settings();
  fill_file_box();
  copies_->setText(from_big5(print_dialog.copies));
  from_->setText(from_big5(print_dialog.from_page));
  to_->setText(from_big5(print_dialog.to_page));
  range_[print_dialog.range == PrintDialogState::PAGES ? 1 : print_dialog.range == PrintDialogState::MARKED ? 2 : 0]
      ->setChecked(true);
  range_chosen(print_dialog.range == PrintDialogState::PAGES ? 1 : 0);
}

void PrintDialog::fill_settings() {
  settings_->clear();
  add_items(settings_, print_dialog.settings);
  // The current setting is matched without regard to case, and the position found is also its row,
  // since the box was just filled in the same order.
  const auto at = std::find_if(print_dialog.settings.begin(), print_dialog.settings.end(),
                               [](const std::string& s) { return platform::equals_ignore_case(s, print_setting); });
  if (at != print_dialog.settings.end()) settings_->setCurrentIndex(static_cast<int>(at - print_dialog.settings.begin()));
}

// The box shows one of three things: a note that the document being edited is meant when no file
// is chosen, the name itself for one file, or a count for more, so three files read "(一共3個檔案)".
void PrintDialog::fill_file_box() {
  files_->clear();
  const auto& files = print_dialog.files;
  if (files.empty()) {
    files_->setEditText(QString::fromUtf8("(目前編輯檔案)"));
    return;
  }
  add_items(files_, files);
  if (files.size() > 1) files_->setEditText(QString::fromUtf8("(一共%1個檔案)").arg(files.size()));
  else files_->setCurrentIndex(0);
}

void PrintDialog::show_setting_printer() {
  // A negative index means no printer is known for the setting, and the box keeps its selection.
  if (print_dialog.printer >= 0) printers_->setCurrentIndex(print_dialog.printer);
}

void PrintDialog::store() {
  // The index is -1 when the printer box has no selection, which show_setting_printer and
  // open_setup both allow for.
  print_dialog.printer = printers_->currentIndex();
  print_dialog.copies = to_big5(copies_->text());
  print_dialog.from_page = to_big5(from_->text());
  print_dialog.to_page = to_big5(to_->text());
  print_dialog.range = range_[1]->isChecked()   ? PrintDialogState::PAGES
                       : range_[2]->isChecked() ? PrintDialogState::MARKED
                                                : PrintDialogState::ALL;
}

void PrintDialog::range_chosen(int which) {
  for (int i = 0; i < 3; ++i)
    if (i != which) range_[i]->setChecked(false);
  range_[which]->setChecked(true);
  // The page fields take input only for the pages range. Their text stays when disabled, and store
  // still saves it.
  from_->setEnabled(which == 1);
  to_->setEnabled(which == 1);
}

void PrintDialog::browse() {
  QString folder;
  // With no document open the folder stays empty, and Qt starts in the working directory.
  if (current_document) folder = QString::fromStdString(platform::name_to_system(current_document->name));
  const QStringList chosen = QFileDialog::getOpenFileNames(this, QString::fromUtf8("選擇檔案"), folder,
                                                           QString::fromUtf8("全部檔案(*.*);;純文字檔(*.TXT)"));
  // Cancelling the picker gives an empty list, so the earlier choice is dropped and printing goes
  // back to the document being edited.
  print_dialog.files.clear();
  // Files beyond PRINT_FILE_LIMIT are skipped without a message. The limit counts in the picker's
  // order, before the sort below.
  for (const QString& f : chosen)
    if (static_cast<int>(print_dialog.files.size()) < PRINT_FILE_LIMIT)
      print_dialog.files.push_back(platform::name_from_system(f.toLocal8Bit().toStdString()));
  std::sort(print_dialog.files.begin(), print_dialog.files.end());
  fill_file_box();
}

// Adds a setting under the typed name or, with rename set, gives that name to an existing one.
// When the engine refuses, the list is not rebuilt, so the typed text stays, selected for
// correction.
void PrintDialog::add_setting(bool rename) {
  const std::string name = combo_text(settings_);
  if (!add_print_setting(name, rename)) {
    settings_->lineEdit()->selectAll();
    settings_->setFocus();
    return;
  }
  fill_settings();
}

void PrintDialog::delete_setting() {
  delete_print_setting();
  fill_settings();
  show_setting_printer();
}

void PrintDialog::print_or_preview(bool print) {
  // run_print_dialog gets only the print or preview flag, so the user's input must be in
  // print_dialog before the call.
  store();
  hide();
  run_print_dialog(print);
  // done does not pass through reject, so quit_after_print is not called from here.
  done(1);
}

void PrintDialog::reject() {
  // Hidden, the dialog keeps what the user typed (copies, pages, the
  // range and the printer) for the next print command.
  store();
  quit_after_print();
  QDialog::reject();
}

// Brings a reused dialog up to date. Copies, pages and range are left alone, as the widgets still
// hold them from the last showing.
void PrintDialog::refresh() {
  fill_settings();
  fill_file_box();
  show_setting_printer();
}

void PrintDialog::open_setup() {
  store();
  // Without a selection the index is -1 and the setup dialog gets an empty entry text instead of
  // reading outside the list.
  const int chosen = printers_->currentIndex();
  const std::string entry = chosen >= 0 ? print_dialog.printers[static_cast<std::size_t>(chosen)] : std::string();
  PrintSetupDialog setup(entry, this);
  setup.exec();
}

void install_print_dialogs() {
  // Made by the first print command, then only shown and hidden.
  show_print_dialog = [] {
    // The active window owns the dialog and deletes it when it is itself destroyed. QPointer then
    // turns null, and the next print command builds a new dialog instead of using a dead pointer.
    static QPointer<PrintDialog> dialog;
    if (!dialog) dialog = new PrintDialog(QApplication::activeWindow());
    else dialog->refresh();
    dialog->exec();
  };
  // This dialog is built anew for each call, so it starts from the stored font map and keeps
  // nothing after a cancel.
  font_map_dialog = [] {
    FontMapDialog dialog(QApplication::activeWindow());
    dialog.exec();
  };
}
