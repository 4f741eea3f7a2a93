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

#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/document/journal_line_edits.h"
#include "editor/links/document_links.h"
#include "editor/menus/menu_model.h"
#include "editor/qt/qt_menus.h"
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

TEST_F(UserWindowTest, TheTitleNamesTheProgramOnce) {
  open({file_});
  const QString title = frame_->windowTitle();
  EXPECT_TRUE(title.contains("a.txt")) << title.toStdString();
  // The desktop adds the program's name to a title that does not end with it.
  const QString program = QGuiApplication::applicationDisplayName();
  const QString shown = program.isEmpty() || title.endsWith(program) ? title : title + " \u2014 " + program;
  EXPECT_EQ(shown.count("Scrivane"), 1) << shown.toStdString();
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
