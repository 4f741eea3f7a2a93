/*
 * Runs the dialog that edits one of three two-column word lists, picked by mode. The list keeps
 * its cells as bytes in its own code page, and the grid model encodes typed text the same way
 * before it is compared, searched or stored. The handlers that add, delete or search clear the
 * filter, change the list, refresh the grid and then set selection and count, in that order,
 * because grid positions depend on the filter. Added and deleted rows reach the disk only through
 * btnCloseClick, which also rebuilds the indexes; closing the dialog otherwise drops them.
 */
#include "convert/src/fix_form.h"

#include "convert/src/converter.h"
#include "convert/src/data_files.h"
#include "convert/src/fix_grid_model.h"
#include "convert/src/my_combo_box.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/profile.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tranzel {

namespace {

// What differs between the three lists. The code page decides which characters a row can hold; the
// titles are encoded into it as well.
struct ModeTexts {
  const char* file;
  platform::Codepage codepage;
  const char* caption;
  const char* heading;
  const char* font;  // a face with the region's character forms
  const char* title1;
  const char* title2;
};

const ModeTexts& texts_of(FixFormMode mode) {
  static const ModeTexts texts[] = {
      {"b5fix.dat", platform::Codepage::Big5, "詞彙修正 - 簡體 > 繁體", "繁體字修正列表", "AR PL UMing TW",
       "搜尋", "替換成"},
      {"GBfix.dat", platform::Codepage::Gbk, "詞彙修正 - 繁體 > 簡體", "簡體字修正列表", "AR PL SungtiL GB",
       "搜寻", "替换成"},
      {"STfix.dat", platform::Codepage::Big5, "兩岸常用語修正", "兩岸常用語修正列表", "AR PL UMing TW",
       "大陸用語", "台灣用語"},
  };
  // The mode's number is the index, so the table must keep the order of the FixFormMode values,
  // and a new mode needs its own entry here.
  return texts[static_cast<int>(mode)];
}

// The combo box's pictures: a two-column grid with the searched columns
// filled.
QPixmap column_picture(bool first, bool second) {
  QPixmap p(25, 19);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setPen(Qt::darkGray);
  const QRect cells[] = {QRect(2, 3, 10, 13), QRect(13, 3, 10, 13)};
  const bool filled[] = {first, second};
  for (int k = 0; k < 2; ++k) {
    g.fillRect(cells[k], filled[k] ? QColor(Qt::darkBlue) : QColor(Qt::white));
    g.drawRect(cells[k]);
  }
  return p;
}

QPushButton* button(const char* text, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  // Qt makes buttons in a dialog auto-default, so Enter would press whichever has the focus. With
  // that off, Enter goes to the one button set as default, the search button.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// One set of hooks for the whole process. A message hook replaces the message boxes, and a shown
// hook gets the form once it is up, after which the form is closed.
FixFormHooks& fix_form_hooks() {
  static FixFormHooks hooks;
  return hooks;
}

TFormB5fix::TFormB5fix(FixFormMode mode, QWidget* owner) : QDialog(owner), mode_(mode) {
  const ModeTexts& t = texts_of(mode);
  Label5 = new QLabel(this);
  QPalette navy = Label5->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  Label5->setPalette(navy);
  cb_STfix = new QCheckBox(QString::fromUtf8("連結到繁簡轉換"), this);
  Label1 = new QLabel(QString::fromUtf8("找尋："), this);
  edtSearch = new QLineEdit(this);
  Label2 = new QLabel(QString::fromUtf8("在"), this);
  ComboBox1 = new TMyComboBox(this);
  btnSearch = button("開始找尋", this);
  btnSearch->setDefault(true);
  Label3 = new QLabel(QString::fromUtf8("在這裡輸入新詞彙：(轉換前／轉換後）"), this);
  edtGB = new QLineEdit(this);
  edtB5 = new QLineEdit(this);
  btnIns = button("新增到修正列表", this);
  btnShowAll = button("全部顯示", this);
  btnDel = button("刪除", this);
  btnClose = button("確定", this);
  SortGrid1 = new QTableView(this);
  Label4 = new QLabel(this);

  // Must exist before FormCreate runs, which encodes the column titles through it.
  grid_ = new FixGridModel(list_, t.codepage, this);
  SortGrid1->setModel(grid_);
  SortGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  SortGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells cannot be edited in place: rows change only through the add and delete buttons, which
  // keep changed_ and the count in step.
  SortGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SortGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  QFont regional = SortGrid1->font();
  regional.setFamilies({QString::fromUtf8(t.font)});
  for (QWidget* w : {static_cast<QWidget*>(SortGrid1), static_cast<QWidget*>(edtGB),
                     static_cast<QWidget*>(edtB5), static_cast<QWidget*>(edtSearch)})
    w->setFont(regional);

  auto* search_row = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(edtSearch),
                     static_cast<QWidget*>(Label2), static_cast<QWidget*>(ComboBox1),
                     static_cast<QWidget*>(btnSearch)})
    search_row->addWidget(w);
  auto* new_row = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(edtGB), static_cast<QWidget*>(edtB5), static_cast<QWidget*>(btnIns)})
    new_row->addWidget(w);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Label4, 1);
  for (QPushButton* b : {btnShowAll, btnDel, btnClose}) buttons->addWidget(b);
  auto* top = new QHBoxLayout;
  top->addWidget(Label5, 1);
  top->addWidget(cb_STfix);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(search_row);
  layout->addWidget(Label3);
  layout->addLayout(new_row);
  layout->addWidget(SortGrid1, 1);
  layout->addLayout(buttons);
  resize(622, 435);

  connect(btnSearch, &QPushButton::clicked, this, &TFormB5fix::btnSearchClick);
  connect(btnIns, &QPushButton::clicked, this, &TFormB5fix::btnInsClick);
  connect(btnShowAll, &QPushButton::clicked, this, &TFormB5fix::BtnShowAllClick);
  connect(btnDel, &QPushButton::clicked, this, &TFormB5fix::btnDelClick);
  connect(btnClose, &QPushButton::clicked, this, &TFormB5fix::btnCloseClick);
  // The clicked signal comes from the user alone; toggled would also fire on the setChecked in
  // FormCreate and write the setting back on opening.
  connect(cb_STfix, &QCheckBox::clicked, this, &TFormB5fix::cb_STfixClick);
  SortGrid1->installEventFilter(this);
  // The viewport is watched as well because it changes width by itself when the vertical scroll
  // bar comes or goes.
  SortGrid1->viewport()->installEventFilter(this);
  FormCreate();
}

// Loads the setting and the list into the finished widgets. It ends with changed_ false, so a
// dialog opened and confirmed without an edit writes nothing.
void TFormB5fix::FormCreate() {
  ImageList1 = {column_picture(true, false), column_picture(false, true), column_picture(true, true)};
  ComboBox1->setImageList(ImageList1);
  // The order matters: the current index goes straight to list_.filter as the column choice, 0 for
  // the first, 1 for the second, 2 for both.
  for (const char* item : {"第一行|0", "第二行|1", "全部|2"}) ComboBox1->addItemText(QString::fromUtf8(item));
  ComboBox1->setCurrentIndex(0);

  const ModeTexts& t = texts_of(mode_);
  cb_STfix->setVisible(mode_ == FixFormMode::STfix);
  // The default passed is 1, so the box starts ticked when the ini file has no such value.
  if (mode_ == FixFormMode::STfix)
    cb_STfix->setChecked(platform::get_profile_int("Data", "EnableSTfix", 1, kIniFile) != 0);
  setWindowTitle(QString::fromUtf8(t.caption));
  Label5->setText(QString::fromUtf8(t.heading));
  // A list that cannot be read leaves the grid as designed: one empty row.
  std::string bytes;
  const std::filesystem::path path = find_data(t.file);
  list_.reset();
  if (!path.empty() && platform::read_whole_file(path, bytes)) list_.load(bytes);
  // Both slots must exist before they are indexed, whatever the load left in titles. The mode's
  // own titles then replace the list's.
  list_.titles.resize(2);
  grid_->encode(QString::fromUtf8(t.title1), list_.titles[0]);
  grid_->encode(QString::fromUtf8(t.title2), list_.titles[1]);
  refresh_grid();

  changed_ = false;
  size_columns();
  select_row(0);
  update_count();
}

// The two columns share the width the rows are shown in (the grid less its
// row numbers, frame and vertical scroll bar), whenever that gets its size
// (shown, then on every resize): wider, they would always need a horizontal
// scroll bar that covers part of a row.
void TFormB5fix::size_columns() {
  const int shown = std::max(0, SortGrid1->viewport()->width());
  SortGrid1->setColumnWidth(0, shown / 2);
  // The second column takes the remainder, so an odd width loses no pixel: 601 becomes 300 and
  // 301.
  SortGrid1->setColumnWidth(1, shown - shown / 2);
}

// Only watches: the event is passed on to the base class, so the grid still handles its own
// resize.
bool TFormB5fix::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == SortGrid1 || watched == SortGrid1->viewport()) && event->type() == QEvent::Resize)
    size_columns();
  return QDialog::eventFilter(watched, event);
}

void TFormB5fix::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  size_columns();
  // Centring and the shown hook belong to the first showing only; a later one keeps the place the
  // user gave the window.
  if (shown_once_) return;
  shown_once_ = true;
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  // The zero timer defers the hook until control is back in the event loop, when the dialog is
  // really up. A hook may close the form itself, hence the visibility test before reject.
  if (fix_form_hooks().shown)
    QTimer::singleShot(0, this, [this] {
      fix_form_hooks().shown(*this);
      if (isVisible()) reject();
    });
}

// QDialog's accept and reject both end here, so the filter is cleared however the dialog is
// closed.
void TFormB5fix::done(int result) {
  FormClose();
  QDialog::done(result);
}

// The filter only ever narrows the view: the list keeps every row and is
// saved whole, so turning it off here leaves nothing to lose.
void TFormB5fix::FormClose() {
  list_.clear_filter();
  refresh_grid();
}

// With a hook set no box opens, so nothing waits for a user. Otherwise the call blocks until the
// box is dismissed.
void TFormB5fix::message(MessageKind kind, const QString& text) {
  if (fix_form_hooks().message) {
    fix_form_hooks().message(kind, text);
    return;
  }
  const QString title = windowTitle();
  switch (kind) {
    case MessageKind::Error: QMessageBox::critical(this, title, text, QMessageBox::Ok); break;
    case MessageKind::Warning: QMessageBox::warning(this, title, text, QMessageBox::Ok); break;
    case MessageKind::Information: QMessageBox::information(this, title, text, QMessageBox::Ok); break;
  }
}

// Counts the rows shown, so after a search it is the number of hits and not the size of the list.
void TFormB5fix::update_count() {
  Label4->setText(QString::fromUtf8("總共: ") + QString::fromStdString(group_thousands(list_.shown_count())) +
                  QString::fromUtf8(" 組修正詞"));
}

void TFormB5fix::refresh_grid() {
  if (grid_) grid_->refresh();
}

// Turns the grid position into an index in the whole list, which stays valid once the filter is
// cleared. If the filter shows list rows 4 and 9, selecting the second gives 9. A grid row past
// the shown ones, such as the empty row of an empty list, gives nothing.
std::optional<std::size_t> TFormB5fix::selected_row() const {
  const QModelIndexList rows = SortGrid1->selectionModel()->selectedRows();
  if (rows.isEmpty() || rows.front().row() >= static_cast<int>(list_.shown_count())) return std::nullopt;
  return list_.shown_row(static_cast<std::size_t>(rows.front().row()));
}

// Takes an index in the whole list, the reverse of selected_row, and does nothing when the filter
// hides that row.
void TFormB5fix::select_row(std::size_t row) {
  const std::optional<std::size_t> at = list_.shown_position(row);
  if (!at) return;
  SortGrid1->selectRow(static_cast<int>(*at));
  SortGrid1->scrollTo(grid_->index(static_cast<int>(*at), 0));
}

void TFormB5fix::btnInsClick() {
  // Only the search word is required; an empty replacement is not refused here.
  if (edtGB->text().isEmpty()) {
    message(MessageKind::Error, "Edit box cannot be empty!");
    edtGB->setFocus();
    return;
  }
  std::string source, target;
  // Both texts are encoded before anything changes, so a refused row leaves the list and the
  // current filter as they were.
  if (!grid_->encode(edtGB->text(), source) || !grid_->encode(edtB5->text(), target)) {
    message(MessageKind::Error, QString::fromUtf8("The new row has characters that ") +
                                    QString::fromUtf8(texts_of(mode_).file) + " cannot hold!");
    return;
  }
  // The filter has to go before the duplicate check, or select_row could not show a match that it
  // hides.
  list_.clear_filter();
  refresh_grid();
  if (const std::optional<std::size_t> found = list_.find_source(source)) {
    // Rows are numbered from 1 for the user: index 4 is reported as row 5.
    message(MessageKind::Error, "Duplicate record is found on row !" + QString::number(*found + 1));
    select_row(*found);
    update_count();
    return;
  }
  // The new row goes to the front, which is why row 0 is selected next.
  list_.insert_front(std::move(source), std::move(target));
  refresh_grid();
  select_row(0);
  changed_ = true;
  update_count();
}

void TFormB5fix::btnSearchClick() {
  // Each search starts from the whole list and does not narrow the hits of the one before.
  list_.clear_filter();
  const QString text = edtSearch->text();
  if (text.isEmpty()) {
    refresh_grid();
    message(MessageKind::Information, "Search string not found!");
    update_count();
    return;
  }
  std::string needle;
  // Text the list's code page cannot hold occurs in none of its cells.
  const bool found = grid_->encode(text, needle) && list_.filter(needle, ComboBox1->currentIndex()) > 0;
  refresh_grid();
  // shown_row turns the first hit's grid position into a list index, which is what select_row
  // expects.
  if (found)
    select_row(list_.shown_row(0));
  else
    message(MessageKind::Information, QString::fromUtf8("找不到 \"") + text + "\"");
  update_count();
}

void TFormB5fix::BtnShowAllClick() {
  list_.clear_filter();
  refresh_grid();
  update_count();
}

// Deletes the row that is selected (not merely the first row with the same
// source: a list may hold a source twice).
void TFormB5fix::btnDelClick() {
  // Must be read before the filter is cleared, since clearing it moves the rows to other grid
  // positions.
  const std::optional<std::size_t> row = selected_row();
  list_.clear_filter();
  refresh_grid();
  // The last remaining row cannot be deleted, and the user is told so even when no row is
  // selected.
  if (list_.size() <= 1) {
    message(MessageKind::Information, QString::fromUtf8("列表最少要有一筆紀錄."));
    return;
  }
  if (!row) return;
  list_.remove(*row);
  refresh_grid();
  // The selection moves to the row above: deleting index 5 selects 4, and deleting index 0 selects
  // the new first row.
  select_row(list_.size() < 2 || *row == 0 ? 0 : *row - 1);
  update_count();
  changed_ = true;
}

void TFormB5fix::cb_STfixClick() {
  // Written at once, so leaving the dialog without the OK button does not undo it. Setting
  // changed_ makes that button rebuild the indexes even if no row was touched.
  platform::write_profile_int("Data", "EnableSTfix", cb_STfix->isChecked() ? 1 : 0, kIniFile);
  changed_ = true;
}

void TFormB5fix::btnCloseClick() {
  if (changed_) {
    const char* file = texts_of(mode_).file;
    std::string error;
    // Another dialog (in this program or another) may have saved the list
    // since this one read it: its rows stay, and only this dialog's
    // additions and deletions are made again on top of the list as it is
    // now, read and written under the lock of every such update. A list
    // not yet in the settings folder is the shipped one, as it was read.
    const std::filesystem::path target = platform::writable_data_file(file);
    const bool saved = platform::update_file_atomically(target, [&](std::string& bytes) {
      std::error_code ec;
      if (!std::filesystem::exists(target, ec)) {
        const std::filesystem::path shipped = find_data(file);
        bytes.clear();
        // A failed read may leave part of the file in bytes; it is emptied so that the edits are
        // not merged into a fragment.
        if (!shipped.empty() && !platform::read_whole_file(shipped, bytes)) bytes.clear();
      }
      // Merges this dialog's additions and deletions into the bytes just read; returning true lets
      // the update go ahead.
      bytes = list_.save_over(bytes);
      return true;
    }, &error);
    if (!saved) {
      // The dialog stays open with the user's rows.
      message(MessageKind::Error, QString::fromUtf8("Cannot save ") + file + ": " + QString::fromStdString(error));
      return;
    }
    // The b5fix list rebuilds the Big5 index, the GBfix list the GB one, and the STfix list passes
    // both tests and rebuilds both. This comes after the save, so a failed save leaves the indexes
    // alone.
    if (mode_ != FixFormMode::GBfix) BuildB5FixIndex(true);
    if (mode_ != FixFormMode::B5fix) BuildGBFixIndex(true);
    changed_ = false;
  }
  accept();
}

}  // namespace tranzel
