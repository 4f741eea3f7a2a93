// The symbol table window offscreen: a symbol picked by letter and digit,
// by a click, and a page number typed within half a second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "editor/symbols/qt/symbol_table_dialog.h"
#include "platform/codec.h"

namespace fs = std::filesystem;

namespace {

std::string B(const char* utf8) { return platform::utf8_to_big5(utf8); }

// Gives each test a chooser over a freshly written file of 12 pages, enough for page numbers to
// need two digits.
class SymbolWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test programs running at once from sharing a file.
    file_ = fs::temp_directory_path() / ("scrivane_symbol_window_" + std::to_string(::getpid()) + ".dat");
    std::ofstream out(file_, std::ios::binary);
    for (int p = 0; p < 12; ++p) {
      // The top border, the numbers and the rule are the three lines grid passes over before the
      // symbols.
      out << B("┌─ page ─") << "\r\n  1  2\r\n" << B("├─") << "\r\n";
      // Each symbol is two Big5 bytes and a blank, which fills one cell of three bytes.
      out << B("， 、 。") << "\r\n" << B("甲 乙 丙") << (p == 11 ? B(" 末") : "") << "\r\n" << B("└─") << "\r\n";
    }
    out.close();
    chooser_.path = file_.string();
    build_symbol_index_from(file_);
  }
  void TearDown() override { fs::remove(file_); }
  // Records where each line with a "┌─" starts, taking the offset before the line is read. The
  // column is 0 because the pages begin at the left edge.
  void build_symbol_index_from(const fs::path& file) {
    chooser_.pages.clear();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (std::int64_t offset = 0; std::getline(in, line); offset = static_cast<std::int64_t>(in.tellg()))
      if (line.find("\xA2\x7A\xA2\x77") != std::string::npos) chooser_.pages.push_back({offset, 0});
  }
  fs::path file_;
  SymbolChooser chooser_;
};

TEST_F(SymbolWindowTest, LetterThenDigitPicksTheSymbol) {
  ASSERT_EQ(chooser_.page_count(), 12);
  SymbolTableDialog dialog(chooser_);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("符號表 ─ 1"));
  // B selects row 2 and 3 then means cell index 2, the third symbol of "甲 乙 丙".
  QTest::keyClick(dialog.ok_button(), Qt::Key_B);
  QTest::keyClick(dialog.ok_button(), Qt::Key_3);
  EXPECT_EQ(dialog.result_code(), 1);
  EXPECT_EQ(chooser_.chosen, B("丙"));
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SymbolWindowTest, AClickPicksTheCellUnderIt) {
  SymbolTableDialog dialog(chooser_);
  dialog.show();
  // The point lies in byte column 3, and 3 / 3 is cell 1.
  QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, dialog.cell_point(0, 1));
  EXPECT_EQ(dialog.result_code(), 1);
  EXPECT_EQ(chooser_.chosen, B("、"));
}

TEST_F(SymbolWindowTest, TypedPageNumbersTurnThePage) {
  SymbolTableDialog dialog(chooser_);
  dialog.show();
  // 12 pages: two digits are taken at once.
  QTest::keyClick(dialog.ok_button(), Qt::Key_1);
  // With 12 pages a number is complete at 12 / 10 + 1 = 2 digits, so the first one waits on the
  // timer.
  EXPECT_TRUE(dialog.page_timer().isActive());
  QTest::keyClick(dialog.ok_button(), Qt::Key_2);
  EXPECT_EQ(chooser_.page, 11);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("符號表 ─ 12"));
  // One digit waits half a second.
  QTest::keyClick(dialog.ok_button(), Qt::Key_3);
  EXPECT_EQ(chooser_.page, 11);
  // The limit of two seconds leaves ample room for the timer's 500 ms; page number 3 is index 2.
  QTRY_COMPARE_WITH_TIMEOUT(chooser_.page, 2, 2000);
  QTest::keyClick(dialog.ok_button(), Qt::Key_PageUp);
  EXPECT_EQ(chooser_.page, 1);
  // Escape is not handled by eventFilter and closes through QDialog, so the code stays at its
  // initial 2.
  QTest::keyClick(dialog.ok_button(), Qt::Key_Escape);
  EXPECT_EQ(dialog.result_code(), 2);
}

}  // namespace

// The application object must exist before a test creates a widget. Tests defined below main run
// too, as they are registered before main starts.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

// The row of column numbers is drawn whole, below the dialog's top edge.
TEST_F(SymbolWindowTest, TheColumnNumbersAreNotCutOffAtTheTop) {
  SymbolTableDialog dialog(chooser_);
  dialog.show();
  QApplication::processEvents();
  const QImage shot = dialog.grab().toImage();
  // A pixel near the top right corner, clear of the numbers, serves as the background colour.
  const QRgb background = shot.pixel(shot.width() - 2, 1);
  auto ink_in_row = [&](int y) {
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, y) != background) return true;
    return false;
  };
  // It stays at -1 when the top quarter of the picture is blank, which fails the first check
  // below.
  int first_ink = -1;
  for (int y = 0; y < shot.height() / 4 && first_ink < 0; ++y)
    if (ink_in_row(y)) first_ink = y;
  EXPECT_GE(first_ink, 4) << "the numbers start at the top edge";
  EXPECT_LT(first_ink, 30) << "no numbers drawn";
}

}  // namespace
