// The recent-files window: its rows, OK on the selected row, and Clear
// deleting the file log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "editor/links/file_log.h"
#include "editor/links/qt/recent_file_dialog.h"

namespace fs = std::filesystem;

namespace {

// QApplication keeps a reference to argc and uses argv for as long as it lives, so these stand at
// file scope.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

TEST(RecentFileDialog, OkTakesTheSelectedRowAndClearDeletesTheLog) {
  QApplication app(argc, argv);
  // The process id in the folder name keeps test runs at the same time apart.
  const fs::path home = fs::temp_directory_path() / ("scrivane_recent_" + std::to_string(::getpid()));
  fs::create_directories(home);
  ::setenv("SCRIVANE_HOME", home.c_str(), 1);

  RecentFileDialog dialog({"0> a.txt           =>/x/", "1> b.txt           =>/y/"});
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("最近開啟的檔案"));
  ASSERT_EQ(dialog.list()->count(), 2);
  EXPECT_EQ(dialog.list()->currentRow(), 0);
  dialog.list()->setCurrentRow(1);
  // The slot is called directly, without exec, so no event loop has to run; accept still sets the
  // result.
  dialog.choose();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.chosen_row(), 1);

  // A real log with one row is written and loaded first, so the checks after Clear prove that both
  // the file and the rows in memory went.
  std::ofstream(home / "FILE.INI") << "1       0   2020/01/01 00:00:00 /x/a.txt\r\n";
  load_file_log();
  ASSERT_EQ(file_log.rows.size(), 1u);
  RecentFileDialog second(file_log_dialog_rows());
  // The button is found by its object name, not by its Chinese label.
  QTest::mouseClick(second.findChild<QPushButton*>("Clear"), Qt::LeftButton);
  EXPECT_EQ(second.chosen_row(), -1);
  EXPECT_FALSE(fs::exists(home / "FILE.INI"));
  EXPECT_TRUE(file_log.rows.empty());
  fs::remove_all(home);
}

}  // namespace
