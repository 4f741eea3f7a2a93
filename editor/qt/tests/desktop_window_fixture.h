#pragma once
// The editor window with the shipped profile, menus and message file, the
// keys and clicks given to it as the desktop gives them, and what the
// user reads: the saved file, the status row, the message row.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "editor/qt/tests/desktop_input.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/cell_screen.h"
#include "platform/codec.h"
#include "platform/folders.h"

namespace window_test {

inline std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DesktopWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    EditorWindowTest::SetUp();
  }
  // The window on file_ holding bytes, active, the cursor in the text.
  void open_active(const std::string& bytes) {
    std::ofstream(file_, std::ios::binary) << bytes;
    open({file_});
    activate();
    key("Esc");
    ASSERT_EQ(QApplication::focusWidget(), frame_->edit_window());
  }
  void activate() {
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  }
  void key(const char* label) { desktop_key(frame_, label); }
  void type(const char* text) { desktop_type(frame_, QString::fromLatin1(text)); }
  // Presses the key that opens the modal dialog of that object name and,
  // once it shows, fills it in as `fill` does.
  void key_with_dialog(const char* label, const char* dialog_name, const std::function<void(QWidget*)>& fill) {
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || dialog->objectName() != dialog_name) return;
      watch.stop();
      fill(dialog);
    });
    watch.start(10);
    key(label);
  }
  // A click on a cell of the edit window.
  void click_cell(int row, int column) { desktop_click(frame_->edit_window(), cell(row, column)); }
  static std::string message_row() { return row_text(status_geometry.third_row, cell_screen.columns); }
  static std::string status_row() { return row_text(status_geometry.status_row, cell_screen.columns); }
};

}  // namespace window_test
