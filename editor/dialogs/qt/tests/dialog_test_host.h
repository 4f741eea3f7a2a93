#pragma once
// The dialog windows under the offscreen platform: a host that shows the
// engine's dialogs in their Qt windows (and keeps the rest headless), the
// engine started on it in a private folder, and helpers that act on the
// modal window a macro opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/system_variables.h"
#include "editor/dialogs/qt/dialog_windows.h"
#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "platform/codec.h"
#include "platform/folders.h"

namespace dialog_qt_test {

namespace fs = std::filesystem;

class QtDialogHost : public HeadlessHost {
 public:
  bool ask_ok_cancel(std::string_view text, std::string_view caption) override { return ask_qt_ok_cancel(text, caption); }
  void show_popup_message(std::string_view text) override { show_qt_popup_message(nullptr, text); }
  void close_popup_message() override { close_qt_popup_message(); }
  bool file_dialog(FileDialogRequest& request) override { return run_qt_file_dialog(nullptr, request); }
  void run_user_dialog() override { run_qt_user_dialog(nullptr, QPoint(100, 100)); }
};

class DialogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::temp_directory_path() / ("scrivane_dialog_qt_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
    keep_cwd_ = fs::current_path();
    fs::current_path(work_);
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    set_editor_host(&host);
    ASSERT_EQ(init_engine('E'), 0);
  }
  void TearDown() override {
    shutdown_engine();
    set_editor_host(nullptr);
    fs::current_path(keep_cwd_);
    fs::remove_all(work_);
  }
  // Runs macro text; while it waits in a modal window, act is called with
  // that window (once it is shown). The error number of the run.
  int run_with(const std::string& macro, std::function<void(QWidget*)> act) {
    bool acted = false;
    int ticks_after = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      if (acted) {
        // A window the test left open fails the test rather than hang it.
        if (++ticks_after > 1000) {
          ADD_FAILURE() << "the window stayed open";
          w->close();
        }
        return;
      }
      acted = true;
      act(w);
    });
    timer.start();
    error_number = 0;
    execute_macro_text(macro.data(), static_cast<int>(macro.size()));
    timer.stop();
    EXPECT_TRUE(acted) << "no window was shown";
    const int e = error_number;
    error_number = 0;
    return e;
  }
  static std::string text_var(const std::string& name) {
    SystemVariable* row = find_system_variable(name);
    if (!row) return "?";
    read_system_variable(*row);
    return row->text;
  }
  static int number_var(const std::string& name) {
    SystemVariable* row = find_system_variable(name);
    if (!row) return -999;
    read_system_variable(*row);
    return row->number;
  }
  static std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

  QtDialogHost host;
  fs::path work_, keep_cwd_;
};

}  // namespace dialog_qt_test
