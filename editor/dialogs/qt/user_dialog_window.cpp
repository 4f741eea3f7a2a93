/*
 * Presents the dialog held in user_dialogs as a modal Qt window and passes what the user does back
 * to the dialog engine. Each control gets one widget, in the same order, so a control's index is
 * also its place in widgets_ and is what the engine functions receive. Clicks, keys, the time-out
 * and close requests go to the engine first and then to after_engine, which closes the window,
 * rebuilds it or refreshes the widgets. Typed text and new selections are reported without a
 * refresh. While syncing_ is set, the widgets are being changed from the engine's state, and the
 * reports this sets off are dropped.
 */
#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "common/qt/dialog_keys.h"
#include "editor/dialogs/qt/dialog_windows.h"
#include "editor/dialogs/user_dialogs.h"
#include "editor/links/save_quit.h"
#include "platform/codec.h"

namespace {

// Engine text is Big5 and Qt's is Unicode, so text crosses between them by way of UTF-8.
QString from_big5(std::string_view text) { return QString::fromStdString(platform::big5_to_utf8(text)); }
std::string to_big5(const QString& text) { return platform::utf8_to_big5(text.toStdString()); }

// The three text kinds are named by position (keyword@5,20), the others by id (keyword7). Names
// can repeat, so events are matched to controls by the dialog_control property instead.
QString widget_name(const DialogControl& c) {
  const char* keyword = dialog_control_kinds[c.kind].keyword;
  if (c.kind == DLG_LTEXT || c.kind == DLG_RTEXT || c.kind == DLG_CTEXT)
    return QStringLiteral("%1@%2,%3").arg(keyword).arg(c.x).arg(c.y);
  return QStringLiteral("%1%2").arg(keyword).arg(c.id);
}

// An empty face or a height of 0 keeps what the base font has; italic, underline and bold are
// overwritten either way.
QFont font_of(const DialogFont& f, const QFont& base) {
  QFont font = base;
  if (!f.face.empty()) font.setFamily(from_big5(f.face));
  if (f.height > 0) font.setPixelSize(f.height);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setBold(f.bold);
  // A width asked for becomes the stretch that gives that average width.
  if (f.width > 0) {
    // Measured only now because family, size and style all change the average. A width of 9 over
    // an average of 6 gives a stretch of 150 percent; 1 to 4000 is the range Qt takes.
    const int average = QFontMetrics(font).averageCharWidth();
    if (average > 0) font.setStretch(std::clamp(f.width * 100 / average, 1, 4000));
  }
  return font;
}

// Sets letter on every path: 0 unless the result is Letter. Alt is tested first, so Alt+Enter is
// System and not Enter.
DialogKey key_of(const QKeyEvent& e, char& letter) {
  letter = 0;
  if (e.modifiers() & Qt::AltModifier) return DialogKey::System;
  switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return DialogKey::Enter;
    case Qt::Key_Escape: return DialogKey::Escape;
    case Qt::Key_Tab: return (e.modifiers() & Qt::ShiftModifier) ? DialogKey::BackTab : DialogKey::Tab;
    case Qt::Key_Backtab: return DialogKey::BackTab;
    case Qt::Key_Left: return DialogKey::Left;
    case Qt::Key_Up: return DialogKey::Up;
    case Qt::Key_Right: return DialogKey::Right;
    case Qt::Key_Down: return DialogKey::Down;
    default: break;
  }
  if ((e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z) || (e.key() >= Qt::Key_0 && e.key() <= Qt::Key_9)) {
    // Qt's codes for A to Z and 0 to 9 equal their ASCII values, so the i key gives 'I' with or
    // without Shift.
    letter = static_cast<char>(e.key());
    return DialogKey::Letter;
  }
  return DialogKey::Other;
}

// Qt reports a modifier pressed alone as a key of its own. Callers skip it, or the Shift of a
// Shift+Tab would reach the engine as a key before the Tab does.
bool is_modifier(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr;
}

}  // namespace

UserDialogWindow::UserDialogWindow(QWidget* parent, QPoint caret) : QDialog(parent) {
  setObjectName("user_dialog");
  setWindowTitle(from_big5(user_dialogs.current ? user_dialogs.current->title : std::string()));
  setModal(true);
  const QFontMetrics m(font());
  // Dialog units: 4 across make one average character, 8 down make one line. With a base of 7, an
  // x of 10 lands at 10 * 7 / 4 = 17 pixels. Both bases must be set before build and place use
  // them.
  base_x_ = std::max(1, m.averageCharWidth());
  base_y_ = std::max(1, m.height());
  build();
  place(caret);
  focus_watch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focus_changed(now); });
  // The engine decides whether a time-out runs. The timer only reports its end, once, unless
  // after_engine stops it earlier.
  if (user_dialogs.timeout_running && user_dialogs.current) {
    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this] {
      user_dialog_timed_out();
      after_engine();
    });
    timeout_->start(user_dialogs.current->timeout_ms);
  }
}

UserDialogWindow::~UserDialogWindow() {
  // The controls go before the QObject does: no focus report may reach it.
  disconnect(focus_watch_);
}

QWidget* UserDialogWindow::control_widget(int i) const {
  return i >= 0 && i < static_cast<int>(widgets_.size()) ? widgets_[static_cast<std::size_t>(i)] : nullptr;
}

// Runs from the constructor and again when the engine's layout version moves on. It drops the old
// widgets, makes the new ones, fills them through show_state and only then lays them out.
void UserDialogWindow::build() {
  // The old controls go once the event that changed them is handled: one
  // of them may be the button whose click is running.
  for (QWidget* w : widgets_) {
    // Deletion waits for the event loop, so until then the old widget is hidden and loses its name
    // and index; index_of then gives -1 for it.
    w->hide();
    w->setObjectName(QString());
    w->setProperty("dialog_control", QVariant());
    w->removeEventFilter(this);
    // A combo box's line edit carries a filter and an index of its own, which have to go as well.
    for (QWidget* part : w->findChildren<QWidget*>()) {
      part->removeEventFilter(this);
      part->setProperty("dialog_control", QVariant());
    }
    // The handlers captured the old index; a late signal would be reported for whatever control
    // holds that index now.
    w->disconnect(this);
    w->deleteLater();
  }
  widgets_.clear();
  const UserDialog* d = user_dialogs.current;
  if (!d) return;
  layout_version_ = d->layout_version;
  // Stays set until the layout is done. show_state restores the value it found, so its call below
  // does not clear it.
  syncing_ = true;
  for (std::size_t i = 0; i < d->controls.size(); ++i) {
    const DialogControl& c = d->controls[i];
    const int index = static_cast<int>(i);
    QWidget* w = nullptr;
    switch (c.kind) {
      case DLG_PUSHBUTTON:
      case DLG_DEFPUSHBUTTON: {
        auto* b = new QPushButton(this);
        // In a QDialog push buttons are auto-default unless told otherwise, and Qt would then
        // choose the button Enter presses; here the engine does.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, index] {
          // The click may change the dialog or close it, so after_engine has to follow; it may
          // replace the very button that sent the signal.
          user_dialog_clicked(index);
          after_engine();
        });
        w = b;
        break;
      }
      case DLG_ICON: {
        auto* b = new QToolButton(this);
        b->setIcon(QIcon(QString::fromStdString(c.icon_path)));
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, index] {
          user_dialog_clicked(index);
          after_engine();
        });
        w = b;
        break;
      }
      case DLG_CHECKBOX: {
        auto* b = new QCheckBox(this);
        connect(b, &QCheckBox::clicked, this, [this, index] {
          user_dialog_clicked(index);
          after_engine();
        });
        w = b;
        break;
      }
      case DLG_RADIOBUTTON: {
        auto* b = new QRadioButton(this);
        // Qt would treat all radio buttons of one parent as a single group, and here they all
        // share the window. The engine keeps the groups, and show_state sets the marks.
        b->setAutoExclusive(false);
        connect(b, &QRadioButton::clicked, this, [this, index] {
          user_dialog_clicked(index);
          after_engine();
        });
        w = b;
        break;
      }
      case DLG_GROUPBOX: w = new QGroupBox(this); break;
      case DLG_COMBOBOX: {
        QComboBox* b = typed_combo_box(this);
        // In an editable combo box the line edit gets the keys, so it needs the filter and the
        // index besides the box itself.
        b->lineEdit()->installEventFilter(this);
        b->lineEdit()->setProperty("dialog_control", index);
        connect(b, &QComboBox::editTextChanged, this, [this, index](const QString& text) {
          if (syncing_) return;
          user_dialog_text_changed(index, to_big5(text));
        });
        connect(b, &QComboBox::currentIndexChanged, this, [this, index](int row) {
          // A row of -1 means that no item is current, which is not a choice to report.
          if (syncing_ || row < 0) return;
          user_dialog_selection_changed(index, {row});
        });
        w = b;
        break;
      }
      case DLG_LISTBOX: {
        auto* b = new QListWidget(this);
        b->setSelectionMode(c.multiple ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
        if (!c.horizontal_scroll) b->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(b, &QListWidget::itemSelectionChanged, this, [this, index, b] {
          if (syncing_) return;
          // The whole selection is reported, not the change; an empty list means nothing is
          // selected.
          std::vector<int> rows;
          for (const QModelIndex& m : b->selectionModel()->selectedIndexes()) rows.push_back(m.row());
          user_dialog_selection_changed(index, rows);
        });
        connect(b, &QListWidget::itemDoubleClicked, this, [this, index, b](QListWidgetItem* item) {
          user_dialog_double_clicked(index, b->row(item));
          after_engine();
        });
        w = b;
        break;
      }
      case DLG_EDITTEXT: {
        auto* b = new QLineEdit(this);
        // textEdited comes only from the user's typing, not from setText, so no check of syncing_
        // is needed.
        connect(b, &QLineEdit::textEdited, this, [index](const QString& text) { user_dialog_text_changed(index, to_big5(text)); });
        w = b;
        break;
      }
      default: {
        auto* label = new QLabel(this);
        label->setAlignment(c.kind == DLG_RTEXT ? Qt::AlignRight | Qt::AlignVCenter
                            : c.kind == DLG_CTEXT ? Qt::AlignCenter
                                                  : Qt::AlignLeft | Qt::AlignVCenter);
        w = label;
        break;
      }
    }
    w->setObjectName(widget_name(c));
    w->setProperty("dialog_control", index);
    if (c.font) w->setFont(font_of(*c.font, font()));
    w->setFocusPolicy(c.tab_stop ? Qt::StrongFocus : Qt::NoFocus);
    w->installEventFilter(this);
    widgets_.push_back(w);
  }
  // Must come before the layout: the size hints used there depend on the text.
  show_state();
  // Geometry: dialog units of this window's font; a width of 0 measures
  // the text (check boxes and radio buttons with room for their box).
  for (std::size_t i = 0; i < d->controls.size(); ++i) {
    const DialogControl& c = d->controls[i];
    QWidget* w = widgets_[i];
    const QFontMetrics m(w->font());
    int width = c.width * base_x_ / 4, height = c.height * base_y_ / 8;
    if (c.kind == DLG_ICON) width = height = 36;
    const bool measured = c.kind == DLG_LTEXT || c.kind == DLG_RTEXT || c.kind == DLG_CTEXT || c.kind == DLG_CHECKBOX ||
                          c.kind == DLG_RADIOBUTTON;
    if (measured) {
      int text_width = m.horizontalAdvance(from_big5(text_without_marks(c.text)));
      if (c.kind == DLG_CHECKBOX || c.kind == DLG_RADIOBUTTON) text_width = w->sizeHint().width();
      // The width given is only a limit. For 70 pixels given, a text of 50 gets 50 and a text of
      // 90 stays at 70. The shifts of centred and right-aligned text below use this result.
      if (width == 0 || width > text_width) width = text_width;
    }
    if (height == 0) height = std::max(m.height(), w->sizeHint().height());
    if (c.kind == DLG_COMBOBOX) {
      // The height given is the box dropped down, its list included: closed
      // it is one line high, and the list shows the rows the rest holds.
      auto* box = static_cast<QComboBox*>(w);
      const int closed = w->sizeHint().height();
      // With a height of 120, a closed box of 24 and lines of 16, the list shows (120 - 24) / 16 =
      // 6 rows; at least one is shown.
      box->setMaxVisibleItems(std::max(1, (height - closed) / std::max(1, m.height())));
      height = closed;
    }
    int x = c.x * base_x_ / 4, y = c.y * base_y_ / 8;
    // For centred text x is the middle: 100 with a width of 40 starts at 80. For right-aligned
    // text x and y give the lower right corner.
    if (c.kind == DLG_CTEXT) x -= width / 2;
    if (c.kind == DLG_RTEXT) {
      x -= width;
      y -= height;
    }
    w->setGeometry(x, y, std::max(width, 1), std::max(height, 1));
    // The group box is a sibling of the controls it frames, so it has to lie behind them or it
    // would cover those made earlier.
    if (c.kind == DLG_GROUPBOX) w->lower();
    // On a rebuild the window is already visible, and Qt does not show children added then by
    // itself.
    w->show();
  }
  syncing_ = false;
}

// Called from the constructor but not on a rebuild, so a new layout keeps the window's size and
// place.
void UserDialogWindow::place(QPoint caret) {
  const UserDialog* d = user_dialogs.current;
  if (!d) return;
  setFixedSize(std::max(d->width * base_x_ / 4, 40), std::max(d->height * base_y_ / 8, 20));
  const QRect frame = parentWidget() ? parentWidget()->window()->frameGeometry() : QRect(0, 0, 0, 0);
  int x = frame.left() + d->x * base_x_ / 4;
  int y = frame.top() + d->y * base_y_ / 8;
  // On either axis -1 centres on the parent's window and -2 follows the caret, two line heights
  // below it for y. Other values are dialog units from the window's corner.
  if (d->x == -1) x = frame.center().x() - width() / 2;
  else if (d->x == -2) x = caret.x();
  if (d->y == -1) y = frame.center().y() - height() / 2;
  else if (d->y == -2) y = caret.y() + 2 * base_y_;
  // Kept on the screen.
  if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
    const QRect s = screen->availableGeometry();
    x = std::min(x, s.right() - width());
    y = std::min(y, s.bottom() - height());
  }
  // The lower limit comes last, so a dialog larger than the screen keeps its top left corner in
  // view.
  move(std::max(x, 0), std::max(y, 0));
}

// Copies the engine's state into the widgets. An icon's tool button matches no branch, as its
// picture is set once in build.
void UserDialogWindow::show_state() {
  const UserDialog* d = user_dialogs.current;
  if (!d) return;
  const bool was = syncing_;
  syncing_ = true;
  for (std::size_t i = 0; i < d->controls.size() && i < widgets_.size(); ++i) {
    const DialogControl& c = d->controls[i];
    QWidget* w = widgets_[i];
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      // Buttons get their text with the marks in it; group boxes and labels get it without.
      b->setText(from_big5(c.text));
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
      b->setText(from_big5(c.text));
      b->setChecked(control_checked(c));
    } else if (auto* b = qobject_cast<QRadioButton*>(w)) {
      b->setText(from_big5(c.text));
      b->setChecked(control_checked(c));
    } else if (auto* b = qobject_cast<QGroupBox*>(w)) {
      b->setTitle(from_big5(text_without_marks(c.text)));
    } else if (auto* b = qobject_cast<QLabel*>(w)) {
      b->setText(from_big5(text_without_marks(c.text)));
    } else if (auto* b = qobject_cast<QLineEdit*>(w)) {
      const QString text = from_big5(c.text);
      // setText moves the cursor to the end, so an unchanged text is left alone and the user keeps
      // their place.
      if (b->text() != text) b->setText(text);
      if (c.select_text) b->selectAll();
    } else if (auto* b = qobject_cast<QListWidget*>(w)) {
      if (b->count() != static_cast<int>(c.items.size())) {
        b->clear();
        for (const std::string& item : c.items) b->addItem(from_big5(item));
      } else {
        for (int r = 0; r < b->count(); ++r) b->item(r)->setText(from_big5(c.items[static_cast<std::size_t>(r)]));
      }
      for (int r = 0; r < b->count(); ++r)
        b->item(r)->setSelected(std::find(c.selected.begin(), c.selected.end(), r) != c.selected.end());
      // NoUpdate moves the current row without touching the selection just set.
      if (!c.selected.empty()) b->setCurrentRow(c.selected.front(), QItemSelectionModel::NoUpdate);
    } else if (auto* b = qobject_cast<QComboBox*>(w)) {
      if (b->count() != static_cast<int>(c.items.size())) {
        b->clear();
        for (const std::string& item : c.items) b->addItem(from_big5(item));
      }
      b->setCurrentIndex(c.selected.empty() ? -1 : c.selected.front());
      // Comes after setCurrentIndex, which puts the item's own text into the edit field.
      const QString text = from_big5(c.text);
      if (b->currentText() != text) b->setEditText(text);
    }
  }
  if (user_dialogs.focus >= 0 && user_dialogs.focus < static_cast<int>(widgets_.size())) {
    QWidget* w = widgets_[static_cast<std::size_t>(user_dialogs.focus)];
    // syncing_ is still set here, so this focus change is not reported back to the engine. A focus
    // of -1 leaves the focus where it is.
    if (!w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
  }
  syncing_ = was;
}

// Brings the window in line with the engine after a report. finished_ is set before done, so
// events raised while closing neither reach the engine nor end the dialog twice.
void UserDialogWindow::after_engine() {
  if (finished_) return;
  if (!user_dialogs.open || user_dialogs.closed || !user_dialogs.current) {
    finished_ = true;
    if (timeout_) timeout_->stop();
    done(push_button);
    return;
  }
  if (!user_dialogs.timeout_running && timeout_) timeout_->stop();
  if (user_dialogs.current->layout_version != layout_version_) build();
  else show_state();
}

int UserDialogWindow::index_of(QObject* watched) const {
  const QVariant v = watched->property("dialog_control");
  return v.isValid() ? v.toInt() : -1;
}

bool UserDialogWindow::handle_key(QKeyEvent* event) {
  if (is_modifier(event->key())) return false;
  char letter = 0;
  const DialogKey key = key_of(*event, letter);
  const DialogKeyResult r = user_dialog_key(key, letter);
  // Forwarded before after_engine, which may close the window or replace the widget the key came
  // from.
  if (r.forward && forward_dialog_key) forward_dialog_key(*event);
  if (r.used) after_engine();
  return r.used;
}

bool UserDialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (finished_) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn) {
    const int i = index_of(watched);
    if (i >= 0 && !syncing_) user_dialog_focused(i);
  } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    const int i = index_of(watched);
    if (i >= 0) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (event->type() == QEvent::ShortcutOverride) {
        // Enter and Esc are the dialog's, never a button's shortcut.
        return false;
      }
      // The engine acts on its own idea of the focus, so it is told which control has the key
      // before it gets the key.
      user_dialog_focused(i);
      // A used key stops here; an unused one goes on to the widget, as when typing into an edit
      // field.
      if (handle_key(key)) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void UserDialogWindow::keyPressEvent(QKeyEvent* event) {
  // Keys that reach the window itself: the focus is on none of the
  // controls that take keys.
  if (!finished_ && !is_modifier(event->key())) {
    char letter = 0;
    const DialogKey key = key_of(*event, letter);
    user_dialog_focused(-1);
    const DialogKeyResult r = user_dialog_key(key, letter);
    if (r.forward && forward_dialog_key) forward_dialog_key(*event);
    after_engine();
  }
  // QDialog's own handling of Enter and Esc is not called; the engine has had the key already.
  event->accept();
}

// QDialog::reject is not called: the window closes only if after_engine finds that Escape ended
// the dialog.
void UserDialogWindow::reject() {
  // Esc reaching QDialog, or a window manager's close request.
  if (!finished_) {
    user_dialog_key(DialogKey::Escape);
    after_engine();
  }
}

void UserDialogWindow::closeEvent(QCloseEvent* event) {
  if (!finished_) {
    user_dialog_close_box();
    after_engine();
  }
  event->accept();
}

void UserDialogWindow::focus_changed(QWidget* now) {
  if (finished_ || !now || !user_dialogs.current || user_dialogs.current->timeout_ms <= 0) return;
  // Moves within the dialog do not count. A null widget, returned on above, means no widget of the
  // program has the focus.
  if (now == this || isAncestorOf(now)) return;
  // A dialog with a time-out closes when the focus leaves for another window.
  user_dialog_deactivated();
  after_engine();
}

// Blocks until after_engine calls done. The return value of exec is dropped, since the outcome is
// kept on the engine's side.
void run_qt_user_dialog(QWidget* parent, QPoint caret) {
  if (!user_dialogs.current) return;
  UserDialogWindow window(parent, caret);
  window.exec();
}
