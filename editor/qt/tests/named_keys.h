#pragma once
// The keys the window names to its user: after a tab in a menu item, and
// in brackets in a toolbar tip ("剪下至剪貼簿(Ctrl-X)"), read from the real
// menus and toolbar, and pressed as the window system gives them.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/command/command_table.h"
#include "editor/qt/qt_menus.h"

namespace window_test {

// A key as a label names it ("Ctrl-Z", "Alt-S", "F11", "Ctrl-Alt-F7",
// "Ctrl-\", "w-up"), and the text the window system gives with it.
struct LabelledKey {
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers;
  bool windows = false;
  QString text;
};

inline bool parse_key_label(const QString& label, LabelledKey& out) {
  QStringList parts = label.split('-');
  if (label.endsWith("--")) return false;
  const QString name = parts.takeLast().toLower();
  for (const QString& m : parts) {
    const QString part = m.toLower();
    if (part == "ctrl") out.modifiers |= Qt::ControlModifier;
    else if (part == "alt") out.modifiers |= Qt::AltModifier;
    else if (part == "shift") out.modifiers |= Qt::ShiftModifier;
    else if (part == "w") out.windows = true;
    else return false;
  }
  static const std::map<QString, Qt::Key> named = {
      {"enter", Qt::Key_Return}, {"esc", Qt::Key_Escape},  {"tab", Qt::Key_Tab},     {"backspace", Qt::Key_Backspace},
      {"home", Qt::Key_Home},    {"end", Qt::Key_End},     {"pgup", Qt::Key_PageUp}, {"pgdn", Qt::Key_PageDown},
      {"up", Qt::Key_Up},        {"down", Qt::Key_Down},   {"left", Qt::Key_Left},   {"right", Qt::Key_Right},
      {"ins", Qt::Key_Insert},   {"del", Qt::Key_Delete},  {"space", Qt::Key_Space}, {"\\", Qt::Key_Backslash}};
  const bool ctrl = out.modifiers & Qt::ControlModifier;
  if (const auto it = named.find(name); it != named.end()) {
    out.key = it->second;
    if (name == "enter") out.text = ctrl ? "\n" : "\r";
    else if (name == "esc") out.text = "\x1b";
    else if (name == "\\") out.text = ctrl ? QString(QChar(0x1C)) : "\\";
    return true;
  }
  if (name.size() >= 2 && name[0] == 'f' && name.mid(1).toInt() >= 1 && name.mid(1).toInt() <= 12) {
    out.key = static_cast<Qt::Key>(Qt::Key_F1 + name.mid(1).toInt() - 1);
    return true;
  }
  if (name.size() == 1 && name[0].isLetterOrNumber() && name[0].unicode() < 128) {
    const char c = static_cast<char>(name[0].unicode());
    out.key = static_cast<Qt::Key>(std::isdigit(static_cast<unsigned char>(c)) ? Qt::Key_0 + (c - '0') : Qt::Key_A + (c - 'a'));
    // As X11 gives it: Ctrl with a letter types its control character.
    out.text = ctrl && std::isalpha(static_cast<unsigned char>(c)) ? QString(QChar(c & 0x1F)) : QString(QChar(c));
    return true;
  }
  return false;
}

inline void press(QWidget* edit, const LabelledKey& k) {
  if (k.windows) QTest::keyPress(edit, Qt::Key_Meta, Qt::MetaModifier);
  const Qt::KeyboardModifiers modifiers = k.modifiers | (k.windows ? Qt::MetaModifier : Qt::NoModifier);
  QTest::sendKeyEvent(QTest::Click, edit, k.key, k.text, modifiers);
  if (k.windows) QTest::keyRelease(edit, Qt::Key_Meta, Qt::NoModifier);
}

// A key the window names: the label that names it, the key as named, the
// item or button, and whether it is a menu item.
struct NamedKey {
  QString label, key;
  QAction* action;
  bool in_menu;
};

// Every key the menu bar (once its menus dropped down and showed their
// keys) and the toolbar's tips name.
inline std::vector<NamedKey> keys_the_window_names(QtMenus* menus) {
  for (QMenu* top : menus->top_menus()) {
    top->popup(QPoint(0, 0));
    QApplication::processEvents();
    top->hide();
  }
  std::vector<NamedKey> named;
  std::function<void(QMenu*)> collect = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (a->menu()) collect(a->menu());
      else if (a->text().contains('\t')) named.push_back({a->text(), a->text().section('\t', 1), a, true});
    }
  };
  for (QMenu* top : menus->top_menus()) collect(top);
  const QRegularExpression bracketed(R"(\(((?:(?:Ctrl|Alt|Shift|w)-)*[^()\-]+)\))");
  for (QAction* a : menus->toolbar()->actions()) {
    const QRegularExpressionMatch m = bracketed.match(a->toolTip());
    LabelledKey probe;
    if (m.hasMatch() && parse_key_label(m.captured(1), probe)) named.push_back({a->toolTip(), m.captured(1), a, false});
  }
  return named;
}

// While one lives, the built-in commands only note that they ran, so that
// a key can be pressed without anything opening or changing; the block
// words keep their work, and so do the commands named.
class NotedCommands {
 public:
  explicit NotedCommands(const std::set<std::string>& also_kept = {}) {
    std::set<std::string> kept = {"if", "elseif", "else", "end", "do", "repeat", "def", "xdef",
                                  "xml.repeat", "break", "continue", "enddef"};
    kept.insert(also_kept.begin(), also_kept.end());
    for (int i = 0; i < command_count; ++i) {
      handlers_.push_back(command_table[i].handler);
      if (!kept.count(command_table[i].keyword)) command_table[i].handler = note;
    }
  }
  ~NotedCommands() {
    for (std::size_t i = 0; i < handlers_.size(); ++i) command_table[i].handler = handlers_[i];
  }
  NotedCommands(const NotedCommands&) = delete;
  NotedCommands& operator=(const NotedCommands&) = delete;
  // The commands run since it was last cleared, as their texts.
  static inline std::vector<std::string> run;

 private:
  static int note(const char* text, int) {
    run.emplace_back(text);
    return 0;
  }
  std::vector<CommandHandler> handlers_;
};

}  // namespace window_test
