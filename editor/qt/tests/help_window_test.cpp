// [help WORD] in the window as a user types it on the command line: the
// help text is found under the name the suite ships it with, at the word's
// own entry (else the first place that holds it); without a help text nothing is made in its
// place.
#include <QApplication>
#include <QTest>

#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/qt/tests/window_fixture.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

class HelpWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    platform::set_program_folder(SCRIVANE_BIN_DIR);
  }
  void TearDown() override {
    EditorWindowTest::TearDown();
    platform::set_program_folder(SCRIVANE_BIN_DIR);
  }
  // Types the text into whatever holds the focus and presses Enter.
  static void type_command(const char* text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  }
  std::string message() { return row_text(status_geometry.third_row, cell_screen.columns); }
};

TEST_F(HelpWindowTest, HelpOnTheCommandLineFindsTheWordInTheShippedHelpText) {
  open({file_});
  type_command("help save");
  ASSERT_NE(current_document, nullptr);
  const std::string name = current_document->name;
  ASSERT_GE(name.size(), 13u);
  EXPECT_EQ(name.substr(name.size() - 13), "/scrivane.txt") << name;
  EXPECT_EQ(fs::path(name).parent_path(), fs::path(SCRIVANE_BIN_DIR)) << name;
  commit_current_line();
  const std::string line = read_line_text(*current_document, current_document->current_line);
  const int column = current_document->cursor_column;
  ASSERT_GE(column, 1);
  EXPECT_EQ(line.substr(static_cast<std::size_t>(column) - 1, 6), "[save]") << line;
  // The command's own entry, not the introduction's mention of it.
  EXPECT_EQ(line.rfind("[save]  ", 0), 0u) << line;
  EXPECT_EQ(message().find("Not found"), std::string::npos) << message();
  EXPECT_FALSE(fs::exists(fs::path(SCRIVANE_BIN_DIR) / "SCRIVANE.TXT"));
}

TEST_F(HelpWindowTest, WithoutAHelpTextNothingIsOpenedInItsPlace) {
  const fs::path empty = dir_ / "program";
  fs::create_directories(empty);
  open({file_});
  platform::set_program_folder(empty);
  const int documents = document_count;
  const std::string before = current_document->name;
  type_command("help save");
  EXPECT_EQ(document_count, documents);
  EXPECT_EQ(current_document->name, before);
  EXPECT_TRUE(fs::is_empty(empty));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
