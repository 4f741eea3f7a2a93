// User dialog boxes in their Qt window: every control kind, driven with
// the mouse and the keys while the macro waits in [enddialog], and the
// variables they set.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "editor/command/variables.h"
#include "editor/dialogs/qt/tests/dialog_test_host.h"
#include "editor/dialogs/user_dialogs.h"

namespace {

using dialog_qt_test::DialogWindowTest;
namespace fs = std::filesystem;

// Looks a control up by object name and by widget class, so a control built as another kind counts
// as missing too. A miss records a failure naming the control and returns null without ending the
// test.
template <typename T>
T* find(QWidget* w, const char* name) {
  T* found = w->findChild<T*>(QString::fromUtf8(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Types text as keys; a character beyond ASCII as a key event carrying it.
void type_text(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 128) {
      QTest::keyClick(w, static_cast<char>(c.unicode()));
    } else {
      // QTest::keyClick takes a plain char and cannot carry such a character. The press alone is
      // enough, because a line edit inserts its text on the press.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &press);
    }
  }
}

void double_click_row(QListWidget* list, int row) {
  // visualItemRect answers in the coordinates of the viewport, which is also the widget that
  // receives an item view's mouse events, so the events are sent there and not to the list.
  const QPoint at = list->visualItemRect(list->item(row)).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void click_row(QListWidget* list, int row) {
  const QRect r = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

class UserDialogWindowTest : public DialogWindowTest {
 protected:
  void SetUp() override {
    // Has to come first: it makes the private folder current, so the relative names below are
    // created there and removed with it in TearDown.
    DialogWindowTest::SetUp();
    // The order of the lines matters, since the tests count rows by it: pear is row 0, apple 1,
    // plum 2 and fig 3.
    std::ofstream("fruit.lst") << "pear\napple\nplum\nfig\n";
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(Qt::red);
    icon.save("star.png");
  }
};

// The id of a control becomes part of its widget's name, as in "groupbox1". The check box is given
// as -3, is found as "checkbox3" and starts checked. The last argument of Go is a macro of its
// own, which counts presses and leaves the dialog open, while OK has none and closes it.
const char* const EVERY_KIND =
    "[%pressed=0][dialogbox Every,-1,-1,230,160,0]"
    "[groupbox Size,1,5,5,100,60][radiobutton &Small,-1,10,15][radiobutton &Large,2,10,30]"
    "[checkbox &Bold,-3,10,45]"
    "[ltext &Name,110,5,30,10][edittext Nobody|,1,140,5,80,12]"
    "[combobox fruit.lst,5,110,25,80,60]"
    "[listbox fruit.lst,6,110,45,80,40,M]"
    "[icon star.png,9,5,70]"
    "[rtext right,220,110,0,0][ctext centre,150,120,0,0]"
    "[pushbutton &Go,7,5,130,40,14,[%pressed=%pressed+1]]"
    "[defpushbutton OK,1,60,130,40,14][pushbutton Cancel,2,110,130,40,14]"
    "[enddialog]";

TEST_F(UserDialogWindowTest, EveryControlKindByMouseAndKeys) {
  // The lambda acts while the macro is held in [enddialog]. The variables are checked after
  // run_with returns, once the dialog has closed and the macro has run to its end.
  EXPECT_EQ(run_with(EVERY_KIND, [](QWidget* w) {
              EXPECT_EQ(w->windowTitle(), "Every");
              find<QGroupBox>(w, "groupbox1");
              find<QLabel>(w, "ltext@110,5");
              find<QLabel>(w, "rtext@220,110");
              find<QLabel>(w, "ctext@150,120");
              find<QToolButton>(w, "icon9");
              auto* edit = find<QLineEdit>(w, "edittext1");
              // The first edit field has the focus, its text selected:
              // typing replaces it.
              EXPECT_EQ(w->focusWidget(), edit);
              EXPECT_EQ(edit->selectedText(), "Nobody");
              QTest::keyClicks(edit, "Zed");
              // The mouse picks a radio button and flips the check box.
              QTest::mouseClick(find<QRadioButton>(w, "radiobutton2"), Qt::LeftButton);
              EXPECT_FALSE(find<QRadioButton>(w, "radiobutton1")->isChecked());
              QTest::mouseClick(find<QCheckBox>(w, "checkbox3"), Qt::LeftButton);
              EXPECT_FALSE(find<QCheckBox>(w, "checkbox3")->isChecked());
              // Two more items of the multiple-selection list.
              auto* list = find<QListWidget>(w, "listbox6");
              click_row(list, 1);
              click_row(list, 3);
              auto* combo = find<QComboBox>(w, "combobox5");
              EXPECT_EQ(combo->currentText(), "pear");
              combo->setFocus();
              // Down on the closed box moves the selection one row, from pear to apple, without
              // dropping the list.
              QTest::keyClick(combo, Qt::Key_Down);
              EXPECT_EQ(combo->currentText(), "apple");
              // From a button, the hot key G presses Go (its macro runs and
              // the dialog stays); Enter on Go runs it again.
              auto* ok = find<QPushButton>(w, "defpushbutton1");
              ok->setFocus();
              QTest::keyClick(ok, Qt::Key_G);
              auto* go = find<QPushButton>(w, "pushbutton7");
              EXPECT_EQ(w->focusWidget(), go);
              QTest::keyClick(go, Qt::Key_Return);
              EXPECT_TRUE(w->isVisible());
              // Tab from Go reaches OK; Enter there closes with its id.
              QTest::keyClick(go, Qt::Key_Tab);
              EXPECT_EQ(w->focusWidget(), ok);
              QTest::keyClick(ok, Qt::Key_Return);
            }),
            0);
  // The dialog was closed by OK, whose id is 1; the presses of Go, id 7, do not show here.
  EXPECT_EQ(number_var("PushButton"), 1);
  // One run from the hot key and one from Enter on Go, counted from the 0 the macro sets at its
  // start.
  EXPECT_EQ(find_user_variable("pressed")->number, 2);
  EXPECT_EQ(text_var("EditText1"), "Zed");
  EXPECT_EQ(number_var("RadioButton1"), 2);
  EXPECT_EQ(number_var("CheckBox3"), 0);
  // One item was already selected before the two clicks, which makes three. ListBox2 and ListBox3
  // below are the second and third chosen items, apple and fig.
  EXPECT_EQ(number_var("ListBoxCnt6"), 3);
  EXPECT_EQ(text_var("ListBox2"), "apple");
  EXPECT_EQ(text_var("ListBox3"), "fig");
  EXPECT_EQ(text_var("ListBox5"), "apple");
  // The index counts from 1, so apple, row 1 of the widget, gives 2.
  EXPECT_EQ(number_var("ListBoxNdx5"), 2);
}

// The height a [combobox] is given holds its list dropped down: closed it
// is one line high, and a button placed below that line (made before it)
// is seen and clicked, not covered by the box.
TEST_F(UserDialogWindowTest, AComboBoxIsDrawnClosedAndCoversNoButtonBelowIt) {
  // The combo box starts at y 5 with a given height of 60 and would reach down to 65, right across
  // Go, which spans 22 to 36. Go is declared first, so the later combo box would lie on top of it.
  const char* const FORM =
      "[dialogbox Pick,-1,-1,120,100,0][pushbutton &Go,7,5,22,40,14]"
      "[combobox fruit.lst,3,5,5,80,60][defpushbutton OK,1,60,80,40,14][enddialog]";
  EXPECT_EQ(run_with(FORM, [](QWidget* w) {
              auto* combo = find<QComboBox>(w, "combobox3");
              auto* go = find<QPushButton>(w, "pushbutton7");
              EXPECT_LE(combo->height(), combo->sizeHint().height());
              EXPECT_FALSE(combo->geometry().intersects(go->geometry()));
              // childAt gives the topmost visible child at that point, so this fails if anything
              // covers the middle of Go.
              EXPECT_EQ(w->childAt(go->geometry().center()), go);
              QTest::mouseClick(go, Qt::LeftButton);
            }),
            0);
  // Without a macro of its own, Go closes the dialog with its id 7.
  EXPECT_EQ(number_var("PushButton"), 7);
}

TEST_F(UserDialogWindowTest, TypedTextIsDataAndEscLeavesTheVariables) {
  // The NULL field starts out empty, so the typed text is the whole result. The last command runs
  // after the dialog has closed and copies the variable, which would go wrong if the text were
  // read again as macro source.
  const char* const ASK = "[dialogbox Ask,-1,-1,120,40,0][edittext NULL,1,5,5,100,12][enddialog][%got=%EditText1]";
  EXPECT_EQ(run_with(ASK, [](QWidget* w) {
              auto* edit = find<QLineEdit>(w, "edittext1");
              // After C++ escaping the text holds brackets, a percent sign, a backslash and a
              // quote, all of which mean something in macro source, and one character that takes
              // two bytes in Big5.
              type_text(edit, QString::fromUtf8("]中[%Path\\\"[q]"));
              QTest::keyClick(edit, Qt::Key_Return);
            }),
            0);
  // Enter in the field closes the dialog with 1, although the form declares no button; Esc in the
  // second run gives 2.
  EXPECT_EQ(number_var("PushButton"), 1);
  EXPECT_EQ(find_user_variable("got")->text, b5("]中[%Path\\\"[q]"));
  // Shown again as left; Esc cancels and the variable keeps its value.
  EXPECT_EQ(run_with(ASK, [](QWidget* w) {
              auto* edit = find<QLineEdit>(w, "edittext1");
              EXPECT_EQ(edit->text(), QString::fromUtf8("]中[%Path\\\"[q]"));
              // These keys reach the field but must not reach the variable, as Esc throws them
              // away.
              QTest::keyClicks(edit, "more");
              QTest::keyClick(edit, Qt::Key_Escape);
            }),
            0);
  EXPECT_EQ(number_var("PushButton"), 2);
  EXPECT_EQ(text_var("EditText1"), b5("]中[%Path\\\"[q]"));
}

TEST_F(UserDialogWindowTest, FolderListDoubleClicks) {
  fs::create_directories("sub");
  std::ofstream("sub/inner.txt") << "";
  EXPECT_EQ(run_with("[dialogbox Files,-1,-1,120,100,0][listbox <*.txt,1,5,5,100,80][enddialog]", [](QWidget* w) {
              auto* list = find<QListWidget>(w, "listbox1");
              ASSERT_EQ(list->item(1)->text(), "[sub]");
              // A double click on a folder row lists that folder and keeps the dialog open. The
              // list then has two rows, with the file in row 1, and a double click on the file
              // closes the dialog with 1.
              double_click_row(list, 1);
              ASSERT_EQ(list->count(), 2);
              EXPECT_EQ(list->item(1)->text(), "inner.txt");
              double_click_row(list, 1);
            }),
            0);
  EXPECT_EQ(number_var("PushButton"), 1);
  EXPECT_EQ(text_var("ListBox1"), "inner.txt");
  fs::current_path(work_);
}

TEST_F(UserDialogWindowTest, TimeOutAndCloseBox) {
  // Nobody touches it: the time-out closes it with 2.
  bool shown = false;
  // The last number of [dialogbox] is the time-out. The lambda only notes that the window
  // appeared, so nothing but the time-out can close it before run_with steps in and fails the
  // test.
  EXPECT_EQ(run_with("[dialogbox Wait,-1,-1,100,40,200][pushbutton OK,1,5,5,40,14][enddialog]",
                     [&](QWidget*) { shown = true; }),
            0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(number_var("PushButton"), 2);
  // A key in a dialog with a time-out cancels it and goes on.
  std::vector<int> forwarded;
  forward_dialog_key = [&](const QKeyEvent& e) { forwarded.push_back(e.key()); };
  // The form declares no control, yet the window has a "pushbutton1", which takes the key here.
  EXPECT_EQ(run_with("[dialogbox Wait,-1,-1,100,40,5000][enddialog]",
                     [](QWidget* w) { QTest::keyClick(find<QPushButton>(w, "pushbutton1"), Qt::Key_X); }),
            0);
  // The function refers to the local vector, so it has to be taken out before the test ends; a
  // later dialog would otherwise write to a vector that is gone.
  forward_dialog_key = nullptr;
  EXPECT_EQ(number_var("PushButton"), 2);
  // The key is passed on exactly once, besides closing the dialog with 2.
  EXPECT_EQ(forwarded, (std::vector<int>{Qt::Key_X}));
  // The close box forgets the dialog.
  EXPECT_EQ(run_with("[dialogbox Wait,-1,-1,100,40,0][enddialog]", [](QWidget* w) { w->close(); }), 0);
  EXPECT_EQ(number_var("PushButton"), 2);
  // After closing by a button the description stays in current, as the Swap test below relies on;
  // after the close box it is null.
  EXPECT_EQ(user_dialogs.current, nullptr);
}

TEST_F(UserDialogWindowTest, AMacroMayReplaceTheButtonThatRunsIt) {
  // The macro of button One contains a whole [pushbutton] command. After [dlg.resetnext] that
  // command replaces the first control instead of adding a third, while the click on the old
  // button is still being handled.
  EXPECT_EQ(run_with("[dialogbox Swap,-1,-1,120,40,0]"
                     "[pushbutton &One,5,5,5,40,14,[dlg.resetnext][pushbutton &Two,5,5,5,40,14]]"
                     "[pushbutton Done,6,60,5,40,14][enddialog]",
                     [](QWidget* w) {
                       QTest::mouseClick(find<QPushButton>(w, "pushbutton5"), Qt::LeftButton);
                       // Lets pending events run before the button is looked up again. It is
                       // searched by name because the widget clicked above may no longer exist.
                       QApplication::processEvents();
                       EXPECT_EQ(find<QPushButton>(w, "pushbutton5")->text(), "&Two");
                       QTest::mouseClick(find<QPushButton>(w, "pushbutton6"), Qt::LeftButton);
                     }),
            0);
  EXPECT_EQ(number_var("PushButton"), 6);
  // The replacement sits in the same place in the engine's description, with the ampersand of its
  // hot key still in the text.
  EXPECT_EQ(user_dialogs.current->controls[0].text, "&Two");
}

TEST_F(UserDialogWindowTest, ControlsMadeAfterSetFontUseIt) {
  // The font command stands between the two texts, so only the second may change. Its 20 is a
  // height in pixels, and the flags 1,0,1 come out as bold and italic on and underline off.
  EXPECT_EQ(run_with("[dialogbox Font,-1,-1,120,40,0][ltext plain,5,5,0,0]"
                     "[dlg.setfont Sans,0,20,1,0,1][ltext styled,5,20,0,0][enddialog]",
                     [](QWidget* w) {
                       const QFont plain = find<QLabel>(w, "ltext@5,5")->font();
                       const QFont styled = find<QLabel>(w, "ltext@5,20")->font();
                       EXPECT_FALSE(plain.italic());
                       // pixelSize() is -1 for a font sized in points, so this also shows that the
                       // size was set in pixels.
                       EXPECT_EQ(styled.pixelSize(), 20);
                       EXPECT_TRUE(styled.italic());
                       EXPECT_TRUE(styled.bold());
                       EXPECT_FALSE(styled.underline());
                       QTest::keyClick(w, Qt::Key_Escape);
                     }),
            0);
  EXPECT_EQ(number_var("PushButton"), 2);
}

}  // namespace
