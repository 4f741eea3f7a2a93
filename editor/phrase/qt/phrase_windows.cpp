/*
 * Provides phrase input with three modal Qt boxes, reached through function pointers that
 * install_phrase_windows sets. A call through a pointer builds its dialog on the stack, runs it
 * and hands back plain values, so the callers see no Qt types. Phrase text is Big5 outside and
 * Unicode inside the widgets, and is converted on the way in and out. The key box leaves its
 * position in a variable shared by the file, and a choice list built later opens at the same spot.
 */
#include "editor/phrase/qt/phrase_windows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/qt/dialog_keys.h"
#include "editor/phrase/phrase_dialogs.h"
#include "platform/codec.h"

namespace {

QString from_big5(const std::string& big5) { return QString::fromStdString(platform::big5_to_utf8(big5)); }
std::string to_big5(const QString& text) { return platform::utf8_to_big5(text.toStdString()); }

// The key box's last place: the choice list opens there too.
QPoint last_place;
// False until a key box has been built; before that the choice list stays where Qt puts it.
bool have_place = false;

// Under the caret of the window that has the focus, inside the screen.
QPoint place_under_caret(QWidget* dialog) {
  // Must run before the dialog takes the focus, since the caret wanted is that of the widget the
  // user was typing in.
  QWidget* focus = QApplication::focusWidget();
  QPoint at(0, 0);
  if (focus) {
    const QRect caret = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The rectangle is in the widget's coordinates. With left 100, bottom 20 and height 16 the
    // dialog goes to (60, 38) of the widget, then to screen coordinates.
    at = focus->mapToGlobal(QPoint(caret.left() - 40, caret.bottom() + caret.height() + 2));
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->availableGeometry();
    // The max is outermost, so a dialog wider than the screen keeps its left edge in view; the
    // next line does the same for the top.
    at.setX(std::max(s.left(), std::min(at.x(), s.right() - dialog->width())));
    at.setY(std::max(s.top(), std::min(at.y(), s.bottom() - dialog->height())));
  }
  return at;
}

}  // namespace

PhraseKeyDialog::PhraseKeyDialog(const std::string& initial, bool end_on_blank, QWidget* parent) : QDialog(parent) {
  setObjectName("QX_PHRASE");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("片語"));
  auto* row = new QHBoxLayout(this);
  row->addWidget(new QLabel(QString::fromUtf8("片語："), this));
  edit_ = new QLineEdit(from_big5(initial), this);
  // One less than PHRASE_KEY_LIMIT, at which a key no longer matches.
  edit_->setMaxLength(29);
  row->addWidget(edit_);
  auto* setup = new QPushButton(QString::fromUtf8("設定"), this);
  // Otherwise Return in the edit box could press this button as the dialog's automatic default.
  setup->setAutoDefault(false);
  row->addWidget(setup);
  connect(setup, &QPushButton::clicked, this, [this] { finish(1, QString()); });
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    const QString text = edit_->text();
    finish(text.isEmpty() ? 1 : 0, text);
  });
  // textEdited fires for the user's changes and not for setText, and the text before the blank
  // becomes the key: "addr " gives "addr".
  if (end_on_blank)
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
      const qsizetype blank = text.indexOf(' ');
      if (blank >= 0) finish(0, text.left(blank));
    });
  // The size has to be settled first, because place_under_caret uses it to keep the dialog on the
  // screen.
  adjustSize();
  last_place = place_under_caret(this);
  have_place = true;
  move(last_place);
  edit_->setFocus();
}

// Stores the result before done() ends exec(). A key and a request for the settings both count as
// accepted, so callers must read result_code(). Escape does not come through here and leaves code_
// at -1.
void PhraseKeyDialog::finish(int code, const QString& text) {
  code_ = code;
  key_ = to_big5(text);
  done(code == -1 ? QDialog::Rejected : QDialog::Accepted);
}

PhraseSelectDialog::PhraseSelectDialog(const std::vector<std::string>& items, QWidget* parent) : QDialog(parent) {
  setObjectName("QX_PHRASE_SELECT");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("選擇片語"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 6, 10, 10);
  list_ = new QListWidget(this);
  // 36 rows are as many as there are choice keys: 1 to 9, 0, then A to Z.
  for (std::size_t i = 0; i < items.size() && i < 36; ++i)
    list_->addItem(from_big5(phrase_choice_label(static_cast<int>(i)) + items[i]));
  list_->setCurrentRow(0);
  // The filter sees the keys before the list does, which would otherwise use letters and digits
  // for its own search.
  list_->installEventFilter(this);
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { choose(list_->currentRow()); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { choose(list_->currentRow()); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Room for 1 to 20 rows; longer lists scroll. Three rows of height 17 give (17 + 1) * 3 + 2 =
  // 56.
  const int rows = std::min<int>(list_->count(), 20);
  list_->setMinimumHeight((list_->sizeHintForRow(0) + 1) * std::max(rows, 1) + 2);
  list_->setMinimumWidth(list_->sizeHintForColumn(0) + 20);
  adjustSize();
  if (have_place) move(last_place);
}

// A row outside the list, such as -1 for no selection, is ignored and the dialog stays open.
// Cancelling leaves chosen_ at -1.
void PhraseSelectDialog::choose(int row) {
  if (row < 0 || row >= list_->count()) return;
  chosen_ = row;
  accept();
}

bool PhraseSelectDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text().toUpper();
    if (key->key() == Qt::Key_Space) {
      choose(list_->currentRow());
      return true;
    }
    // The key's text is in upper case by now, so b and B both give row 11. A key past the end of
    // the list falls through to the list's own handling.
    if (text.size() == 1) {
      const QChar c = text[0];
      int row = -1;
      if (c >= '1' && c <= '9') row = c.unicode() - '1';
      else if (c == '0') row = 9;
      else if (c >= 'A' && c <= 'Z') row = 10 + c.unicode() - 'A';
      if (row >= 0 && row < list_->count()) {
        choose(row);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

PhraseSetupDialog::PhraseSetupDialog(const PhraseSettings& s, QWidget* parent) : QDialog(parent) {
  setObjectName("QX_PHRASE_SETUP");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("片語設定"));
  auto* layout = new QVBoxLayout(this);
  // Despite its name, first_id is one below the first button's id, because the settings count from
  // 1: num 3 checks 1146 + 3 = 1149. A value without a button leaves the group unchecked.
  const auto group = [&](const char* title, const std::vector<std::pair<int, const char*>>& choices, int checked,
                         int first_id) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    auto* inner = new QHBoxLayout(box);
    auto* buttons = new QButtonGroup(this);
    for (const auto& [id, label] : choices) {
      auto* b = new QRadioButton(QString::fromUtf8(label), box);
      buttons->addButton(b, id);
      inner->addWidget(b);
    }
    if (QAbstractButton* b = buttons->button(first_id + checked)) b->setChecked(true);
    layout->addWidget(box);
    return buttons;
  };
  num_ = group("數字", {{1147, "十二(&1)"}, {1148, "一二(&2)"}, {1149, "壹拾貳元整(&3)"}, {1150, "不轉換(&4)"}}, s.num,
               1146);
  date_ = group("日期", {{1154, "1999年04月01日(&5)"}, {1155, "１９９９年０４月０１日(&6)"}, {1156, "一九九九年四月一日(&7)"}},
                s.date, 1153);
  time_ = group("時間", {{1157, "12點30分45秒(&8)"}, {1158, "１２點３０分４５秒(&9)"}, {1159, "十二點三十分四十五秒(&0)"}},
                s.time, 1156);
  match_case_ = new QCheckBox(QString::fromUtf8("分辨大小寫(&A)"), this);
  end_on_blank_ = new QCheckBox(QString::fromUtf8("以空白結束(&B)"), this);
  multi_ = new QCheckBox(QString::fromUtf8("連續輸入(&C)"), this);
  match_case_->setChecked(s.match_case);
  end_on_blank_->setChecked(s.end_on_blank);
  multi_->setChecked(s.multi);
  for (QCheckBox* c : {match_case_, end_on_blank_, multi_}) layout->addWidget(c);
  auto* buttons = new QHBoxLayout();
  const auto button = [&](const char* label, int code) {
    auto* b = new QPushButton(QString::fromUtf8(label), this);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, code] {
      // Set before the dialog closes, so that result_code() can tell OK, edit and import apart,
      // which are all accepted.
      code_ = code;
      if (code == -1) reject();
      else accept();
    });
    return b;
  };
  button("確定", 1)->setDefault(true);
  button("取消", -1);
  button("編輯(&E)", 3);
  button("由倚天片語檔轉入(&D)", 4);
  layout->addLayout(buttons);
}

// Undoes the offsets given to group() in the constructor; the two sets of numbers must change
// together.
PhraseSettings PhraseSetupDialog::settings() const {
  PhraseSettings s;
  s.num = num_->checkedId() - 1146;
  s.date = date_->checkedId() - 1153;
  s.time = time_->checkedId() - 1156;
  s.match_case = match_case_->isChecked();
  s.end_on_blank = end_on_blank_->isChecked();
  s.multi = multi_->isChecked();
  return s;
}

namespace {

// The place passed in is not used; the dialog finds the caret itself. After a cancel the key comes
// back empty.
int run_key_box(const PhraseBoxPlace&, const std::string& initial, bool end_on_blank, std::string& key) {
  PhraseKeyDialog dialog(initial, end_on_blank, QApplication::activeWindow());
  dialog.exec();
  key = dialog.key();
  return dialog.result_code();
}

int run_choice_list(const std::vector<std::string>& items) {
  PhraseSelectDialog dialog(items, QApplication::activeWindow());
  dialog.exec();
  return dialog.chosen();
}

int run_setup_box(PhraseSettings& settings) {
  PhraseSetupDialog dialog(settings, QApplication::activeWindow());
  dialog.exec();
  // Only OK takes over the controls. With edit or import, changes made in the box are dropped.
  if (dialog.result_code() == 1) settings = dialog.settings();
  return dialog.result_code();
}

}  // namespace

void install_phrase_windows() {
  phrase_key_box = run_key_box;
  phrase_choice_list = run_choice_list;
  phrase_setup_box = run_setup_box;
}
