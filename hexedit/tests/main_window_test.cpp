// The main window with scripted dialogs, and the program run as the editor
// runs it.
#include "gui/sample1.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>

#include "common/testing/big5_round_trip.h"
#include "core/hex_text.h"
#include "gui/sample2.h"
#include "platform/codec.h"
#include "tests/qt_app.h"
#include "tests/scripted_dialogs.h"
#include "tests/test_support.h"

namespace octrune {
namespace {

using test::App;
using test::Hex;
using test::ReadFile;
using test::WriteFile;

class MainWindowTest : public ::testing::Test, test::WithApp {
 protected:
  MainWindowTest() {
    App();
    form = std::make_unique<TForm1>(temp.path(), std::make_unique<ScriptedDialogs>(script));
    form->show();
    form->HexEditor1->setFocus();
  }
  QString Fixture(const std::string& bytes, const std::string& name = "f.bin") {
    WriteFile(dir / name, bytes);
    return QString::fromStdString((dir / name).string());
  }
  void Open(const std::string& bytes, std::vector<std::string> switches = {}) {
    switches.insert(switches.begin(), Fixture(bytes).toStdString());
    ASSERT_EQ(form->ApplyCommandLine(ParseCommandLine(switches)), 0);
  }
  std::string Data() {
    auto& e = form->HexEditor1->Editor();
    return e.DataSize() ? BytesToHex(*e.BufferFromFile(0, e.DataSize()), false) : "";
  }
  void Keys(const QString& text) { QTest::keyClicks(form->HexEditor1, text); }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(form->HexEditor1, key, mods);
  }
  QString Panel(int i) {
    QCoreApplication::processEvents();
    return form->StatusPanels[static_cast<size_t>(i)]->text();
  }
  THexEditor& Ed() { return form->HexEditor1->Editor(); }

  test::ScratchFolder dir, temp;
  Script script;
  std::unique_ptr<TForm1> form;
};

TEST_F(MainWindowTest, EditAndSaveWithABackup) {
  Open(Hex("00 11 22"));
  Keys("ff");
  EXPECT_EQ(Panel(0), "Pos : 1");
  EXPECT_EQ(Panel(2), "*");
  EXPECT_EQ(Panel(3), "");
  EXPECT_EQ(Panel(4), "OVW");
  EXPECT_EQ(Panel(5), "Size : 3");
  EXPECT_TRUE(form->windowTitle().startsWith("Tarvex Binary Editor ["));
  EXPECT_TRUE(form->Save1->isEnabled());
  form->Save1->trigger();
  EXPECT_TRUE(script.errors.isEmpty()) << script.errors.join("|").toStdString();
  EXPECT_EQ(ReadFile(dir / "f.bin"), Hex("FF 11 22"));
  EXPECT_EQ(ReadFile(dir / "f.bak"), Hex("00 11 22"));
  EXPECT_EQ(Panel(2), "");
  // Undo is gone after the save; the caption says so.
  form->Edit1Click();
  EXPECT_FALSE(form->Undo1->isEnabled());
  EXPECT_EQ(form->Undo1->text(), QString::fromUtf8("復原 : 無法復原"));
}

// Every panel shows its whole text, however long the numbers of a large
// file make it.
TEST_F(MainWindowTest, StatusBarShowsTheWholeSize) {
  Open(std::string(1234567, 'x'));
  Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Panel(5), "Size : 1234567");
  EXPECT_TRUE(Panel(1).startsWith("Sel : ")) << Panel(1).toStdString();
  for (int i : {0, 1, 5}) {
    const QLabel* panel = form->StatusPanels[static_cast<size_t>(i)];
    EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text())) << panel->text().toStdString();
  }
  EXPECT_GE(form->StatusPanels[5]->width(), 50);
}

TEST_F(MainWindowTest, ReadOnlySwitchHoldsForEveryEditingPath) {
  Open("abcd", {"-r"});
  EXPECT_TRUE(Ed().ReadOnly());
  EXPECT_TRUE(Ed().ReadOnlyView());
  EXPECT_EQ(Panel(3), "R");
  QApplication::clipboard()->setText("4142");
  Keys("12zz");
  Key(Qt::Key_Insert);
  Keys("34");
  Key(Qt::Key_Delete, Qt::ControlModifier);
  Key(Qt::Key_Backspace);
  Key(Qt::Key_A, Qt::ControlModifier);  // appends FF when writable
  Key(Qt::Key_End, Qt::ShiftModifier);  // a selection for cut and paste
  form->Cut1Click();
  form->Paste1Click();
  form->PasteText1Click();
  form->InsertNibble1Click();
  form->DeleteNibble1Click();
  script.convert = std::make_pair(0, 4);
  form->ConvertFile1Click();
  script.file_names.push_back(Fixture("0102", "hex.txt"));
  form->ImportHexText1Click();
  form->Undo1Click();
  // The read-only mode cannot be switched off for this run.
  form->ReadOnlyMode1Click();
  EXPECT_TRUE(Ed().ReadOnlyView());
  EXPECT_FALSE(form->ReadOnlyMode1->isEnabled());
  EXPECT_EQ(Data(), BytesToHex("abcd", false));
  EXPECT_FALSE(Ed().Modified());
  // Another file opened in the same run is read-only as well.
  script.file_names.push_back(Fixture("xy", "g.bin"));
  form->Open1Click();
  EXPECT_EQ(Ed().FileName(), (dir / "g.bin").string());
  EXPECT_TRUE(Ed().ReadOnlyView());
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(script.questions.isEmpty());
  EXPECT_EQ(ReadFile(dir / "f.bin"), "abcd");
  EXPECT_FALSE(std::filesystem::exists(dir / "f.bak"));
}

TEST_F(MainWindowTest, UntitledBufferWithTypedBytesIsOfferedForSaving) {
  form->New1Click();
  Key(Qt::Key_Insert);
  Keys("4142");
  EXPECT_EQ(Data(), "4142");
  ASSERT_TRUE(Ed().ReadOnly());  // a new buffer has no file to write in place
  script.confirms = {TDialogs::Cancel};
  EXPECT_FALSE(form->close());
  ASSERT_EQ(script.questions.size(), 1);
  EXPECT_EQ(script.questions[0], QString::fromUtf8("是否儲存對\r\n未命名的檔案\r\n所做的變更?"));
  script.confirms = {TDialogs::Yes};
  script.file_names.push_back(QString::fromStdString((dir / "new.bin").string()));
  EXPECT_TRUE(form->close());
  EXPECT_EQ(ReadFile(dir / "new.bin"), "AB");
}

// In insert mode the cursor may stand past the last byte: the last byte's
// second digit moves it there instead of adding a 00 byte, so the saved
// file holds exactly the bytes typed.
TEST_F(MainWindowTest, InsertModeAtTheEndAddsOnlyTheTypedBytes) {
  Open("");
  Key(Qt::Key_Insert);
  Keys("4142");
  Key(Qt::Key_Left);
  Keys("55");
  EXPECT_EQ(Data(), "414550");
  EXPECT_EQ(Ed().CursorPosition(), 2);
  EXPECT_EQ(Ed().Nibble(), 1);  // the last byte's second digit
  Keys("7");
  EXPECT_EQ(Data(), "414557");
  EXPECT_EQ(Panel(5), "Size : 3");
  EXPECT_EQ(Ed().CursorPosition(), 3);  // past the end, where the next byte starts
  Key(Qt::Key_Right);
  EXPECT_EQ(Ed().CursorPosition(), 3);
  Keys("8");
  EXPECT_EQ(Data(), "41455780");
  form->Save1->trigger();
  EXPECT_TRUE(script.errors.isEmpty()) << script.errors.join("|").toStdString();
  EXPECT_EQ(ReadFile(dir / "f.bin"), Hex("41 45 57 80"));
}

TEST_F(MainWindowTest, FailedSaveSaysSoAndKeepsTheEdits) {
  Open("abc");
  Keys("00");
  script.file_names.push_back(QString::fromStdString((dir / "no" / "such" / "x.bin").string()));
  form->SaveAsAnyFile1Click();
  ASSERT_EQ(script.errors.size(), 1);
  EXPECT_TRUE(script.errors[0].startsWith(QString::fromUtf8("無法儲存檔案\r\n")));
  EXPECT_TRUE(Ed().Modified());
  EXPECT_EQ(ReadFile(dir / "f.bin"), "abc");
}

TEST_F(MainWindowTest, GotoAnswers) {
  Open(std::string(32, 'g'));
  struct Case { const char* answer; std::int64_t at; bool error; };
  for (const Case& c : {Case{"0x10", 16, false}, Case{"$1f", 31, false}, Case{"5", 5, false},
                        Case{"32", 5, true}, Case{"-1", 5, true}, Case{"word", 5, true}}) {
    SCOPED_TRACE(c.answer);
    script.errors.clear();
    script.inputs.push_back(QString(c.answer));
    form->Goto1Click();
    EXPECT_EQ(Ed().CursorPosition(), c.at);
    EXPECT_EQ(script.errors, c.error ? QStringList{QString::fromUtf8("位置不正確")} : QStringList{});
  }
}

TEST_F(MainWindowTest, FindAndFindNext) {
  Open("xxabcxxABCxxabc");
  script.inputs.push_back(QString("Tabc"));
  form->Find1Click();
  EXPECT_EQ(Ed().SelStart(), 2);
  EXPECT_EQ(Ed().SelEnd(), 4);
  EXPECT_EQ(Ed().CursorPosition(), 4);
  form->FindNext1Click();
  EXPECT_EQ(Ed().SelStart(), 7);
  form->FindNext1Click();
  EXPECT_EQ(Ed().SelStart(), 12);
  form->FindNext1Click();
  EXPECT_EQ(script.messages, QStringList{QString::fromUtf8("找不到資料。")});
  // Case matters for "t"; hex answers search bytes.
  Key(Qt::Key_Home, Qt::ControlModifier);
  script.inputs.push_back(QString("tABC"));
  form->Find1Click();
  EXPECT_EQ(Ed().SelStart(), 7);
  Key(Qt::Key_Home, Qt::ControlModifier);
  script.inputs.push_back(QString("61 62"));
  form->Find1Click();
  EXPECT_EQ(Ed().SelStart(), 2);
  // An odd number of hex digits is refused with a message, nothing moves.
  script.inputs.push_back(QString("41 42 4"));
  form->Find1Click();
  ASSERT_EQ(script.errors.size(), 1);
  EXPECT_TRUE(script.errors[0].contains(QString::fromUtf8("奇數")));
  EXPECT_EQ(Ed().SelStart(), 2);
  EXPECT_FALSE(Ed().Modified());
}

TEST_F(MainWindowTest, TextSearchAndPasteTakeChineseAsBig5) {
  Open("x" + Hex("A4 A4 A4 E5"));
  script.inputs.push_back(QString::fromUtf8("t文"));
  form->Find1Click();
  EXPECT_EQ(Ed().SelStart(), 3);
  EXPECT_EQ(Ed().SelEnd(), 4);
  QApplication::clipboard()->setText(QString::fromUtf8("中"));
  form->PasteText1Click();
  EXPECT_EQ(Data(), "78A4A4A4A4");
}

// Text copied from the editor has its user-defined characters in the
// Private Use Area and one of two codes of the same character marked by a
// variation selector: pasted as text, each gives the Big5 bytes it came
// from, and a half character its byte.
// In the Big5 view that is every code; the ANSI view takes the letters of
// Windows-1252 (the Big5 symbols § ° ×, the euro of A3E1) as its own one
// byte each, and the user-defined codes and the others without such a
// letter as Big5.
TEST_F(MainWindowTest, PastedTextKeepsEveryBig5Code) {
  for (QAction* view : {form->EncodingBig51, form->EncodingAnsi1}) {
    view->trigger();
    for (const std::string& line : testing_support::big5_round_trip_lines()) {
      const auto lead = static_cast<unsigned char>(line[0]);
      if (view == form->EncodingAnsi1 && line.size() == 314 && lead > 0xA0 && (lead < 0xC6 || lead > 0xC8) && lead < 0xFA)
        continue;
      form->New1Click();
      QApplication::clipboard()->setText(QString::fromStdString(platform::big5_to_utf8(line)));
      form->PasteText1Click();
      EXPECT_EQ(Data(), BytesToHex(line, false)) << BytesToHex(line.substr(0, 2), false) << " in " << view->text().toStdString();
    }
  }
}

// A file that is not there is a new file of that name in the window; a run
// without a window fails and says why. A file that is there but cannot be
// opened (a device, a folder) gives a message either way.
TEST_F(MainWindowTest, FilesOnTheCommandLineThatCannotBeOpened) {
  const std::string missing = (dir / "missing.bin").string();
  // The box names the file once, then the reason.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{missing, "-w"}, 1, missing + "\r\nNo such file or directory"},
      {{"/dev/zero"}, 1, "/dev/zero\r\nnot a regular file (device, pipe or socket)"},
      {{dir.path().string()}, 1, dir.path().string() + "\r\nis a folder, not a file"},
      {{missing}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " -w" : ""));
    script.errors.clear();
    EXPECT_EQ(form->ApplyCommandLine(ParseCommandLine(c.args)), c.status);
    ASSERT_EQ(script.errors.size(), qsizetype{c.message.empty() ? 0 : 1});
    if (!c.message.empty()) {
      EXPECT_EQ(script.errors[0].toStdString(), "無法開啟檔案\r\n" + c.message);
    }
    EXPECT_EQ(Ed().FileName(), c.message.empty() ? missing : "Untitled");
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// The editor hands over a file named in Big5 bytes as they are on disk: the
// very file is opened and saved, and its name is shown as the Big5 it is.
TEST_F(MainWindowTest, FileNamedInBig5BytesIsOpenedAndSavedUnderItsOwnName) {
  const std::string name = "\xA4\xA4\xA4\xE5\xF9\xFE.bin";  // 中文 and an ETen box piece
  WriteFile(dir / name, Hex("00 11"));
  ASSERT_EQ(form->ApplyCommandLine(ParseCommandLine({(dir / name).string()})), 0)
      << script.errors.join("|").toStdString();
  EXPECT_TRUE(form->windowTitle().contains(QString::fromUtf8("中文"))) << form->windowTitle().toStdString();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  QTest::keyClicks(QApplication::focusWidget(), "ab");
  QCoreApplication::processEvents();  // as the event loop does between two keys
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(script.errors.isEmpty()) << script.errors.join("|").toStdString();
  EXPECT_EQ(ReadFile(dir / name), Hex("AB 11"));
  EXPECT_EQ(ReadFile(dir / "\xA4\xA4\xA4\xE5\xF9\xFE.bak"), Hex("00 11"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
  EXPECT_EQ(Ed().FileName(), (dir / name).string());
}

// Whoever may make "<stem>.bak" in the file's folder does not choose what a
// save writes: a link there to a file elsewhere is left as it is, and the
// backup, private as the file, takes a free name.
TEST_F(MainWindowTest, SaveNeverWritesTheBackupThroughALink) {
  test::ScratchFolder outside;
  WriteFile(outside / "victim.cfg", "VICTIM CONFIG\n");
  std::filesystem::create_symlink(outside / "victim.cfg", dir / "f.bak");
  WriteFile(dir / "f.bin", "");
  ASSERT_EQ(::chmod((dir / "f.bin").c_str(), 0600), 0);
  Open("private data\n");  // written over: the mode stays
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClicks(QApplication::focusWidget(), "41");
  QCoreApplication::processEvents();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(script.errors.isEmpty()) << script.errors.join("|").toStdString();
  EXPECT_EQ(ReadFile(dir / "f.bin"), "Arivate data\n");
  EXPECT_EQ(ReadFile(outside / "victim.cfg"), "VICTIM CONFIG\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "f.bak"));
  EXPECT_EQ(ReadFile(dir / "f.bin.bak"), "private data\n");
  EXPECT_EQ(std::filesystem::status(dir / "f.bin.bak").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Two windows on one file: the second to save is asked before it writes
// over what the first saved, and a "no" keeps both the file and its edits.
TEST_F(MainWindowTest, SaveOverAFileChangedOnDiskAsksFirst) {
  Open(Hex("00 11 22"));
  Script other_script;
  TForm1 other(temp.path(), std::make_unique<ScriptedDialogs>(other_script));
  ASSERT_EQ(other.ApplyCommandLine(ParseCommandLine({(dir / "f.bin").string()})), 0);
  QTest::keyClicks(other.HexEditor1, "ee");
  QCoreApplication::processEvents();
  other.Save1->trigger();
  ASSERT_EQ(ReadFile(dir / "f.bin"), Hex("EE 11 22"));
  EXPECT_TRUE(other_script.questions.isEmpty());  // its own file, unchanged since it was opened

  Keys("ff");
  QCoreApplication::processEvents();
  script.confirms = {TDialogs::No};
  form->Save1->trigger();
  ASSERT_EQ(script.questions.size(), 1);
  EXPECT_TRUE(script.questions[0].contains(QString::fromUtf8("已被其他程式修改"))) << script.questions[0].toStdString();
  EXPECT_EQ(ReadFile(dir / "f.bin"), Hex("EE 11 22"));
  EXPECT_TRUE(Ed().Modified());
  EXPECT_EQ(Data(), "FF1122");
  script.confirms = {TDialogs::Yes};
  form->Save1->trigger();
  EXPECT_EQ(ReadFile(dir / "f.bin"), Hex("FF 11 22"));
  EXPECT_EQ(ReadFile(dir / "f.bak"), Hex("EE 11 22"));
  // Saved: the file is its own again, and the next save asks nothing.
  Keys("0");
  QCoreApplication::processEvents();
  form->Save1->trigger();
  EXPECT_EQ(script.questions.size(), 2);
  EXPECT_EQ(ReadFile(dir / "f.bin"), Hex("FF 01 22"));
}

TEST_F(MainWindowTest, JumpsCopyPasteAndAppend) {
  form->New1Click();
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Data(), "FF");
  Open(std::string(10, 'j'));
  script.inputs.push_back(QString("4"));
  form->JumpAmount1Click();
  EXPECT_EQ(form->JumpAmount(), 4);
  script.inputs.push_back(QString("many"));
  form->JumpAmount1Click();
  EXPECT_EQ(form->JumpAmount(), 4);
  form->JumpForward1Click();
  form->JumpForward1Click();
  form->JumpForward1Click();
  EXPECT_EQ(Ed().CursorPosition(), 9);  // stops on the last byte
  form->JumpBackward1Click();
  EXPECT_EQ(Ed().CursorPosition(), 5);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  form->Copy1Click();
  EXPECT_EQ(QApplication::clipboard()->text(), "6A6A");
  QApplication::clipboard()->setText("01 02 03");
  form->Paste1Click();
  EXPECT_EQ(Data(), "6A6A6A6A6A0102036A6A6A");
  QApplication::clipboard()->setText("AB");
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  form->PasteText1Click();
  EXPECT_EQ(Data().substr(0, 6), "41426A");
}

TEST_F(MainWindowTest, ConvertSelectionOrFile) {
  Open("AB[");
  script.convert = std::make_pair(0, 4);  // ANSI to EBCDIC
  form->ConvertFile1Click();
  EXPECT_EQ(Data(), "C1C200");
  form->Undo1Click();
  EXPECT_EQ(Data(), BytesToHex("AB[", false));
}

TEST(ConvertDialog, OkOnlyForTwoDifferentTypes) {
  App();
  TForm2 form;
  EXPECT_FALSE(form.Button1->isEnabled());
  form.ListBox1->setCurrentRow(1);
  EXPECT_FALSE(form.Button1->isEnabled());
  form.ListBox2->setCurrentRow(1);
  EXPECT_FALSE(form.Button1->isEnabled());
  form.ListBox2->setCurrentRow(4);
  EXPECT_TRUE(form.Button1->isEnabled());
  EXPECT_EQ(form.ListBox2->currentItem()->text(), "EBCDIC CP 038");
}

// The program as the editor starts it: "w" runs without a window and always
// ends (printing is tested with the printing).
TEST(Program, RunsWithoutAWindowAndEnds) {
  test::ScratchFolder dir;
  WriteFile(dir / "a.bin", "abc");
  const QString file = QString::fromStdString((dir / "a.bin").string());
  struct Case { QStringList args; int status; const char* says; };
  const Case cases[] = {
      {{file, "-w"}, 0, ""},
      {{"-w"}, 1, "no file named"},
      {{"-c", "-w", file}, 0, ""},  // switches before the file
      {{QString::fromStdString((dir / "none").string()), "-r", "-w"}, 1, "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QProcess p;
    p.start(OCTRUNE_PROGRAM, c.args);
    ASSERT_TRUE(p.waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.status);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(c.says));
  }
  // Without a window no display is needed.
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  p.setProcessEnvironment(env);
  p.start(OCTRUNE_PROGRAM, {file, "-c", "-w"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(ReadFile(dir / "a.bin"), "abc");
}

// The working copy a file is read into cannot be made (the temporary
// folder full, a file-size limit): that is named, with its folder and the
// reason, and not taken for the document's own failure.
TEST(Program, AWorkingCopyThatCannotBeMadeIsNamedAsSuch) {
  test::ScratchFolder dir;
  WriteFile(dir / "doc.txt", std::string(300000, 'd'));
  const std::string doc = (dir / "doc.txt").string(), temp = (dir / "tmp").string();
  std::filesystem::create_directories(dir / "tmp");
  const bool mounts = ::geteuid() == 0 && std::system("unshare -m --propagation private true 2> /dev/null") == 0;
  struct Case {
    const char* what;
    std::string command, reason;
  } const cases[] = {
      {"a file-size limit", "prlimit --fsize=100000 '" OCTRUNE_PROGRAM "' '" + doc + "' -w",
       "beyond the file-size limit"},
      {"a full temporary folder",
       "unshare -m --propagation private sh -c \"mount -t tmpfs -o size=128k tmpfs '" + temp + "' && '" OCTRUNE_PROGRAM
           "' '" + doc + "' -w\"",
       "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "a full temporary folder" && !mounts) {
      std::cout << "skipped: a full temporary folder needs root and a private mount\n";
      continue;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", QString::fromStdString(temp));
    p.setProcessEnvironment(env);
    p.start("sh", {"-c", QString::fromStdString(c.command)});
    ASSERT_TRUE(p.waitForFinished(60000)) << "the program did not end";
    const std::string said = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 1) << said;
    EXPECT_NE(said.find("Cannot make the working copy of " + doc + " in " + temp), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_EQ(said.find("Cannot read"), std::string::npos) << said;
  }
}

// A print into a file (the print dialog's "print to file") replaces the
// file only once the PDF is whole: cut short by the file size limit, the
// old file stays; through a link the file it names is written with its
// mode, and the link stays; a pipe is refused rather than waited on.
TEST(Program, APrintIntoAFileReplacesItOnlyWhole) {
  test::ScratchFolder dir;
  std::string bytes(20000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
  WriteFile(dir / "data.bin", bytes);
  WriteFile(dir / "old.pdf", "GOOD OLD PDF\n");
  ASSERT_EQ(::chmod((dir / "old.pdf").c_str(), 0640), 0);
  std::filesystem::create_symlink("old.pdf", dir / "link.pdf");
  ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
  const QString data = QString::fromStdString((dir / "data.bin").string());
  const auto print_into = [&](const char* name, QStringList limit) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OCTRUNE_TEST_PRINT_FILE", QString::fromStdString((dir / name).string()));
    p.setProcessEnvironment(env);
    limit << OCTRUNE_PROGRAM << data << "-p" << "-w";
    p.start(limit.takeFirst(), limit);
    EXPECT_TRUE(p.waitForFinished(60000)) << name << ": the program did not end";
    return std::pair{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                     QString::fromUtf8(p.readAllStandardError())};
  };

  // The PDF of these bytes is over 100 KB: a limit of 60 KB cuts it.
  print_into("old.pdf", {"/usr/bin/prlimit", "--fsize=60000"});
  EXPECT_EQ(ReadFile(dir / "old.pdf").substr(0, 20), "GOOD OLD PDF\n");

  const auto [status, said] = print_into("link.pdf", {});
  EXPECT_EQ(status, 0) << said.toStdString();
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.pdf"));
  EXPECT_EQ(ReadFile(dir / "old.pdf").substr(0, 5), "%PDF-");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "old.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const auto [pipe_status, pipe_said] = print_into("pipe.pdf", {});
  EXPECT_EQ(pipe_status, 1);
  EXPECT_TRUE(pipe_said.contains("not a regular file")) << pipe_said.toStdString();
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("scrivane-tmp"), std::string::npos) << e.path();
}

// An ordinary user's writable file in a folder only root may write: the
// backup cannot go beside it, so it goes to the state folder and the window
// says where; the save itself goes through, and the folder gets no stray
// file. The test program runs itself again as that user (nobody) for the
// window part, which OCTRUNE_TEST_AS_USER names the file to.
TEST(AsOrdinaryUser, FileInAClosedFolderIsSavedWithItsBackupInTheStateFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  App();
  char made[] = "/tmp/octrune-user-XXXXXX";
  ASSERT_NE(::mkdtemp(made), nullptr);
  const std::filesystem::path base = made, locked = base / "locked", home = base / "home";
  ::chmod(made, 0755);
  std::filesystem::create_directories(locked);
  std::filesystem::create_directories(home);
  const auto file = locked / "d.bin";
  WriteFile(file, "private data\n");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("OCTRUNE_TEST_AS_USER", QString::fromStdString(file.string()));
  env.insert("SCRIVANE_HOME", QString::fromStdString(home.string()));
  env.insert("HOME", QString::fromStdString(home.string()));
  env.insert("TMPDIR", QString::fromStdString(home.string()));
  for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "GTEST_OUTPUT"})
    env.remove(name);
  QProcess p;
  p.setProcessEnvironment(env);
  p.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                               QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                               "--gtest_filter=AsOrdinaryUser.WindowPart"});
  ASSERT_TRUE(p.waitForFinished(120000));
  const std::string said = (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
  EXPECT_EQ(p.exitCode(), 0) << said;
  EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;

  EXPECT_EQ(ReadFile(file), "Arivate data\n");
  std::vector<std::string> beside;
  for (const auto& e : std::filesystem::directory_iterator(locked)) beside.push_back(e.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"d.bin"});
  const auto backup = home / "state" / "octrune-backups" / "d.bak";
  EXPECT_EQ(ReadFile(backup), "private data\n");
  struct stat st {};
  ASSERT_EQ(::stat(backup.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// The window part of the test above, run as the ordinary user.
TEST(AsOrdinaryUser, WindowPart) {
  const char* file = std::getenv("OCTRUNE_TEST_AS_USER");
  if (!file) GTEST_SKIP() << "run by FileInAClosedFolderIsSavedWithItsBackupInTheStateFolder";
  ASSERT_NE(::geteuid(), 0u);
  App();
  Script script;
  test::ScratchFolder temp;
  TForm1 form(temp.path(), std::make_unique<ScriptedDialogs>(script));
  form.show();
  ASSERT_EQ(form.ApplyCommandLine(ParseCommandLine({file})), 0) << script.errors.join("|").toStdString();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  QTest::keyClicks(QApplication::focusWidget(), "41");
  QCoreApplication::processEvents();  // as the event loop does between two keys
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(script.errors.isEmpty()) << script.errors.join("|").toStdString();
  ASSERT_EQ(script.messages.size(), 1) << ReadFile(file) << form.HexEditor1->Editor().Modified();
  EXPECT_TRUE(script.messages[0].contains("octrune-backups/d.bak")) << script.messages[0].toStdString();
  EXPECT_FALSE(form.HexEditor1->Editor().Modified());
}

// The working copies (".MPHT" files) below a temp folder.
std::vector<std::filesystem::path> WorkingCopies(const std::filesystem::path& temp) {
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(temp))
    if (e.path().extension() == ".MPHT") found.push_back(e.path());
  return found;
}

// A session ended by a signal (logout, Ctrl+C, a closed terminal) takes
// its working copy, as large as the file, with it; one killed outright
// leaves it, and the next start removes it once its maker is gone and
// nobody holds it, never a file it cannot prove a killed session's.
TEST(Program, KilledSessionsLeaveNoWorkingCopy) {
  test::ScratchFolder dir, temp;
  WriteFile(dir / "big.bin", std::string(3 << 20, 'x'));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", QString::fromStdString(temp.path().string()));
  const QString file = QString::fromStdString((dir / "big.bin").string());
  // Starts a session on the file and waits until its working copy holds it.
  auto start = [&](QProcess& p) {
    p.setProcessEnvironment(env);
    p.start(OCTRUNE_PROGRAM, {file});
    EXPECT_TRUE(p.waitForStarted(60000));
    for (int i = 0; i < 600; ++i) {
      const auto copies = WorkingCopies(temp.path());
      if (copies.size() == 1 && std::filesystem::file_size(copies[0]) == (3u << 20)) return copies[0];
      QTest::qWait(50);
    }
    ADD_FAILURE() << "no working copy appeared";
    return std::filesystem::path();
  };
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    QProcess p;
    const auto copy = start(p);
    ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), signal_number), 0);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);  // ended by the signal, as before
    EXPECT_FALSE(std::filesystem::exists(copy));
  }

  QProcess killed;
  const auto left = start(killed);
  const auto gone_pid = killed.processId();
  ASSERT_EQ(::kill(static_cast<pid_t>(gone_pid), SIGKILL), 0);
  ASSERT_TRUE(killed.waitForFinished(60000));
  ASSERT_TRUE(std::filesystem::exists(left));
  // Files no start may take: one a living process made, one whose maker
  // is gone but that a program still holds, and names without a maker.
  const auto folder = left.parent_path();
  const auto living = folder / ("octrune-" + std::to_string(::getpid()) + "-abc123.MPHT");
  const auto held = folder / ("octrune-" + std::to_string(gone_pid) + "-xyz789.MPHT");
  const auto foreign = folder / "octrune-abc123.MPHT";
  for (const auto& name : {living, held, foreign}) WriteFile(name, "keep");
  const int hold = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(hold, LOCK_SH), 0);
  QTest::qWait(1100);  // what a killed run left is older than the next run
  QProcess next;
  next.setProcessEnvironment(env);
  next.start(OCTRUNE_PROGRAM, {file, "-w"});
  ASSERT_TRUE(next.waitForFinished(60000));
  EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
  EXPECT_FALSE(std::filesystem::exists(left));
  for (const auto& name : {living, held, foreign}) EXPECT_EQ(ReadFile(name), "keep") << name;
  ::close(hold);
}

}  // namespace
}  // namespace octrune
