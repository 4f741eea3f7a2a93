// The tree dialog offscreen, opened by [treeview]: a line chosen with the
// space bar or a double click goes to %String, Esc gives "NULL".
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "editor/core/system_variables.h"
#include "editor/tests/engine_fixture.h"
#include "editor/treeview/qt/tree_view_dialog.h"

namespace fs = std::filesystem;

namespace {

// Drives the real dialog through the engine: a test runs [treeview] on a small file, acts on the
// widget and reads the answer from command_results. SetUp installs the window hook and writes a
// file named by process id, so that parallel runs don't share it. TearDown deletes a dialog still
// alive before it clears the hook and removes the file.
class TreeWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    install_tree_view_window();
    file_ = fs::temp_directory_path() / ("scrivane_tree_window_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file_) << "TITLE=Chapters\nOne\n    One.a\n    One.b\nTwo\n";
  }
  void TearDown() override {
    if (TreeViewDialog* d = open_tree_view()) delete d;
    treeview_window = nullptr;
    fs::remove(file_);
    EngineTest::TearDown();
  }
  fs::path file_;
};

TEST_F(TreeWindowTest, SpaceChoosesTheSelectedLine) {
  ASSERT_EQ(run("[treeview " + file_.string() + "]"), 0);
  TreeViewDialog* d = open_tree_view();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), "Chapters");
  QTreeWidget* tree = d->tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
  QTest::keyClick(tree, Qt::Key_Right, Qt::ControlModifier);  // every branch open
  EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
  // The choice follows the current item, so it is moved to the second child before Space is
  // pressed.
  tree->setCurrentItem(tree->topLevelItem(0)->child(1));
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_EQ(command_results.string_value, "One.b");
  // The dialog deletes itself on close through a deferred event, so open_tree_view turns null only
  // once events are processed.
  QApplication::processEvents();
  EXPECT_EQ(open_tree_view(), nullptr);
}

TEST_F(TreeWindowTest, DoubleClickChoosesAndEscCancels) {
  ASSERT_EQ(run("[treeview " + file_.string() + " Parts /expand]"), 0);
  TreeViewDialog* d = open_tree_view();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), "Parts");
  QTreeWidgetItem* two = d->tree()->topLevelItem(1);
  // The slot ignores the item passed with the signal and reads the current one, so the selection
  // has to be set first.
  d->tree()->setCurrentItem(two);
  emit d->tree()->itemDoubleClicked(two, 0);
  EXPECT_EQ(command_results.string_value, "Two");
  QApplication::processEvents();
  ASSERT_EQ(run("[treeview " + file_.string() + " /WC=300,200]"), 0);
  d = open_tree_view();
  ASSERT_NE(d, nullptr);
  // Both numbers lie below MIN_WIDTH and MIN_HEIGHT: the minimums apply to a computed size, not to
  // one given in the command.
  EXPECT_EQ(d->size(), QSize(300, 200));
  QTest::keyClick(d->tree(), Qt::Key_Escape);
  EXPECT_EQ(command_results.string_value, "NULL");
}

}  // namespace

int main(int argc, char** argv) {
  // Widgets need a QApplication, so it is created before a test can run and outlives them all.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
