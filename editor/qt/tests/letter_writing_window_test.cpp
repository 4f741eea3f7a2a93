// The window as someone writing a letter uses it, with the shipped profile:
// the keys pressed by habit, everything cut and pasted back, a pop-up a
// macro shows, the status line far down a long file and a drag. Keys and
// the mouse go to the widget that has the focus.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include "editor/command/interpreter.h"
#include "editor/command/key_codes.h"
#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/marks.h"
#include "editor/document/undo_journal.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/text_windows.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

constexpr const char* kLetter = "alpha beta gamma\r\ndelta epsilon zeta\r\n";

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LetterWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    EditorWindowTest::SetUp();
  }
  void start_on(const std::string& bytes) {
    std::ofstream(file_, std::ios::binary) << bytes;
    open({file_});
    to_text();
    ASSERT_EQ(QApplication::focusWidget(), frame_->edit_window());
  }
  // Where the keys go: the widget with the focus. A box that closed hands
  // the focus back to the window it covered, as the window manager does.
  static QWidget* focus() {
    if (!QApplication::focusWidget()) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && dynamic_cast<FrameWindow*>(w)) w->activateWindow();
      QApplication::processEvents();
    }
    return QApplication::focusWidget();
  }
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focus(), key, modifiers);
    QApplication::processEvents();
  }
  std::vector<std::string> undefined_key_boxes() const {
    std::vector<std::string> said;
    for (const std::string& t : boxes_->texts)
      if (t.find("has no macro") != std::string::npos) said.push_back(t);
    return said;
  }
  static std::string line(int n) {
    commit_current_line();
    return read_line_text(*current_document, n);
  }
  static std::string mark() {
    if (no_mark_set()) return "none";
    const Mark& m = *current_mark;
    return std::to_string(m.top_line) + "," + std::to_string(m.left_column) + "-" + std::to_string(m.bottom_line) +
           "," + std::to_string(m.right_column);
  }
  // The character and attribute bytes of a display row.
  static std::string display_row(int row) {
    unsigned char cells[2 * 512];
    const int got = read_display_cells(cells, 2 * cell_screen.columns, row, 0);
    return std::string(reinterpret_cast<const char*>(cells), static_cast<std::size_t>(std::max(got, 0)));
  }
};

// --- the keys a desktop user presses by habit ---------------------------------

struct HabitKey {
  const char* how;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int column;                 // where the cursor stands on line 0 first
  const char* expected;       // what the key did, as result() tells it
};

class HabitKeyTest : public LetterWindowTest, public ::testing::WithParamInterface<HabitKey> {};

// None of them stops the user with the box that says a key has no macro;
// each does the work its habit expects. A dialog or menu it opens is
// closed and named.
TEST_P(HabitKeyTest, DoesItsWorkWithoutABox) {
  const HabitKey& k = GetParam();
  start_on(kLetter);
  // Ctrl+W closes a second document, which leaves the first.
  if (std::string(k.how) == "CtrlW") run_macro(("[e " + (dir_ / "other.txt").string() + "][cursor data]").c_str());
  run_macro(("[top][column " + std::to_string(k.column + 1) + "]").c_str());
  ASSERT_EQ(current_document->cursor_column, k.column);
  std::string opened;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      opened = "menu";
      menu->close();
    } else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
               dialog && !qobject_cast<QMessageBox*>(dialog)) {
      opened = "dialog";
      dialog->reject();
    }
  });
  closer.start(10);
  const int documents = document_count;
  press(k.key, k.modifiers);
  if (k.modifiers & Qt::ShiftModifier) press(k.key, k.modifiers);  // marking goes on by words
  closer.stop();
  std::string result;
  const bool boxed = !boxes_->texts.empty() && undefined_key_boxes().empty();
  // The print dialog, or its box when the machine has no printer.
  if (std::string(k.how) == "CtrlP" && (opened == "dialog" || boxed)) result = "print";
  else if (!opened.empty()) result = opened;
  else if (boxed) result = "box " + boxes_->texts.front();
  else if (current_document->name.find("NONAME") != std::string::npos) result = "new document";
  else if (document_count < documents) result = "closed";
  else result = "column " + std::to_string(current_document->cursor_column) + " mark " + mark() + " line " + line(0);
  EXPECT_EQ(result, k.expected);
  EXPECT_EQ(undefined_key_boxes(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HabitKeyTest,
    ::testing::Values(
        HabitKey{"CtrlRight", Qt::Key_Right, Qt::ControlModifier, 0, "column 6 mark none line alpha beta gamma"},
        HabitKey{"CtrlLeft", Qt::Key_Left, Qt::ControlModifier, 12, "column 6 mark none line alpha beta gamma"},
        HabitKey{"CtrlShiftRightTwice", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 0,
                 "column 9 mark 0,0-0,9 line alpha beta gamma"},
        HabitKey{"CtrlShiftLeftTwice", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, 12,
                 "column 4 mark 0,0-0,4 line alpha beta gamma"},
        HabitKey{"CtrlDelete", Qt::Key_Delete, Qt::ControlModifier, 6, "column 6 mark none line alpha  gamma"},
        HabitKey{"CtrlDeleteAtTheLineEnd", Qt::Key_Delete, Qt::ControlModifier, 16,
                 "column 17 mark none line alpha beta gamma delta epsilon zeta"},
        HabitKey{"CtrlF", Qt::Key_F, Qt::ControlModifier, 0, "dialog"},
        HabitKey{"CtrlH", Qt::Key_H, Qt::ControlModifier, 0, "dialog"},
        HabitKey{"CtrlN", Qt::Key_N, Qt::ControlModifier, 0, "new document"},
        HabitKey{"CtrlP", Qt::Key_P, Qt::ControlModifier, 0, "print"},
        HabitKey{"CtrlW", Qt::Key_W, Qt::ControlModifier, 0, "closed"},
        HabitKey{"F1", Qt::Key_F1, Qt::NoModifier, 0, "menu"}),
    [](const ::testing::TestParamInfo<HabitKey>& info) { return std::string(info.param.how); });

// --- everything cut, and pasted back ---------------------------------------------

struct CutAndPaste {
  const char* how;
  const char* before;  // the file's bytes; null: no file yet
  bool paste_lines;    // Ctrl+V after the cut of everything
  const char* saved;
};

class CutAndPasteTest : public LetterWindowTest, public ::testing::WithParamInterface<CutAndPaste> {};

// Ctrl+A, Ctrl+X (and Ctrl+V), Ctrl+S: a text cut whole saves as an empty
// file, and pasted back it is the same bytes; lines pasted into a new
// document add no empty line.
TEST_P(CutAndPasteTest, GivesBackWhatItTook) {
  const CutAndPaste& c = GetParam();
  if (c.before) {
    start_on(c.before);
  } else {
    fs::remove(file_);
    open({file_});
    to_text();
    QApplication::clipboard()->setText(QString::fromLatin1("one\ntwo\n"));
  }
  if (c.before) {
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_X, Qt::ControlModifier);
  }
  if (c.paste_lines) press(Qt::Key_V, Qt::ControlModifier);
  press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(file_bytes(file_), c.saved);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CutAndPasteTest,
    ::testing::Values(CutAndPaste{"CutAll", "a\r\nb\r\n", false, ""},
                      CutAndPaste{"CutAllAndPasteBack", "a\r\nb\r\n", true, "a\r\nb\r\n"},
                      CutAndPaste{"CutAllOfOneEmptyLineAndPasteBack", "\r\n", true, "\r\n"},
                      CutAndPaste{"PasteLinesIntoANewDocument", nullptr, true, "one\r\ntwo\r\n"}),
    [](const ::testing::TestParamInfo<CutAndPaste>& info) { return std::string(info.param.how); });

// A cut larger than the undo journal asks first, every time: No leaves the
// text and the clipboard, Yes cuts; the undo after it says it can take
// nothing back, and the text pasted back saves as it was.
TEST_F(LetterWindowTest, ACutBeyondTheUndoJournalAsksAndItsUndoSaysSo) {
  std::string letter;
  for (int i = 0; i < 200; ++i) letter += "line " + std::to_string(i) + " of a long letter\r\n";
  start_on(letter);
  undo_byte_limit = 1024;  // the journal holds less than the letter
  QApplication::clipboard()->setText("before");
  const std::string question = message_file_text(292);
  ASSERT_FALSE(question.empty());
  press(Qt::Key_A, Qt::ControlModifier);
  boxes_->answers = {QMessageBox::No};
  press(Qt::Key_X, Qt::ControlModifier);
  ASSERT_EQ(boxes_->texts, std::vector<std::string>{question});
  EXPECT_EQ(current_document->line_count, 200);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
  boxes_->answers = {QMessageBox::Yes};
  press(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(boxes_->texts.size(), 2u) << "No is no leave for the next cut";
  EXPECT_EQ(line(0), "");
  EXPECT_EQ(QApplication::clipboard()->text().size(), static_cast<qsizetype>(letter.size() - 200));
  press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(message_line.shown, message_file_text(290));
  EXPECT_EQ(line(0), "");
  press(Qt::Key_V, Qt::ControlModifier);
  press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(file_bytes(file_), letter);
}

// --- a macro's pop-up window and [fill ] ------------------------------------------

// [waitkey] shows what the macro drew before it waits: the pop-up and its
// text are on the screen while the user reads them.
TEST_F(LetterWindowTest, WaitkeyShowsThePopupBeforeItWaits) {
  start_on(kLetter);
  std::string shown;
  QTimer reader;
  QObject::connect(&reader, &QTimer::timeout, [&] {
    if (in_key_read == 0) return;
    reader.stop();
    for (int r = 0; r < cell_screen.rows; ++r) shown += row_text(r, cell_screen.columns) + "\n";
    QTest::keyClick(focus(), Qt::Key_X);
  });
  reader.start(10);
  run_macro("[window 2,5,8,40,Notes]'hello'[waitkey][close]");
  EXPECT_NE(shown.find("hello"), std::string::npos) << shown;
}

// Beside a pop-up over Chinese text, no byte is drawn paired with a byte
// of another character. The screen is painted in runs of one colour, the
// shadow's its own: each run, read from its first cell, holds whole
// characters of the text or blanks outside the window's body.
TEST_F(LetterWindowTest, APopupCutsNoCharacterBesideIt) {
  std::string text;
  for (int i = 0; i < 6; ++i) text += "\xA4\xA4\xA4\xE5\xA4\xA4\xA4\xE5\xA4\xA4\xA4\xE5\xA4\xA4\xA4\xE5\xA4\xA4\xA4\xE5\r\n";
  start_on(text);
  for (const char* window : {"[window 1,4,4,11,T]", "[window 1,5,4,12,T]"}) {
    run_macro(window);
    const TextWindow* w = top_popup_window();
    ASSERT_NE(w, nullptr) << window;
    for (int r = w->top; r <= w->bottom; ++r) {
      const std::string cells = display_row(r);
      const int n = std::min(24, static_cast<int>(cells.size()) / 2);
      for (int run = 0; run < n;) {
        int end = run;
        while (end < n && cells[2 * end + 1] == cells[2 * run + 1]) ++end;
        for (int c = run; c < end;) {
          const unsigned char b = static_cast<unsigned char>(cells[2 * c]);
          const bool outside = c < w->left || c > w->right - 2;
          if (b < 0x81) {
            ++c;
            continue;
          }
          if (outside) {
            const std::string pair = c + 1 < end ? std::string{cells[2 * c], cells[2 * c + 2]} : std::string();
            EXPECT_TRUE(pair == "\xA4\xA4" || pair == "\xA4\xE5") << window << " row " << r << " column " << c;
          }
          c += 2;
        }
        run = end;
      }
    }
    run_macro("[close]");
  }
}

// "[fill ]", a blank after the word, fills the mark with blanks and asks
// nothing.
TEST_F(LetterWindowTest, FillWithOneBlankFillsTheMark) {
  start_on(kLetter);
  run_macro("[top][begin line][mark block][right 4][mark block][fill ]");
  EXPECT_EQ(line(0), "      beta gamma");
  EXPECT_EQ(error_number, 0);
}

// --- the status line far down a long file --------------------------------------------

// At a seven-digit line number the line and column stand beside the
// typing mode's text, which shows whole; a wide column too.
class ChineseLetterWindowTest : public LetterWindowTest {
 protected:
  void SetUp() override {
    language_ = 'C';
    LetterWindowTest::SetUp();
  }
};

TEST_F(ChineseLetterWindowTest, StatusLineKeepsTheModeWholeAtSevenDigitLines) {
  std::string many;
  many.reserve(4'100'000);
  for (int i = 0; i < 1'000'000; ++i) many += "x\r\n";
  many += std::string(1500, 'y') + "\r\n";
  start_on(many);
  press(Qt::Key_End, Qt::ControlModifier);
  const std::string mode = message_file_text(106);
  const auto status = [] { return row_text(status_geometry.status_row, cell_screen.columns); };
  std::string row = status();
  EXPECT_EQ(row.substr(row.size() - 7, mode.size()), mode) << row;
  EXPECT_NE(row.find("1000001"), std::string::npos) << row;
  press(Qt::Key_End);
  row = status();
  EXPECT_EQ(row.substr(row.size() - 7, mode.size()), mode) << row;
  EXPECT_NE(row.find("1000001  1501"), std::string::npos) << row;
}

// --- a drag ------------------------------------------------------------------------

// With the button held, the block shown reaches the cell under the
// pointer at every step, before the release.
TEST_F(LetterWindowTest, ADragShowsTheBlockToThePointer) {
  start_on(kLetter);
  Velnor* edit = frame_->edit_window();
  const auto at = [&](int row, int column) {
    return QPoint(column * edit->cell_width() + edit->cell_width() / 2, row * edit->row_height() + edit->row_height() / 2);
  };
  const auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, p, edit->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(focus(), &event);
    QApplication::processEvents();
  };
  const int text_top = current_window->top;
  send(QEvent::MouseButtonPress, at(text_top, 0), Qt::LeftButton, Qt::LeftButton);
  const unsigned char plain = static_cast<unsigned char>(display_row(text_top)[2 * 14 + 1]);
  for (int column : {3, 6, 9}) {
    send(QEvent::MouseMove, at(text_top, column), Qt::NoButton, Qt::LeftButton);
    const std::string cells = display_row(text_top);
    EXPECT_NE(static_cast<unsigned char>(cells[2 * column + 1]), plain) << "pointer at column " << column;
    EXPECT_EQ(static_cast<unsigned char>(cells[2 * (column + 1) + 1]), plain) << "pointer at column " << column;
  }
  send(QEvent::MouseButtonRelease, at(text_top, 9), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(mark(), "0,0-0,9");
}

}  // namespace
