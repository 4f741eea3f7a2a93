// The grid control under the offscreen platform: key sequences go in, the
// model is read back; cell texts show what paint draws.
#include "gui/hexeditor_grid.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "core/hex_text.h"
#include "tests/qt_app.h"
#include "tests/test_support.h"

namespace octrune {
namespace {

using test::App;
using test::Hex;

// Each test loads bytes into the editor behind the grid, sends keys, input method or mouse events
// to the widget, and reads the result back from the model or from CellText. Tests start in
// overwrite mode with the cursor in the hex area. Cursor, nibble, area and insert mode carry over
// from one step to the next, so the order of keys within a test matters.
class GridTest : public ::testing::Test, test::WithApp {
 protected:
  GridTest() {
    App();
    grid.resize(640, 400);
    grid.show();
    grid.setFocus();
    // This only permits insert mode; a test still has to press Insert to switch it on.
    grid.Editor().SetAllowInsertMode(true);
  }
  // The file goes straight into the model, so the grid is told afterwards through DataChanged. A
  // failed ASSERT here returns from Load only, not from the calling test.
  void Load(const std::string& bytes) {
    test::WriteFile(dir / "f.bin", bytes);
    ASSERT_TRUE(grid.Editor().LoadFromFile(dir / "f.bin"));
    grid.DataChanged();
  }
  // An empty buffer is answered without a read, because the optional that BufferFromFile returns
  // is dereferenced unchecked.
  std::string Data() {
    auto& e = grid.Editor();
    return e.DataSize() ? BytesToHex(*e.BufferFromFile(0, e.DataSize()), false) : "";
  }
  void Keys(const QString& text) { QTest::keyClicks(&grid, text); }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(&grid, key, mods);
  }

  test::ScratchFolder dir;
  test::ScratchFolder temp;
  // Declared after the folders: it needs temp's path when it is built, and it is destroyed before
  // either folder.
  THexEditorGrid grid{temp.path()};
};

TEST_F(GridTest, TypingHexAndCharactersInBothModes) {
  Load(Hex("00 00 00 00"));
  Keys("4a");  // overwrite mode, hex area
  EXPECT_EQ(Data(), "4A000000");
  EXPECT_EQ(grid.Editor().CursorPosition(), 1);
  Key(Qt::Key_Tab);  // to the character area
  EXPECT_TRUE(grid.Editor().InCharArea());
  // Bytes 1 and 2 become 78 79, which leaves the cursor on byte 3, where Z is inserted next.
  Keys("xy");
  EXPECT_EQ(Data(), "4A787900");
  Key(Qt::Key_Insert);
  ASSERT_TRUE(grid.Editor().InsertMode());
  EXPECT_EQ(grid.CaretStyle(), csLeftLine);
  Keys("Z");
  EXPECT_EQ(Data(), "4A78795A00");
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Data(), "4A787900");
  Key(Qt::Key_Home);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Data(), "787900");
  Key(Qt::Key_Insert);
  Key(Qt::Key_Delete);  // overwrite mode: Delete alone does nothing
  EXPECT_EQ(Data(), "787900");
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Data(), "7900");
}

// In Big5 the two characters are A4A4 and A4E5. The second event inserts behind the first, at byte
// 4, so the first 16 hex digits hold both pairs and 6162 follows.
TEST_F(GridTest, ChineseCharactersAreTypedAsBig5) {
  Load("ab");
  Key(Qt::Key_Tab);
  Key(Qt::Key_Insert);
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("中文"));
  QApplication::sendEvent(&grid, &composed);
  EXPECT_EQ(Data(), "A4A4A4E56162");  // Big5 display not needed to type it
  grid.SetEncodingStandard(esBig5);
  QApplication::sendEvent(&grid, &composed);
  EXPECT_EQ(Data().substr(0, 16), "A4A4A4E5A4A4A4E5");
}

// Overwriting stops at the end of the data: a character whose two bytes do
// not both fit is not typed, as its lead byte alone would end the file with
// half a character.
TEST_F(GridTest, OverwritingNearTheEndTypesOnlyWholeCharacters) {
  grid.SetEncodingStandard(esBig5);
  struct Case { const char* data; int at; const char* typed; const char* expected; };
  // With three bytes of data, a pair typed at 2 would need bytes 2 and 3, so nothing changes.
  // Typed at 1, the first pair fills bytes 1 and 2 and whatever follows is dropped, be it a pair
  // or a single x.
  const Case cases[] = {
      {"61 62 63", 2, "中", "616263"},
      {"61 62 63", 1, "中文", "61A4A4"},
      {"61 62 63", 0, "x中文", "78A4A4"},
      {"61 62 63", 1, "文x", "61A4E5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Load(Hex(c.data));
    // The arguments are byte 'at', the character area, the first nibble and no selecting.
    grid.Editor().MoveCursor(c.at, true, 0, false);
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8(c.typed));
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &grid, &composed);
    EXPECT_EQ(Data(), c.expected);
  }
}

// Overwriting needs a byte to change, so the first 41 is lost. After Tab the keys C and D are
// characters, giving 43 44 rather than one byte CD.
TEST_F(GridTest, EmptyBufferTakesTypingOnlyInInsertMode) {
  grid.Editor().NewBuffer("Untitled");
  grid.DataChanged();
  Keys("41");
  EXPECT_EQ(Data(), "");
  Key(Qt::Key_Insert);
  Keys("4142");
  EXPECT_EQ(Data(), "4142");
  Key(Qt::Key_Tab);
  Keys("CD");
  EXPECT_EQ(Data(), "41424344");
  EXPECT_TRUE(grid.Editor().Modified());
}

TEST_F(GridTest, NavigationKeys) {
  Load(std::string(100, 'a'));  // 16 bytes a row: rows 0 to 6
  auto& e = grid.Editor();
  struct Step { Qt::Key key; Qt::KeyboardModifiers mods; std::int64_t pos; int nibble; };
  // The steps form one chain, each starting where the last one ended. Down keeps the nibble (0 to
  // 16, still nibble 1), while Home and End reset it to 0. Moves past either end of the data stay
  // put, and Ctrl+Right goes to the last nibble of the row.
  const Step steps[] = {
      {Qt::Key_Right, Qt::NoModifier, 0, 1},   {Qt::Key_Right, Qt::NoModifier, 1, 0},
      {Qt::Key_Left, Qt::NoModifier, 0, 1},    {Qt::Key_Down, Qt::NoModifier, 16, 1},
      {Qt::Key_End, Qt::NoModifier, 31, 0},    {Qt::Key_Home, Qt::NoModifier, 16, 0},
      {Qt::Key_End, Qt::ControlModifier, 99, 0}, {Qt::Key_Down, Qt::NoModifier, 99, 0},
      {Qt::Key_Up, Qt::NoModifier, 83, 0},     {Qt::Key_Home, Qt::ControlModifier, 0, 0},
      {Qt::Key_Up, Qt::NoModifier, 0, 0},      {Qt::Key_Left, Qt::NoModifier, 0, 0},
      {Qt::Key_Right, Qt::ControlModifier, 15, 1},
  };
  for (const Step& s : steps) {
    Key(s.key, s.mods);
    EXPECT_EQ(e.CursorPosition(), s.pos) << s.key;
    EXPECT_EQ(e.Nibble(), s.nibble) << s.key;
  }
  // Columns 0 and 1 hold offset and marker, then come two columns a byte, so the low nibble of
  // byte 15 is column 33.
  EXPECT_EQ(grid.CursorColumn(), 2 + 2 * 15 + 1);
  Key(Qt::Key_T, Qt::ControlModifier);
  // Ctrl+T changes area but keeps the byte: characters start at column 35, so byte 15 is in column
  // 50.
  EXPECT_EQ(grid.CursorColumn(), 2 * 16 + 3 + 15);
  // Page Down moves by the visible rows less one, within the data.
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_PageDown);
  // Row 6 is the last one; with five visible rows the cursor would land on row 4, byte 64.
  EXPECT_EQ(e.CursorPosition(), std::min(6, grid.VisibleRows() - 1) * 16);
}

// In overwrite mode the caret stands on a byte and that byte is selected too: anchor 1 and caret 3
// give 1 to 3. In insert mode it stands between bytes, so two steps from 0 select only 0 and 1.
TEST_F(GridTest, ShiftSelectsFromTheAnchor) {
  Load("abcdefgh");
  auto& e = grid.Editor();
  Key(Qt::Key_Tab);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(e.SelStart(), 1);
  EXPECT_EQ(e.SelEnd(), 3);
  Key(Qt::Key_Left);  // a plain move ends it
  EXPECT_FALSE(e.HasSelection());
  // Insert mode: typing replaces the selection.
  Key(Qt::Key_Insert);
  Key(Qt::Key_Home);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(e.SelStart(), 0);
  EXPECT_EQ(e.SelEnd(), 1);
  Keys("Z");
  // Eight bytes are asked for, but only seven are left after Z replaced two.
  EXPECT_EQ(grid.Editor().BufferFromFile(0, 8).value(), "Zcdefgh");
}

TEST_F(GridTest, MouseClickAndDragSelect) {
  Load(std::string(40, 'q'));
  auto& e = grid.Editor();
  QFontMetrics fm(grid.font());
  const int w = fm.horizontalAdvance('w');
  const int h = fm.boundingRect("yY").height() + 2;
  // Offset column "0x00:" is 5 characters wide, the marker column one.
  auto hex_x = [&](int byte) {
    int x = 6 * w;
    for (int c = 2; c < 2 + 2 * byte; ++c) x += (c % 4 == 1) ? 2 * w : w;
    return x + w / 2;
  };
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(hex_x(3), h + h / 2));
  EXPECT_EQ(e.CursorPosition(), 19);
  QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, QPoint(hex_x(1), h / 2));
  // Built by hand so that the event reports the left button as held during the move.
  QMouseEvent move(QEvent::MouseMove, QPointF(hex_x(5), h / 2), grid.viewport()->mapToGlobal(QPointF(hex_x(5), h / 2)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid.viewport(), &move);
  QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(hex_x(5), h / 2));
  EXPECT_EQ(e.SelStart(), 1);
  EXPECT_EQ(e.SelEnd(), 5);
}

// A marker stores a row, not an offset: row 2 at 16 bytes a row brings the cursor back to byte 32.
TEST_F(GridTest, MarkersFollowCtrlDigits) {
  Load(std::string(64, 'm'));
  auto& e = grid.Editor();
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(e.Marker(3), 2);
  EXPECT_EQ(grid.CellText(1, 2), "3");
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(e.CursorPosition(), 32);
}

TEST_F(GridTest, CellTexts) {
  // Seventeen bytes, so row 1 holds only the y and its second character cell is past the end.
  Load(Hex("41 0A E9 00") + std::string(12, 'x') + "y");
  const int c0 = 2 * 16 + 3;  // first character column
  EXPECT_EQ(grid.CellText(0, 0), "0x00:");
  EXPECT_EQ(grid.CellText(0, 1), "0x10:");
  EXPECT_EQ(grid.CellText(2, 0), "4");
  EXPECT_EQ(grid.CellText(3, 0), "1");
  EXPECT_EQ(grid.CellText(c0, 0), "A");
  EXPECT_EQ(grid.CellText(c0 + 1, 0), ".");  // masked white space
  EXPECT_EQ(grid.CellText(c0 + 2, 0), QString::fromUtf8("é"));
  EXPECT_EQ(grid.CellText(c0 + 1, 1), " ");  // past the end
  grid.Editor().SetSwapNibbles(true);
  EXPECT_EQ(grid.CellText(2, 0), "1");
  grid.Editor().SetSwapNibbles(false);
  grid.Editor().SetTranslation(ttEBCDIC);
  EXPECT_EQ(grid.CellText(c0, 0), ".");  // 41 has no EBCDIC character
  grid.Editor().SetTranslation(ttAnsi);
  grid.SetOffsetDisplay(odDec);
  EXPECT_EQ(grid.CellText(0, 1), "16:");
  grid.SetOffsetDisplay(odOctal);
  EXPECT_EQ(grid.CellText(0, 1), "o 020:");

  // An empty buffer still shows row 0, with a one-digit offset and a blank hex cell.
  grid.Editor().NewBuffer("Untitled");
  grid.DataChanged();
  EXPECT_EQ(grid.CellText(0, 0), "o 0:");
  grid.SetOffsetDisplay(odHex);
  EXPECT_EQ(grid.CellText(0, 0), "0x0:");
  EXPECT_EQ(grid.CellText(2, 0), "   ");
}

TEST_F(GridTest, Big5CharactersSpanTheirTwoCells) {
  // A, then two characters, then a lead byte that ends the row and pairs
  // with the first byte of the next.
  Load("A" + Hex("A4 A4 A4 E5") + std::string(10, 'x') + Hex("A4 A4"));
  const int c0 = 2 * 16 + 3;
  grid.SetEncodingStandard(esBig5);
  const QString zhong = QString::fromUtf8("中"), wen = QString::fromUtf8("文");
  EXPECT_EQ(grid.CellText(c0, 0), "A");
  EXPECT_EQ(grid.CellText(c0 + 1, 0), zhong);
  EXPECT_EQ(grid.CellText(c0 + 2, 0), zhong);
  EXPECT_EQ(grid.CellText(c0 + 3, 0), wen);
  EXPECT_EQ(grid.CellText(c0 + 4, 0), wen);
  EXPECT_EQ(grid.CellText(c0 + 15, 0), zhong);
  EXPECT_EQ(grid.CellText(c0, 1), zhong);
  // Scrolled so that the second row is parsed on its own, it still pairs.
  grid.SetBytesPerLine(1);
  // At one byte a row, byte 16 is row 16 and the character column is 5; its lead byte is in the
  // row above.
  EXPECT_EQ(grid.CellText(2 + 2 + 1 + 0, 16), zhong);
}

TEST_F(GridTest, BytesPerLineOutOfRangeChangesNothing) {
  Load(std::string(64, 'b'));
  EXPECT_FALSE(grid.SetBytesPerLine(257));
  EXPECT_EQ(grid.LastError(), "Invalid BytesPerLine argument");
  EXPECT_EQ(grid.BytesPerLine(), 16);
  EXPECT_TRUE(grid.SetBytesPerLine(32));
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.CellText(0, 1), "0x20:");
}

TEST_F(GridTest, HugeSparseFileScrollsToItsEnd) {
  // 3 GiB and 5 bytes make 3221225477 rows at one byte each, beyond a 32-bit int. The last offset
  // is therefore 0xC0000004.
  const long long size = (3LL << 30) + 5;
  test::MakeSparseFile(dir / "big.bin", size, "END!!");
  ASSERT_TRUE(grid.Editor().LoadFromFile(dir / "big.bin"));
  grid.DataChanged();
  ASSERT_TRUE(grid.SetBytesPerLine(1));  // more rows than a scroll bar counts
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(grid.Editor().CursorPosition(), size - 1);
  EXPECT_EQ(grid.CursorRow(), size - 1);
  EXPECT_GE(grid.TopRow() + grid.VisibleRows(), size);
  EXPECT_EQ(grid.CellText(0, size - 1), "0xC0000004:");
  EXPECT_EQ(grid.CellText(5, size - 1), "!");
  Keys("3f");
  EXPECT_EQ(grid.Editor().GetByte(size - 1), 0x3F);
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(grid.TopRow(), 0);
}

// The signal is not emitted inside the key handling: two digits leave the count at 0, and one pass
// of the event loop delivers a single signal for both.
TEST_F(GridTest, StateChangesArriveAfterTheOperationMerged) {
  Load("abc");
  int count = 0;
  QObject::connect(&grid, &THexEditorGrid::StateChanged, [&] { ++count; });
  Keys("41");
  EXPECT_EQ(count, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace octrune
