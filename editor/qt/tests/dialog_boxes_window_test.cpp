// The search dialog, the drop-down boxes of every dialog and the fax
// dialog as a user meets them in the window with the shipped profile: what
// is typed in a box is taken exactly, Enter goes where the dialog says (a
// field on, never a button the user did not choose), and a dialog hidden
// with Esc shows again as the user left it. Keys go to the widget that has
// the focus, as the window system sends them.
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/print/tests/print_fixture.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/search/search_state.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

class DialogBoxesTest : public ProfileWindowTest {};

// Enter in the search text goes to the option letters and the second Enter
// searches: typed quickly, neither splits a line. The text offered (the
// newest of the history) is the one searched for.
TEST_F(DialogBoxesTest, EnterInTheSearchDialogMovesOnThenSearches) {
  open_on("ZZNOTHERE x\r\nsecond line abc LibreOffice\r\n");
  const auto search = [&](const char* typed) {
    bool letters_focused = false;
    with_dialog("QX_SEARCH_DIALOG", [] { press(Qt::Key_F, Qt::ControlModifier); }, [&](QDialog& dialog) {
      QTest::keyClicks(focus(), typed);
      press(Qt::Key_Return);
      letters_focused = focus() == dialog.findChild<QLineEdit*>("1135");
      press(Qt::Key_Return);
    });
    EXPECT_TRUE(letters_focused) << typed;
  };
  search("ZZNOTHERE");
  search("abc");
  EXPECT_EQ(current_document->current_line, 1);
  EXPECT_EQ(current_document->cursor_column, 12);
  search("LibreOffice");
  press(Qt::Key_Home);
  // Offered LibreOffice, the newest entry: Enter, Enter looks for it again
  // from the start of the line.
  search("");
  EXPECT_EQ(search_state.search_string, "LibreOffice");
  EXPECT_EQ(current_document->cursor_column, 16);
  EXPECT_EQ(read_line_text(*current_document, 1), "second line abc LibreOffice");
  EXPECT_EQ(current_document->line_count, 2) << "no Enter reached the text";
}

// Every editable drop-down box of the dialogs takes what is typed,
// exactly: a history or list entry that begins with it (or equals it but
// for case) neither completes it nor takes its place, when the focus moves
// on or when Enter confirms.
TEST_F(DialogBoxesTest, TheDropDownBoxesTakeWhatIsTyped) {
  open_on("the cat sat\r\nthird line\r\nLINE\r\n");
  std::ofstream(dir_ / "cities.lst") << "Taipei\nTaichung\n";
  const auto search = [&](const char* typed) {
    with_dialog("QX_SEARCH_DIALOG", [] { press(Qt::Key_F, Qt::ControlModifier); }, [&](QDialog&) {
      QTest::keyClicks(focus(), typed);
      press(Qt::Key_Return);
      press(Qt::Key_Return);
    });
  };
  search("third");
  search("LINE");
  with_dialog("QX_REPLACE_DIALOG", [] { press(Qt::Key_H, Qt::ControlModifier); }, [&](QDialog&) {
    for (const char* typed : {"third", "THIRD", ""}) {
      QTest::keyClicks(focus(), typed);
      press(Qt::Key_Return);
    }
  });
  struct Row {
    const char* what;
    std::function<void()> open;
    const char* dialog;
    const char* box;
    const char* typed;
    std::function<std::string()> taken;  // what the editor took, after the dialog
    const char* taken_as = nullptr;      // what that is, when not the text typed
  };
  const std::string dialog_macro = "dialogbox Cities,-1,-1,120,80,0][combobox " + (dir_ / "cities.lst").string() +
                                   ",3,5,5,80,50][defpushbutton OK,1,5,60,40,14][enddialog";
  const Row rows[] = {
      {"search, an entry begins with it", [] { press(Qt::Key_F, Qt::ControlModifier); }, "QX_SEARCH_DIALOG", "1145",
       "th", [] { return search_state.search_string; }},
      {"search, an entry equals it but for case", [] { press(Qt::Key_F, Qt::ControlModifier); }, "QX_SEARCH_DIALOG",
       "1145", "line", [] { return search_state.search_string; }},
      {"replace, old text", [] { press(Qt::Key_H, Qt::ControlModifier); }, "QX_REPLACE_DIALOG", "1150", "th",
       [] { return search_state.search_string; }},
      {"replace, new text", [] { press(Qt::Key_H, Qt::ControlModifier); }, "QX_REPLACE_DIALOG", "1156", "TH",
       [] { return search_state.replacement; }},
      // No item is chosen: %ListBox3 says so, never an item like the text.
      {"user dialog [combobox]", [&] { command_line(dialog_macro); }, "Cities", "combobox3", "Tai",
       [] {
         run_macro("[%got=%ListBox3]");
         return user_variable("got");
       },
       "NULL"},
      {"font map", [&] { command_line("fontdlg"); }, "QX_FONTDLG", "1100", nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string shown, typed = row.typed ? row.typed : "";
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
      if (seen || !w || (w->objectName() != row.dialog && w->windowTitle() != row.dialog) || !w->focusWidget() ||
          QApplication::activeWindow() != w)
        return;
      seen = true;
      auto* box = w->findChild<QComboBox*>(row.box);
      ASSERT_NE(box, nullptr);
      // The font map's faces are the machine's: a face's first letters.
      if (typed.empty()) {
        if (box->count() == 0) return;
        typed = box->itemText(0).left(std::max<qsizetype>(1, box->itemText(0).size() - 3)).toStdString();
      }
      box->setFocus();
      box->lineEdit()->selectAll();
      QTest::keyClicks(focus(), QString::fromStdString(typed));
      press(Qt::Key_Tab);
      shown = box->currentText().toStdString();
      // Back to the box; Enter (on to the next field in the search and
      // replace dialogs, pressing OK in a user dialog) until it closes.
      box->setFocus();
      for (int i = 0; i < 3 && w->isVisible() && row.taken; ++i) press(Qt::Key_Return);
      if (w->isVisible()) QTest::keyClick(w, Qt::Key_Escape);
    });
    watch.start(10);
    row.open();
    watch.stop();
    ASSERT_TRUE(seen);
    if (typed.empty()) continue;
    EXPECT_EQ(shown, typed);
    if (row.taken) {
      EXPECT_EQ(row.taken(), row.taken_as ? row.taken_as : typed);
    }
  }
}

// The fax dialog: Enter in 傳真號碼 presses no button ("清單檔" would open
// a file chooser whose file replaces the number); Esc and "取消" hide the
// dialog, and the next [faxdialog] shows it again with the number and the
// choices as the user left them.
TEST_F(DialogBoxesTest, TheFaxDialogKeepsWhatWasTypedWhenHidden) {
  open_on("text\r\n");
  int choosers = 0;
  QTimer chooser_watch;  // a chooser would wait for a user: counted and closed
  QObject::connect(&chooser_watch, &QTimer::timeout, [&] {
    if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      ++choosers;
      chooser->reject();
    }
  });
  chooser_watch.start(10);
  const auto shown_fax_dialog = []() -> QWidget* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "QX_FAX_DIALOG" && w->isVisible()) return w;
    return nullptr;
  };
  QWidget* first = nullptr;
  for (const char* how : {"Esc", "取消"}) {
    SCOPED_TRACE(how);
    command_line("faxdialog");
    QWidget* dialog = shown_fax_dialog();
    ASSERT_NE(dialog, nullptr);
    if (!first) first = dialog;
    EXPECT_EQ(dialog, first) << "made once, then shown and hidden";
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    ASSERT_EQ(focus()->objectName(), "1146");
    const QString number = QString::fromUtf8(how) == "Esc" ? "02-5551234" : "03-7654321";
    QTest::keyClicks(focus(), number);
    press(Qt::Key_Return);
    EXPECT_EQ(choosers, 0) << "Enter opened the list file chooser";
    EXPECT_TRUE(dialog->isVisible());
    dialog->findChild<QRadioButton*>("1173")->click();  // 頁數
    dialog->findChild<QRadioButton*>("1178")->click();  // 橫式
    if (QString::fromUtf8(how) == "Esc") press(Qt::Key_Escape);
    else dialog->findChild<QPushButton*>("2")->click();
    ASSERT_FALSE(dialog->isVisible());
    command_line("faxdialog");
    ASSERT_EQ(shown_fax_dialog(), dialog);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("1146")->text(), number);
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("1173")->isChecked());
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("1178")->isChecked());
    dialog->findChild<QPushButton*>("2")->click();
  }
}

// The print dialog is made once and hidden: copies and pages typed before
// Esc show again in the next [printdialog], and a print takes them.
TEST_F(DialogBoxesTest, ThePrintDialogKeepsCopiesAndPagesWhenHidden) {
  print_testing::FakePrinters printers;
  set_printer_source(&printers);
  start_print_program = print_testing::record_start;
  print_testing::started.clear();
  open_on("text\r\n");
  const auto type_into = [](QDialog& dialog, const char* id, const char* text) {
    auto* field = dialog.findChild<QLineEdit*>(id);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(focus(), text);
  };
  QDialog* first = nullptr;
  with_dialog("QX_PRINT_DIALOG", [&] { command_line("printdialog"); }, [&](QDialog& dialog) {
    first = &dialog;
    type_into(dialog, "1047", "3");
    dialog.findChild<QRadioButton*>("1039")->click();  // 頁數
    type_into(dialog, "1040", "2");
    press(Qt::Key_Escape);
  });
  QDialog* second = nullptr;
  std::string copies, from;
  bool pages = false;
  with_dialog("QX_PRINT_DIALOG", [&] { command_line("printdialog"); }, [&](QDialog& dialog) {
    second = &dialog;
    copies = dialog.findChild<QLineEdit*>("1047")->text().toStdString();
    from = dialog.findChild<QLineEdit*>("1040")->text().toStdString();
    pages = dialog.findChild<QRadioButton*>("1039")->isChecked();
    press(Qt::Key_Escape);
  });
  EXPECT_EQ(second, first);
  EXPECT_EQ(copies, "3");
  EXPECT_EQ(from, "2");
  EXPECT_TRUE(pages);
  command_line("print");
  ASSERT_EQ(print_testing::started.size(), 1u) << error_number << " " << (boxes_->texts.empty() ? "" : boxes_->texts.back());
  const std::vector<std::string>& args = print_testing::started[0];
  EXPECT_NE(std::find(args.begin(), args.end(), "/P2"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), "/C3"), args.end());
  set_printer_source(nullptr);
}

}  // namespace
