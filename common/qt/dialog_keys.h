#pragma once
// What the dialogs of every room share about typing and Enter: an editable
// drop-down box takes what is typed, exactly, unless the user picks an
// entry of its list; and Enter on a focused push button presses that
// button. Header only, like big5_text.h.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QWidget>

// Makes box editable so that it holds what is typed. Qt would otherwise
// complete typed text from the list (ignoring case), and when the editing
// ends (Enter, the focus moving on) choose the list entry equal to the
// text, which fills whatever the dialog ties to a choice from the list.
// Left: the list itself, the arrow keys and the wheel, which pick entries
// as the user asks.
inline void take_typed_text(QComboBox* box) {
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setCompleter(nullptr);
  if (box->metaObject()->indexOfSlot("_q_editingFinished()") >= 0)
    QObject::disconnect(box->lineEdit(), SIGNAL(editingFinished()), box, SLOT(_q_editingFinished()));
}

// A new editable drop-down box of that kind.
inline QComboBox* typed_combo_box(QWidget* parent = nullptr) {
  auto* box = new QComboBox(parent);
  take_typed_text(box);
  return box;
}

// Enter or Return on the push button that has the focus presses it, as
// the Space bar does. Qt presses on Enter only a dialog's "auto-default"
// buttons, and makes one of those the default that Enter in any field
// presses; the dialogs' buttons are none, so Enter reaches the dialog,
// which gives Enter in a field its own meaning.
class EnterPressesFocusedButton : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (!button || !button->isEnabled() || !button->isVisible() || button->window() != watched) return false;
    button->click();
    return true;
  }
};

inline void enter_presses_focused_button(QWidget* dialog) {
  dialog->installEventFilter(new EnterPressesFocusedButton(dialog));
}
