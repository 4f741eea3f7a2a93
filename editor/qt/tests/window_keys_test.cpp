// Keys sent to the real window go through the keyboard layer and the key
// table: editing keys, function keys, Alt and Ctrl keys, the wheel, text
// from an input method or from key presses that carry Chinese, and the
// input method's composition drawn at the caret.
#include <QInputMethodEvent>
#include <QTest>
#include <QWheelEvent>

#include "editor/command/interpreter.h"
#include "editor/command/key_table.h"
#include "editor/document/document_ring.h"
#include "editor/document/current_line.h"
#include "editor/document/journal_line_edits.h"
#include "editor/shell/window_display.h"
#include "editor/qt/tests/window_fixture.h"
#include "common/testing/big5_round_trip.h"
#include "platform/codec.h"

using namespace window_test;

namespace {

void bind(const char* key, const char* macro) {
  const int row = find_key_row(key);
  ASSERT_GE(row, 0) << key;
  key_table()[row].macro = macro;
  key_table()[row].has_macro = true;
}

TEST_F(EditorWindowTest, EditingKeysDoWhatTheKeyTableSays) {
  std::ofstream(file_, std::ios::binary) << "abcd\r\nsecond\r\n";
  open({file_});
  to_text();
  Velnor* edit = frame_->edit_window();
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(row_text(0, 5), "abc  ");
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(row_text(0, 3), "bc ");
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Right);
  EXPECT_EQ(caret(), std::make_pair(1, 1));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(row_text(1, 2), "s ");
  EXPECT_EQ(row_text(2, 5), "econd");
  EXPECT_EQ(caret(), std::make_pair(2, 0));
  // Composed text from an input method is typed as Big5.
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("中文"));
  QApplication::sendEvent(edit, &composed);
  EXPECT_EQ(row_text(2, 9), "\xA4\xA4\xA4\xE5" "econd");
  EXPECT_EQ(caret(), std::make_pair(2, 4));
  QTest::keyClick(edit, Qt::Key_Left);
  QTest::keyClick(edit, Qt::Key_Backspace);  // the whole character goes
  EXPECT_EQ(row_text(2, 7), "\xA4\xE5" "econd");
}

TEST_F(EditorWindowTest, FunctionAltAndCtrlKeysRunTheirDefinitions) {
  std::ofstream(file_, std::ios::binary) << "one\r\ntwo\r\n";
  open({file_});
  to_text();
  bind("f5", "'F5'");
  bind("a-x", "'AX'");
  bind("c-f7", "'CF7'");
  Velnor* edit = frame_->edit_window();
  QTest::keyClick(edit, Qt::Key_F5);
  QTest::keyClick(edit, Qt::Key_X, Qt::AltModifier);
  QTest::keyClick(edit, Qt::Key_F7, Qt::ControlModifier);
  EXPECT_EQ(row_text(0, 10), "F5AXCF7one");
  // Shifted letters type capitals; Ctrl+Backspace deletes the line.
  QTest::keyClick(edit, Qt::Key_A, Qt::ShiftModifier);
  EXPECT_EQ(row_text(0, 3), "F5A");
  QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(row_text(0, 3), "two");
}

std::string first_line() {
  commit_current_line();
  return read_line_text(*current_document, 0);
}

std::string message_row() { return row_text(status_geometry.third_row, cell_screen.columns); }

// However Chinese comes (a Unicode key of xdotool or an on-screen keyboard
// on a key code no layout names, a key without a code, a layout's key, an
// input method's commit), it is typed as Big5 and one undo takes the
// character back whole. A character without a Big5 code is named on the
// message line, never dropped in silence.
TEST_F(EditorWindowTest, ChineseTypedByAnyMeansArrivesAsBig5) {
  std::ofstream(file_, std::ios::binary) << "\r\n";
  open({file_});
  to_text();
  Velnor* edit = frame_->edit_window();
  const struct {
    const char* how;
    int key;
    quint32 native_code;
  } presses[] = {
      {"a Unicode key on a spare key code", 0x4E2D, 248},
      {"a Unicode key without a key code", 0x4E2D, 0},
      {"a layout's character on a letter key", Qt::Key_A, 38},
  };
  for (const auto& p : presses) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent key(type, p.key, Qt::NoModifier, p.native_code, 0, 0, QString::fromUtf8("中"));
      QApplication::sendEvent(edit, &key);
    }
    EXPECT_EQ(first_line(), "\xA4\xA4") << p.how;
    run_macro("[undo]");
    EXPECT_EQ(first_line(), "") << p.how;
  }
  // A snowman and an emoji have no Big5 code: the message names them; the
  // characters around them are typed.
  QKeyEvent snowman(QEvent::KeyPress, 0x2603, Qt::NoModifier, 248, 0, 0, QString::fromUtf8("\u2603"));
  QApplication::sendEvent(edit, &snowman);
  EXPECT_EQ(first_line(), "");
  EXPECT_NE(message_row().find("U+2603"), std::string::npos) << message_row();
  QInputMethodEvent committed;
  committed.setCommitString(QString::fromUtf8("天\U0001F600氣"));
  QApplication::sendEvent(edit, &committed);
  EXPECT_EQ(first_line(), "\xA4\xD1\xAE\xF0");
  EXPECT_NE(message_row().find("U+1F600"), std::string::npos) << message_row();
}

// Text an input method commits in the form the editor gives its own text
// to others (user-defined characters in the Private Use Area, one of two
// codes of a character with a variation selector after it) is typed as
// the Big5 it stands for; a selector after any other character changes
// nothing and is no missing character.
TEST_F(EditorWindowTest, InputMethodTextKeepsEveryBig5Code) {
  std::ofstream(file_, std::ios::binary) << "\r\n";
  open({file_});
  to_text();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  std::vector<std::string> lines = testing_support::big5_round_trip_lines();
  lines.pop_back();  // a half character is typed as the lead of the next
  for (const std::string& line : lines) {
    QInputMethodEvent committed;
    committed.setCommitString(QString::fromStdString(platform::big5_to_utf8(line)));
    QApplication::sendEvent(focus, &committed);
    EXPECT_TRUE(first_line() == line) << "from the code " << std::hex << (line[0] & 0xFF) << (line[1] & 0xFF);
    run_macro("[line 1][column 1][erase end line]");
  }
  QInputMethodEvent selected;
  selected.setCommitString(QString::fromUtf8("中\uFE00文"));
  QApplication::sendEvent(focus, &selected);
  EXPECT_EQ(first_line(), "\xA4\xA4\xA4\xE5");
  EXPECT_EQ(message_row().find("U+"), std::string::npos) << message_row();
}

// The input method's composition shows at the caret, underlined with its
// cursor, without entering the text; near the right edge it moves left to
// stay whole; the commit types it and the composition goes.
TEST_F(EditorWindowTest, TheCompositionShowsAtTheCaretUntilCommitted) {
  std::ofstream(file_, std::ios::binary) << "\r\n\r\n";
  open({file_});
  to_text();
  Velnor* edit = frame_->edit_window();
  const int w = edit->cell_width(), underline = edit->char_height() - 1;
  const QRgb background = edit->grab().toImage().pixel(10 * w + 1, underline);
  // Whether the cells [first, last) of a row are underlined.
  const auto underlined = [&](int row, int first, int last) {
    const QImage shown = edit->grab().toImage();
    for (int x = first * w; x < last * w; ++x)
      if (shown.pixel(x, row * edit->row_height() + underline) == background) return false;
    return true;
  };
  const auto compose = [&](const char* text, int cursor) {
    QInputMethodEvent composing(QString::fromUtf8(text), {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, cursor, 1)});
    QApplication::sendEvent(edit, &composing);
  };
  compose("ㄓㄨㄥ", 3);  // three Zhuyin symbols: six cells
  EXPECT_TRUE(underlined(0, 0, 6));
  EXPECT_FALSE(underlined(0, 6, 7));
  EXPECT_EQ(first_line(), "");
  // Its cursor stands after the third symbol.
  EXPECT_NE(edit->grab().toImage().pixel(6 * w, underline / 2), background);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("中"));
  QApplication::sendEvent(edit, &commit);
  EXPECT_EQ(first_line(), "\xA4\xA4");
  EXPECT_TRUE(edit->preedit().isEmpty());
  EXPECT_FALSE(underlined(0, 2, 6));
  // Near the right edge the composition ends at the grid's edge.
  const int columns = cell_screen.columns;
  run_macro(("[line 2][column " + std::to_string(columns - 1) + "]").c_str());
  front_end_after_input();
  compose("ㄓㄨㄥ", 3);
  EXPECT_TRUE(underlined(1, columns - 6, columns)) << "cut at the right edge";
  compose("", 0);
  EXPECT_FALSE(underlined(1, columns - 6, columns));
}

TEST_F(EditorWindowTest, TheWheelRunsTheMouseWheelKeys) {
  open({file_});
  to_text();
  bind("mouse-wd", "'D'");
  bind("mouse-wu", "'U'");
  Velnor* edit = frame_->edit_window();
  const QPointF at(5, 5);
  QWheelEvent away(at, edit->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit, &away);
  QWheelEvent towards(at, edit->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit, &towards);
  EXPECT_EQ(row_text(0, 3), "DU\xA4");
}

TEST_F(EditorWindowTest, AQuestionOnTheMessageLineWaitsForItsKey) {
  open({file_});
  to_text();
  Velnor* edit = frame_->edit_window();
  QTest::keyClicks(edit, "x");
  // [q] on the changed file asks; N keeps it open and changed.
  QTimer::singleShot(20, edit, [edit] { QTest::keyClick(edit, Qt::Key_N); });
  run_macro("[q]");
  ASSERT_EQ(document_count, 1);
  EXPECT_EQ(row_text(0, 2), "x\xA4");
  // Keys that are not answers are passed over, Enter too (no answer
  // discards by default); Esc cancels as well.
  QTimer::singleShot(20, edit, [edit] {
    QTest::keyClick(edit, Qt::Key_Z);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
  });
  run_macro("[q]");
  EXPECT_EQ(document_count, 1);
  error_number = 0;
}

}  // namespace
