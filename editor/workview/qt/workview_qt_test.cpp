// The work view's dock offscreen: shown by WORKVIEW ON, a document opened
// from it with the space bar, an open-documents branch expanded, an item
// of a closed branch selected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "editor/tests/engine_fixture.h"
#include "editor/workview/qt/workview_dock.h"
#include "editor/workview/workview.h"
#include "platform/codec.h"

namespace fs = std::filesystem;

namespace {

class WorkViewWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    file_ = fs::temp_directory_path() / ("scrivane_workview_window_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file_) << "from the work view\n";
    frame_ = new QMainWindow();
    frame_->setCentralWidget(new QWidget(frame_));
    install_workview_panel(frame_, [](const std::function<void()>& f) { f(); });
    frame_->show();
    open_document_lines("first.txt", {"x"});
  }
  void TearDown() override {
    delete frame_;
    workview_window = WorkViewWindow{};
    fs::remove(file_);
    EngineTest::TearDown();
  }
  fs::path file_;
  QMainWindow* frame_ = nullptr;
};

TEST_F(WorkViewWindowTest, SpaceOpensTheDocumentOfTheSelectedItem) {
  ASSERT_EQ(run("[set workview on]"), 0);
  WorkViewDock* dock = workview_dock();
  ASSERT_NE(dock, nullptr);
  EXPECT_TRUE(dock->isVisible());
  QTreeWidget* tree = dock->tree();
  EXPECT_EQ(tree->topLevelItemCount(), 7);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8("目前編輯的檔案"));
  ASSERT_EQ(run("[workview.add ROOT, Tools][workview.add Tools, Notes, " + file_.string() + "]"), 0);
  ASSERT_EQ(tree->topLevelItemCount(), 8);
  QTreeWidgetItem* notes = dock->view_of(find_workview_item("Notes"));
  ASSERT_NE(notes, nullptr);
  // Selecting an item of a closed branch opens the branch inside Qt's own
  // work, which goes on with the branch's items: the tree must not be
  // rebuilt (its items deleted) until that is over.
  int resets = 0;
  QObject::connect(tree->model(), &QAbstractItemModel::modelAboutToBeReset, [&] { ++resets; });
  tree->setCurrentItem(notes);
  EXPECT_EQ(resets, 0);
  QApplication::processEvents();
  ASSERT_EQ(tree->currentItem(), dock->view_of(find_workview_item("Notes")));
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_EQ(current_document->name, file_.string());
  // The open documents, listed when the branch opens.
  tree->topLevelItem(0)->setExpanded(true);
  QApplication::processEvents();
  QTreeWidgetItem* open = dock->tree()->topLevelItem(0);
  ASSERT_EQ(open->childCount(), 2);
  EXPECT_EQ(open->child(0)->toolTip(0).toStdString(), file_.string());
  ASSERT_EQ(run("[set workview off]"), 0);
  EXPECT_FALSE(dock->isVisible());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
