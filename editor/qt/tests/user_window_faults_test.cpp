// What a new user meets in the first minutes in the window: one undo per
// key whatever way the key came, protected lines that take no edit, the
// window shown before the start-up macros run, the title, the tree view
// dialog and a recording stopped from the toolbar.
#include <algorithm>
#include <iterator>

#include <QAction>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <QFileDialog>
#include <QLineEdit>
#include <QWindow>
#include <functional>

#include "editor/command/input_events.h"
#include "editor/command/variable_assignment.h"
#include "editor/command/variables.h"
#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/document/current_line.h"
#include "editor/links/document_links.h"
#include "editor/links/save_quit.h"
#include "editor/menus/menu_model.h"
#include "editor/qt/qt_menus.h"
#include "editor/links/edition.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/treeview/qt/tree_view_dialog.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

class UserWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    platform::set_program_folder(SCRIVANE_BIN_DIR);
  }
  // The bar item that runs this macro, after its menu dropped down (its
  // state macros ran).
  QAction* bar_item(const std::string& macro) {
    for (QMenu* top : front_end_menus()->top_menus()) {
      top->popup(QPoint(0, 0));
      QApplication::processEvents();
      top->hide();
    }
    for (const MenuItemRecord& r : bar_records)
      if (r.used && r.macro.substr(0, r.macro.find_last_not_of(' ') + 1) == macro) return front_end_menus()->menu_action(r.id);
    return nullptr;
  }
  std::string line(int n) {
    commit_current_line();
    return read_line_text(*current_document, n);
  }
  std::string message() { return row_text(status_geometry.third_row, cell_screen.columns); }
};

TEST_F(UserWindowTest, OneUndoTakesBackOneKeyHoweverItCame) {
  std::ofstream(file_, std::ios::binary) << "\r\n";
  open({file_});
  to_text();
  QAction* redo = bar_item("[redo]");
  ASSERT_NE(redo, nullptr);
  EXPECT_FALSE(redo->isEnabled()) << "nothing was undone yet";
  Velnor* edit = frame_->edit_window();
  QTest::keyClicks(edit, "ab");
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClicks(edit, "cd");
  QAction* undo = bar_item("[undo]");
  ASSERT_TRUE(undo && undo->isEnabled());
  undo->trigger();
  QApplication::processEvents();
  EXPECT_EQ(line(0), "ab");
  EXPECT_EQ(line(2), "c");
  EXPECT_TRUE(bar_item("[redo]")->isEnabled());
  // A composed character is one key as well, and so is a menu command.
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("中"));
  QApplication::sendEvent(edit, &composed);
  bar_item("[insert line]")->trigger();
  QApplication::processEvents();
  bar_item("[undo]")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(line(2), "c\xA4\xA4");
  bar_item("[undo]")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(line(2), "c");
  EXPECT_EQ(line(0), "ab");
}

TEST_F(UserWindowTest, AProtectedLineTakesNoEdit) {
  std::ofstream(file_, std::ios::binary) << "free\r\n## keep\r\nlast\r\n";
  open({file_});
  to_text();
  run_macro("[set protectword ## red black]");
  run_macro("[line 2][begin line]");
  ASSERT_EQ(current_document->current_line, 1);
  Velnor* edit = frame_->edit_window();
  QTest::keyClicks(edit, "x");
  EXPECT_EQ(line(1), "## keep");
  EXPECT_NE(message().find("protected"), std::string::npos) << message();
  EXPECT_FALSE(current_document->flags & DOC_MODIFIED);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(line(1), "## keep");
  // Neither a line command from the menu nor a block over it changes it.
  bar_item("[delete line]")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(line(1), "## keep");
  run_macro("[top][mark line][line 3][mark line]");
  bar_item("[delete mark]")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(current_document->line_count, 3);
  EXPECT_EQ(line(1), "## keep");
  // The lines around it take edits as before.
  run_macro("[unmark][top][begin line]");
  QTest::keyClicks(edit, "y");
  EXPECT_EQ(line(0), "yfree");
}

TEST_F(UserWindowTest, TheWindowShowsBeforeTheStartUpMacrosRun) {
  std::ofstream(file_, std::ios::binary) << "shown text\r\n";
  const fs::path profile = dir_ / "job.pro";
  std::ofstream(profile) << "def autoexec=[waitkey]\n";
  StartupArguments args;
  args.file_names = {file_};
  args.macro_file_given = true;
  args.macro_file_name = profile.string();
  bool visible = false;
  std::string painted;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (in_key_read == 0) return;
    watch.stop();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<FrameWindow*>(w)) visible = w->isVisible();
    painted = row_text(0, 10);
    post_key_code('a');
  });
  watch.start(20);
  open(args);
  EXPECT_TRUE(visible) << "[autoexec] waited for a key with no window on the screen";
  EXPECT_EQ(painted, "shown text");
}

// The window is painted, repaints when resized and takes its events while
// start-up macros sleep, wait or loop; Break and a key that [check event]
// sees end a long loop, and a close breaks the running macro off and then
// closes the window.
class AliveWindowTest : public UserWindowTest {
 protected:
  // Paints of the edit window, counted by a filter.
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  };
};

struct StartUpJob {
  const char* how;
  const char* profile;
  const char* command;
};

class StartUpJobTest : public AliveWindowTest, public ::testing::WithParamInterface<StartUpJob> {};

TEST_P(StartUpJobTest, TheWindowPaintsWhileItRuns) {
  const StartUpJob& job = GetParam();
  PaintCounter counter;
  bool visible = false, exposed = false;
  int painted_before_resize = -1, ticks = 0;
  bool repainted_after_resize = false;
  start(job.profile, job.command, [&] {
    FrameWindow* frame = frame_window();
    if (ticks++ == 0) {
      frame->edit_window()->installEventFilter(&counter);
      frame->edit_window()->update();
      return false;
    }
    visible = frame->isVisible();
    exposed = frame->windowHandle() && frame->windowHandle()->isExposed();
    if (painted_before_resize < 0) {
      if (counter.paints == 0) return false;
      painted_before_resize = counter.paints;
      frame->resize(frame->width() + 16, frame->height());
      return false;
    }
    repainted_after_resize = counter.paints > painted_before_resize;
    if (!repainted_after_resize) return false;
    assign_variable("%stop=1", 7);
    return true;
  });
  ASSERT_NE(frame_, nullptr);
  frame_->edit_window()->removeEventFilter(&counter);
  EXPECT_TRUE(visible);
  EXPECT_TRUE(exposed);
  EXPECT_GT(painted_before_resize, 0) << "never painted while the macro ran";
  EXPECT_TRUE(repainted_after_resize) << "not painted again after a resize";
  EXPECT_EQ(row_text(0, 10), "shown text");
  EXPECT_EQ(user_variable("done"), "1") << "the start-up did not run to its end";
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, StartUpJobTest,
    ::testing::Values(StartUpJob{"AutoexecSleeping", "def autoexec=[delay -18][%done=1]\n", ""},
                      StartUpJob{"StartupCommandWaiting", "", "[delay 18][%done=1]"},
                      // Endless: a counted loop ends on its own before a busy machine
                      // paints, and the fixture's guard breaks off one that never sees it.
                      StartUpJob{"AutoexecLooping",
                                 "def autoexec=[%stop=0][repeat *][if %stop == 1][%done=1][break][end][end]\n", ""}),
    [](const ::testing::TestParamInfo<StartUpJob>& info) { return std::string(info.param.how); });

struct LoopEnd {
  const char* how;
  void (*act)(FrameWindow*);
};

class LoopEndTest : public AliveWindowTest, public ::testing::WithParamInterface<LoopEnd> {};

TEST_P(LoopEndTest, EndsALongMacro) {
  const LoopEnd& end = GetParam();
  start("def autoexec=[%n=0][repeat 5000000][%n=%n+1][check event][if %LastKey != 'null'][break][end][end]\n", "", [&] {
    if (user_variable("n").empty()) return false;  // not looping yet
    end.act(frame_window());
    return true;
  });
  ASSERT_NE(frame_, nullptr);
  ASSERT_NE(user_variable("n"), "");
  EXPECT_LT(std::stol(user_variable("n")), 5000000) << "the loop ran to its end";
  if (std::string(end.how) == "CloseButton") {
    // Once the macro has stopped, the window closes as its button asks.
    for (int waited = 0; waited < 5000 && !editor_exited; waited += 20) QTest::qWait(20);
    EXPECT_TRUE(editor_exited);
  } else {
    EXPECT_FALSE(editor_exited);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LoopEndTest,
    ::testing::Values(
        LoopEnd{"CtrlBreak", [](FrameWindow* f) { QTest::keyClick(f->edit_window(), Qt::Key_Pause, Qt::ControlModifier); }},
        // %LastKey names the last character typed: a Chinese key press.
        LoopEnd{"KeySeenByCheckEvent",
                [](FrameWindow* f) {
                  QKeyEvent key(QEvent::KeyPress, 0x4E2D, Qt::NoModifier, 248, 0, 0, QString::fromUtf8("中"));
                  QApplication::sendEvent(f->edit_window(), &key);
                }},
        LoopEnd{"CloseButton", [](FrameWindow* f) { EXPECT_FALSE(f->close()) << "closed under the running macro"; }}),
    [](const ::testing::TestParamInfo<LoopEnd>& info) { return std::string(info.param.how); });

// A file opened from the file dialog takes the keys that follow: the caret
// is in its text, not on the command line where the editor started.
TEST_F(UserWindowTest, AFileOpenedFromTheDialogTakesTheTyping) {
  const fs::path other = dir_ / "other.txt";
  std::ofstream(other, std::ios::binary) << "other text\r\n";
  open({file_});
  ASSERT_TRUE(current_document->flags & DOC_IN_COMMAND_LINE) << "the editor starts on the command line";
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(QString::fromStdString(other.string()));
    else dialog->selectFile(QString::fromStdString(other.string()));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  answer.start(15);
  bar_item("[opendlg]")->trigger();
  QApplication::processEvents();
  answer.stop();
  ASSERT_EQ(current_document->name, other.string());
  EXPECT_FALSE(current_document->flags & DOC_IN_COMMAND_LINE);
  Velnor* edit = frame_->edit_window();
  EXPECT_EQ(QApplication::focusWidget(), edit);
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClicks(edit, "!");
  EXPECT_EQ(line(0), "other text!");
}

// At column 1000 and beyond, and past line 99999, the line and column
// numbers keep a blank before the mode on the status line.
TEST_F(UserWindowTest, TheStatusLineKeepsTheColumnApartFromTheMode) {
  {
    std::ofstream out(file_, std::ios::binary);
    for (int i = 0; i < 123456; ++i) out << std::string(i == 0 || i == 123455 ? 1200 : 1, 'x') << "\r\n";
  }
  open({file_});
  to_text();
  const int mode = cell_screen.columns - 7;  // where the mode's text begins
  for (const auto& [line_number, column] : std::vector<std::pair<int, int>>{{1, 1001}, {123456, 1001}, {1, 12}}) {
    run_macro(("[line " + std::to_string(line_number) + "][column " + std::to_string(column) + "]").c_str());
    front_end_after_input();
    const std::string status = row_text(status_geometry.status_row, cell_screen.columns);
    const std::string numbers = std::to_string(line_number) + " ";
    EXPECT_NE(status.find(std::to_string(column)), std::string::npos) << status;
    EXPECT_EQ(status[static_cast<std::size_t>(mode - 1)], ' ') << "at " << line_number << ":" << column << ": " << status;
    EXPECT_NE(status.find(numbers), std::string::npos) << status;
  }
}

// The frame's title is the edition's product title, the line character
// and the document, and a "*" once it is modified; the program adds no
// name of its own after it.
TEST_F(UserWindowTest, TheTitleIsTheProductTitleAndTheDocument) {
  open({file_});
  const QString product = QString::fromStdString(edition_identity.product_title);
  QString title = frame_->windowTitle();
  EXPECT_TRUE(title.startsWith(product + QString::fromUtf8(" \u2500 "))) << title.toStdString();
  EXPECT_TRUE(title.endsWith("a.txt")) << title.toStdString();
  EXPECT_FALSE(title.contains("Scrivane")) << title.toStdString();
  to_text();
  QTest::keyClicks(frame_->edit_window(), "x");
  front_end_after_input();
  title = frame_->windowTitle();
  EXPECT_TRUE(title.endsWith("a.txt *")) << title.toStdString();
}

TEST_F(UserWindowTest, TheTreeViewIsReadableAndTakesTheKeys) {
  open({file_});
  to_text();
  std::ofstream(dir_ / "tree.txt") << "root\n  leaf\n";
  run_macro(("[treeview " + (dir_ / "tree.txt").string() + "]").c_str());
  QApplication::processEvents();
  TreeViewDialog* dialog = open_tree_view();
  ASSERT_NE(dialog, nullptr);
  EXPECT_GE(dialog->width(), 300);
  EXPECT_GE(dialog->height(), 200);
  EXPECT_EQ(QApplication::activeWindow(), dialog);
  EXPECT_EQ(QApplication::focusWidget(), dialog->tree());
  // A key goes to the tree, not into the document behind it.
  const std::string before = line(0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
  EXPECT_EQ(line(0), before);
  dialog->close();
}

TEST_F(UserWindowTest, ARecordingStoppedFromTheToolbarIsAWholeMacro) {
  open({file_});
  to_text();
  const fs::path record = dir_ / "rec.pro";
  run_macro(("[record " + record.string() + "]").c_str());
  QTest::keyClicks(frame_->edit_window(), "hi");
  QAction* button = front_end_menus()->toolbar_action(1016);
  ASSERT_NE(button, nullptr);
  button->trigger();
  QApplication::processEvents();
  std::ifstream in(record, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"hi\""), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '"') % 2, 0) << text;
}

}  // namespace
