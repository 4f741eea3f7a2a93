// The main window as a user drives it, each test in a process of its own
// (test_per_process_main), keys sent to the widget that has the focus:
// a match found far from the top, a position gone to and a jump are
// scrolled into view by the command itself, not by the next key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/command_line.h"
#include "gui/sample1.h"
#include "tests/scripted_dialogs.h"
#include "tests/test_support.h"

namespace octrune {
namespace {

TEST(MovesOutsideTheGrid, ScrollTheGridToTheCursor) {
  test::ScratchFolder dir, temp;
  std::string data(100000, 'x');
  data.replace(80000, 6, "needle");
  test::WriteFile(dir / "big.bin", data);
  Script script;
  TForm1 form(temp.path(), std::make_unique<ScriptedDialogs>(script));
  form.show();
  ASSERT_EQ(form.ApplyCommandLine(ParseCommandLine({(dir / "big.bin").string()})), 0);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.HexEditor1->setFocus();
  THexEditorGrid& grid = *form.HexEditor1;
  ASSERT_EQ(grid.TopRow(), 0);
  const auto cursor_in_view = [&] {
    QCoreApplication::processEvents();  // as the event loop runs after each key
    const std::int64_t row = grid.Editor().CursorPosition() / grid.BytesPerLine();
    return row >= grid.TopRow() && row < grid.TopRow() + grid.VisibleRows();
  };
  const struct {
    const char* answer;
    Qt::Key key;
    std::int64_t cursor;
  } moves[] = {
      {"tneedle", Qt::Key_F, 80005},  // Find: the match selected, its end the cursor
      {"20", Qt::Key_G, 20},          // Goto back to the top
      {"0x15000", Qt::Key_G, 0x15000},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.answer);
    script.inputs.push_back(QString(m.answer));
    QTest::keyClick(QApplication::focusWidget(), m.key, Qt::ControlModifier);
    EXPECT_EQ(grid.Editor().CursorPosition(), m.cursor);
    EXPECT_TRUE(cursor_in_view()) << "top row " << grid.TopRow();
  }
  EXPECT_TRUE(script.errors.isEmpty()) << script.errors.join("|").toStdString();
}

}  // namespace
}  // namespace octrune
