#pragma once
// Keys and clicks as the window system delivers them: to the window, from
// which the application offers a key to the shortcuts (the widget with
// the focus may claim it, and the frame's menu bar watches Alt there)
// before the widget with the focus gets it, and gives a click to the
// widget under the pointer. A key sent straight to a child widget skips
// all of that.
#include <QApplication>
#include <QTest>
#include <QWindow>

#include "editor/qt/tests/named_keys.h"

namespace window_test {

// The window the keys go to: an open menu, a box, else the active window.
inline QWindow* key_window(QWidget* fallback) {
  QWidget* w = QApplication::activePopupWidget();
  if (!w) w = QApplication::activeModalWidget();
  if (!w) w = QApplication::activeWindow();
  if (!w) w = fallback;
  return w ? w->window()->windowHandle() : nullptr;
}

inline void desktop_key_event(QWidget* fallback, bool press, Qt::Key key, Qt::KeyboardModifiers modifiers,
                              const QString& text = {}) {
  if (QWindow* window = key_window(fallback)) QTest::simulateEvent(window, press, key, modifiers, text, false);
  QApplication::processEvents();
}

// A key as a label names it ("Ctrl-Q", "F2", "End", "a"): its modifiers
// pressed first and let go last, as a keyboard gives them. As on X11, the
// event of a modifier key carries the state before it (Qt's key event
// turns that into the state after).
inline void desktop_key(QWidget* fallback, const char* label) {
  LabelledKey k;
  if (!parse_key_label(label, k)) {
    ADD_FAILURE() << "no such key " << label;
    return;
  }
  static const std::pair<Qt::KeyboardModifier, Qt::Key> held[] = {
      {Qt::ControlModifier, Qt::Key_Control}, {Qt::AltModifier, Qt::Key_Alt}, {Qt::ShiftModifier, Qt::Key_Shift}};
  Qt::KeyboardModifiers down;
  for (const auto& [modifier, key] : held) {
    if (!(k.modifiers & modifier)) continue;
    desktop_key_event(fallback, true, key, down);
    down |= modifier;
  }
  desktop_key_event(fallback, true, k.key, k.modifiers, k.text);
  desktop_key_event(fallback, false, k.key, k.modifiers, k.text);
  for (const auto& [modifier, key] : held) {
    if (!(k.modifiers & modifier)) continue;
    desktop_key_event(fallback, false, key, down);
    down &= ~modifier;
  }
}

// Plain ASCII typed key by key.
inline void desktop_type(QWidget* fallback, const QString& text) {
  for (const QChar c : text) {
    const Qt::Key key = c.isLetter() ? static_cast<Qt::Key>(c.toUpper().unicode()) : static_cast<Qt::Key>(c.unicode());
    desktop_key_event(fallback, true, key, Qt::NoModifier, QString(c));
    desktop_key_event(fallback, false, key, Qt::NoModifier, QString(c));
  }
}

// Alt pressed and let go with no other key between.
inline void desktop_alt_tap(QWidget* fallback) {
  desktop_key_event(fallback, true, Qt::Key_Alt, Qt::NoModifier);
  desktop_key_event(fallback, false, Qt::Key_Alt, Qt::AltModifier);
}

// A left click at a point of a widget, given to its window there.
inline void desktop_click(QWidget* widget, QPoint at) {
  QWidget* top = widget->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, at));
  QApplication::processEvents();
}

}  // namespace window_test
