#pragma once
// The windows of the command language's dialogs: the pop-up message, the
// OK/Cancel box, the open and save dialogs (QFileDialog) and the user
// dialog boxes. What they hold and do lives in the engine (editor/dialogs);
// these only show it and report what the user does.
#include <QDialog>
#include <QPoint>
#include <functional>
#include <string_view>
#include <vector>

#include "editor/core/host.h"

class QKeyEvent;
class QLabel;
class QTimer;

// The modeless pop-up message over owner (text Big5, lines broken at LF).
void show_qt_popup_message(QWidget* owner, std::string_view text);
void close_qt_popup_message();
// The pop-up message window while one is shown (tests).
QWidget* qt_popup_message_window();

// A box with "確定" and "取消" without owner: true for OK.
bool ask_qt_ok_cancel(std::string_view text, std::string_view caption);

// The open or save dialog over parent: false when cancelled.
bool run_qt_file_dialog(QWidget* parent, FileDialogRequest& request);
// What the file dialog shows of a filter row: the description as written,
// and patterns that match without regard to case ("*.TXT" -> "*.[tT][xX][tT]").
QString qt_name_filter(const std::string& description, const std::string& patterns);

// The user dialog box [enddialog] shows, over parent; caret is the caret's
// place on the screen (for a dialog placed at the caret). Returns once the
// dialog has closed.
void run_qt_user_dialog(QWidget* parent, QPoint caret);

// A key that closed a dialog with a time-out goes on to the editor's
// window through this (installed by the front end).
extern std::function<void(const QKeyEvent&)> forward_dialog_key;

// The window of a user dialog box, made from the engine's description.
class UserDialogWindow : public QDialog {
 public:
  UserDialogWindow(QWidget* parent, QPoint caret);
  ~UserDialogWindow() override;
  // The widget of control i (tests find them by name too: keyword and id,
  // "checkbox3"; static texts by kind and place, "ltext@10,20").
  QWidget* control_widget(int i) const;
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void place(QPoint caret);
  void show_state();
  // After every report to the engine: the dialog closes, is built again,
  // or shows what changed.
  void after_engine();
  bool handle_key(QKeyEvent* event);
  int index_of(QObject* watched) const;
  void focus_changed(QWidget* now);

  std::vector<QWidget*> widgets_;
  int layout_version_ = -1;
  int base_x_ = 8, base_y_ = 16;
  bool syncing_ = false;
  bool finished_ = false;
  QTimer* timeout_ = nullptr;
  QMetaObject::Connection focus_watch_;
};
