// The main window as a user drives it, each test in a process of its own
// (test_per_process_main), keys and input-method text sent to the widget
// that has the focus: moves are scrolled into view by the command itself,
// characters without a Big5 code are refused, and the file dialogs start
// in the document's folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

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

// The window shown and active, its grid focused, on a file given as the
// command line gives it.
void ShowOn(TForm1& form, const std::vector<std::string>& command_line) {
  form.show();
  ASSERT_EQ(form.ApplyCommandLine(ParseCommandLine(command_line)), 0);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.HexEditor1->setFocus();
}

// What the desktop's input method sends when the user picks a character.
void Commit(const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(QApplication::focusWidget(), &commit);
  QCoreApplication::processEvents();
}

void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), key, mods);
  QCoreApplication::processEvents();
}

// A character Big5 has no code for (们, 😀) typed into the Big5 column,
// by the input method or as a key's text, writes nothing, not even half a
// character: the status bar names it, and the file saved keeps its bytes.
// A Big5 character typed with it goes in whole.
TEST(TypingInTheCharacterColumn, RefusesCharactersWithoutABig5Code) {
  test::ScratchFolder dir, temp;
  const std::string original = test::Hex("A4 A4 A4 E5 A6 72 0D 0A");  // 中文字 CR LF
  test::WriteFile(dir / "b3.txt", original);
  Script script;
  TForm1 form(temp.path(), std::make_unique<ScriptedDialogs>(script));
  ShowOn(form, {(dir / "b3.txt").string(), "-c"});
  THexEditor& ed = form.HexEditor1->Editor();
  const auto status = [&] { return form.statusBar()->currentMessage(); };

  Press(Qt::Key_Tab);  // to the character column, on 中
  ASSERT_TRUE(ed.InCharArea());
  Commit(QString::fromUtf8("们"));
  EXPECT_FALSE(ed.Modified());
  EXPECT_EQ(ed.CursorPosition(), 0);
  EXPECT_TRUE(status().contains(QString::fromUtf8("们"))) << status().toStdString();
  // A keyboard layout that has the character sends it as a key's text.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("们"));
  QApplication::sendEvent(QApplication::focusWidget(), &key);
  EXPECT_FALSE(ed.Modified());

  // 文 goes over 中 whole; 😀 beside it is named and left out.
  form.statusBar()->clearMessage();
  Commit(QString::fromUtf8("😀文"));
  EXPECT_TRUE(status().contains(QString::fromUtf8("😀"))) << status().toStdString();
  EXPECT_EQ(ed.CursorPosition(), 2);
  // Insert mode adds nothing for it either.
  Press(Qt::Key_Insert);
  Commit(QString::fromUtf8("😀"));
  EXPECT_EQ(ed.DataSize(), static_cast<std::int64_t>(original.size()));
  // Nor does the pasted text: it is refused whole; nor is a text searched
  // for with such a character. Each says so as the status bar does.
  QApplication::clipboard()->setText(QString::fromUtf8("中们"));
  Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  script.inputs.push_back(QString::fromUtf8("t中们"));
  Press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(script.errors.size(), 2);
  for (const QString& said : script.errors) {
    EXPECT_TRUE(said.startsWith(QString::fromUtf8("這些字沒有 Big5 字碼, 沒有"))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QString::fromUtf8("们"))) << said.toStdString();
  }
  EXPECT_EQ(ed.DataSize(), static_cast<std::int64_t>(original.size()));

  Press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(test::ReadFile(dir / "b3.txt"), test::Hex("A4 E5 A4 E5 A6 72 0D 0A"));
  EXPECT_EQ(test::ReadFile(dir / "b3.bak"), original);
  EXPECT_EQ(script.errors.size(), 2);
}

// A name not on disk is a new file of that name, as the user gave it: the
// title shows it, and Ctrl+S writes it there without asking for a name.
TEST(ANewFileByName, IsSavedUnderTheNameGiven) {
  test::ScratchFolder dir, temp;
  const std::filesystem::path name = dir / "newhex.bin";
  Script script;
  TForm1 form(temp.path(), std::make_unique<ScriptedDialogs>(script));
  ShowOn(form, {name.string()});
  EXPECT_TRUE(form.windowTitle().endsWith("[" + QString::fromStdString(name.string()) + "]"))
      << form.windowTitle().toStdString();
  EXPECT_FALSE(std::filesystem::exists(name));
  Press(Qt::Key_A, Qt::ControlModifier);  // one byte FF
  Press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(script.folders.isEmpty()) << "a save dialog was shown";
  EXPECT_EQ(test::ReadFile(name), test::Hex("FF"));
  EXPECT_TRUE(script.errors.isEmpty()) << script.errors.join("|").toStdString();
  EXPECT_FALSE(form.HexEditor1->Editor().Modified());
}

// Open and Save As start in the folder of the file shown, not where the
// program was started; a new buffer's dialogs start in the current folder.
TEST(FileDialogs, StartInTheDocumentsFolder) {
  test::ScratchFolder dir, temp;
  std::filesystem::create_directory(dir / "docs");
  test::WriteFile(dir / "docs" / "a.bin", "abc");
  ASSERT_NE(std::filesystem::current_path(), dir / "docs");
  TForm1 form(temp.path());  // the real dialogs
  ShowOn(form, {(dir / "docs" / "a.bin").string()});
  QStringList folders;
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      folders << dialog->directory().absolutePath();
      dialog->reject();
    }
  });
  user.start();
  Press(Qt::Key_O, Qt::ControlModifier);
  form.SaveAsAnyFile1->trigger();
  const QString docs = QString::fromStdString((dir / "docs").string());
  EXPECT_EQ(folders, (QStringList{docs, docs}));

  folders.clear();
  // The desktop gives the window back its focus after a dialog; the
  // offscreen platform does not.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.HexEditor1->setFocus();
  Press(Qt::Key_N, Qt::ControlModifier);
  Press(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(folders, QStringList{QDir::currentPath()});
}

}  // namespace
}  // namespace octrune
