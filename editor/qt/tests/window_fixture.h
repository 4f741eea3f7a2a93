#pragma once
// The real editor window under the offscreen platform, on a private folder
// with one Big5 file, for the front-end tests.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/autosave/auto_save.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/links/document_links.h"
#include "editor/command/variables.h"
#include "editor/core/messages.h"
#include "editor/core/errors.h"
#include "editor/session/engine_session.h"
#include "editor/core/host.h"
#include "editor/document/document_ring.h"
#include "editor/qt/edit_window.h"
#include "editor/qt/frame_window.h"
#include "editor/qt/front_end.h"
#include "editor/shell/cell_screen.h"
#include "platform/events.h"
#include "platform/folders.h"

namespace window_test {

namespace fs = std::filesystem;

// The character bytes of display row `row`, `n` cells from the left.
inline std::string row_text(int row, int n) {
  unsigned char cells[512];
  const int got = read_display_cells(cells, 2 * n, row, 0);
  std::string s;
  for (int i = 0; i < got / 2; ++i) s += static_cast<char>(cells[2 * i]);
  return s;
}

// The engine is back reading a key with none waiting: the key last sent
// has been taken from the event queue and done. A key a test sent sits in
// the event queue until the engine takes it, and the test's timer can fire
// again before that (while one processEvents call runs), so the pending
// keys alone do not tell.
inline bool waiting_for_a_key() {
  return in_key_read == 1 && pending_key_count() == 0 && platform::event_queue().empty();
}

// The caret's display cell: row, column.
inline std::pair<int, int> caret() {
  int row = -1, column = -1;
  get_caret_cell(row, column);
  return {row, column};
}

// Where keys go: the widget that has the focus. A window that closed (a
// box, the progress window) hands the focus back to the editor's window
// it covered, as the window manager does.
inline QWidget* focused_widget() {
  if (!QApplication::focusWidget()) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && dynamic_cast<FrameWindow*>(w)) w->activateWindow();
    QApplication::processEvents();
  }
  return QApplication::focusWidget();
}

// An editor with auto-save on types `typed` at the start of file, makes
// its auto-save pass and is killed: the next start finds a recovery. True
// when the pass was made.
inline bool crash_after_autosave(const std::string& file, const std::string& typed) {
  int ready[2];
  if (::pipe(ready) != 0) return false;
  const pid_t crashed = ::fork();
  if (crashed == 0) {
    run_macro("[set autosave 1]");
    edit_document(file);
    run_macro(("[cursor data][top][begin line]\"" + typed + "\"").c_str());
    const char done = auto_save_documents(1) == 0 ? '1' : '0';
    if (::write(ready[1], &done, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  char done = 0;
  const bool told = crashed > 0 && ::read(ready[0], &done, 1) == 1;
  ::close(ready[0]);
  ::close(ready[1]);
  int status = 0;
  if (crashed > 0) {
    ::kill(crashed, SIGKILL);
    ::waitpid(crashed, &status, 0);
  }
  return told && done == '1';
}

// Message boxes are answered at once, their texts and button labels kept:
// a test never waits for a user. The answers given are taken in turn, No
// once they run out.
class BoxCloser {
 public:
  BoxCloser() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text().toStdString());
        std::string labels;
        for (QAbstractButton* b : box->buttons()) labels += b->text().toStdString() + "|";
        buttons.push_back(labels);
        QMessageBox::StandardButton answer = QMessageBox::No;
        if (!answers.empty()) {
          answer = answers.front();
          answers.pop_front();
        }
        // A standard button is clicked, so that QMessageBox::question
        // reports it; a box of buttons of its own gets the answer as its
        // result.
        if (QAbstractButton* button = box->button(answer)) button->click();
        else box->done(answer);
      }
    });
    timer_.start();
  }
  std::vector<std::string> texts;
  std::vector<std::string> buttons;
  std::deque<QMessageBox::StandardButton> answers;

 private:
  QTimer timer_;
};

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("edwin_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    file_ = (dir_ / "a.txt").string();
    std::ofstream(file_, std::ios::binary) << "\xA4\xA4\xA4\xE5\xA4\xE5\xA6\x72 line\r\nsecond\r\n";
    ASSERT_EQ(init_engine(language_), 0);
    boxes_ = std::make_unique<BoxCloser>();
  }
  // Opens the window with the files or the start-up arguments.
  void open(const std::vector<std::string>& files) {
    frame_ = open_editor_window(files);
    show();
  }
  void open(const StartupArguments& args) {
    frame_ = open_editor_window(args);
    show();
  }
  void show() {
    ASSERT_NE(frame_, nullptr);
    frame_->show();
    frame_->edit_window()->setFocus();
    QApplication::processEvents();
  }
  // Starts the editor on file_ (which then holds "shown text") with the
  // profile text and the /D= command; `during` runs every 10 ms while the
  // start-up runs, until it returns true.
  void start(const std::string& profile_text, const std::string& command, const std::function<bool()>& during) {
    std::ofstream(file_, std::ios::binary) << "shown text\r\n";
    const fs::path profile = dir_ / "job.pro";
    std::ofstream(profile) << profile_text;
    StartupArguments args;
    args.file_names = {file_};
    args.macro_file_given = true;
    args.macro_file_name = profile.string();
    args.startup_command = command;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!frame_window()) return;
      if (during()) watch.stop();
    });
    watch.start(10);
    // A start-up that would wait or run for ever is broken off as Break
    // and Esc would, so that a fault fails the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      raise_user_break();
      post_key_code(0x011B);
    });
    guard.start(20000);
    frame_ = open_editor_window(args);
  }
  // The editor's frame, while the start-up still runs.
  static FrameWindow* frame_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<FrameWindow*>(w)) return f;
    return nullptr;
  }
  // A user variable's value as text, empty when it is not set.
  static std::string user_variable(const std::string& name) {
    const UserVariable* v = find_user_variable(name.c_str());
    return v ? (v->type == 'S' ? v->text : std::to_string(v->number)) : "";
  }
  // The editor starts on the command line: Esc takes the cursor to the text.
  void to_text() { QTest::keyClick(frame_->edit_window(), Qt::Key_Escape); }
  // The middle of a cell of the edit window (of a character's left or
  // right half), and a mouse event there sent to the edit window.
  QPoint cell(int row, int column) const {
    const Velnor* edit = frame_->edit_window();
    return {column * edit->cell_width() + edit->cell_width() / 2, row * edit->row_height() + edit->row_height() / 2};
  }
  void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    Velnor* edit = frame_->edit_window();
    QMouseEvent event(type, at, edit->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(edit, &event);
    QApplication::processEvents();
  }
  // Opens the window on file_ holding `bytes`, the cursor in the text and
  // the focus in the editor's window.
  void open_on(const std::string& bytes) {
    std::ofstream(file_, std::ios::binary) << bytes;
    open({file_});
    to_text();
    ASSERT_EQ(focused_widget(), frame_->edit_window());
  }
  void TearDown() override {
    boxes_.reset();
    if (frame_) close_editor_window(frame_);
    shutdown_engine();
    free_work_cells();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string file_;
  char language_ = 'E';  // the message file: 'E' English, 'C' Chinese
  FrameWindow* frame_ = nullptr;
  std::unique_ptr<BoxCloser> boxes_;  // every box shown is answered No
};

#ifdef SCRIVANE_BIN_DIR
// The window with the shipped profile, menus and messages of the build,
// and keys sent as the window system sends them.
class ProfileWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    EditorWindowTest::SetUp();
  }
  static QWidget* focus() { return focused_widget(); }
  // A key to the widget with the focus, as the window system sends it.
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focused_widget(), key, modifiers);
    QApplication::processEvents();
  }
  // A command typed on the command line, then Enter.
  void command_line(const std::string& command) {
    if (!cursor_in_command_line()) press(Qt::Key_Escape);
    ASSERT_TRUE(cursor_in_command_line());
    QTest::keyClicks(focused_widget(), QString::fromStdString(command));
    press(Qt::Key_Return);
  }
  // Runs `in_dialog` on the modal dialog of that name once it shows (and
  // has the focus, so keys reach it as from the window system), while
  // `open_it` opens it.
  static void with_dialog(const char* name, const std::function<void()>& open_it,
                          const std::function<void(QDialog&)>& in_dialog) {
    bool seen = false;
    // A dialog that in_dialog left open (the keys did not close it) is
    // closed after a while, and the test fails instead of waiting for ever.
    QPointer<QDialog> acted_on;
    QDeadlineTimer left_open;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (acted_on && acted_on->isVisible() && left_open.hasExpired()) {
        ADD_FAILURE() << name << " was left open";
        acted_on->reject();
        return;
      }
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog->objectName() != name || seen || !dialog->focusWidget() ||
          QApplication::activeWindow() != dialog)
        return;
      seen = true;
      acted_on = dialog;
      left_open.setRemainingTime(10000);
      in_dialog(*dialog);
    });
    watch.start(10);
    open_it();
    watch.stop();
    EXPECT_TRUE(seen) << name << " never showed";
  }
};
#endif

}  // namespace window_test
