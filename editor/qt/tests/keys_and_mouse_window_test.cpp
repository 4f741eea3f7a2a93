// The keys and the mouse as a new user meets them in the window with the
// shipped profile: quick Alt and Ctrl shortcuts with the modifier let go
// first, the copy keys, every key the menus and tips name, and every
// ordinary use of the mouse. None may end in the box that says a key has
// no macro. Keys go to the widget that has the focus, as the window system
// sends them.
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <set>

#include "editor/command/interpreter.h"
#include "editor/command/key_table.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/qt/tests/named_keys.h"
#include "editor/qt/tests/window_fixture.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

constexpr const char* kText = "alpha beta gamma\r\ndelta epsilon zeta\r\neta theta iota\r\nkappa lambda mu\r\nnu xi omicron\r\n";

class EverydayWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    // The shipped profile, menus and message file.
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    EditorWindowTest::SetUp();
    std::ofstream(file_, std::ios::binary) << kText;
    open({file_});
    to_text();
    ASSERT_EQ(QApplication::focusWidget(), frame_->edit_window());
  }

 public:
  using EditorWindowTest::cell;
  using EditorWindowTest::mouse;
  static QWidget* focus() { return QApplication::focusWidget(); }
  static void key(QEvent::Type type, Qt::Key k, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent event(type, k, modifiers, text);
    QApplication::sendEvent(focus(), &event);
  }
  // The boxes that said a key has no macro ("%s has no macro").
  std::vector<std::string> undefined_key_boxes() const {
    std::vector<std::string> said;
    for (const std::string& t : boxes_->texts)
      if (t.find("has no macro") != std::string::npos) said.push_back(t);
    return said;
  }
  std::string text() {
    commit_current_line();
    std::string all;
    for (int n = 0; n < current_document->line_count; ++n) all += read_line_text(*current_document, n) + "\n";
    return all;
  }
  std::string mark() const {
    const Mark& m = *current_mark;
    return std::to_string(m.type) + ":" + std::to_string(m.top_line) + "," + std::to_string(m.left_column) + "-" +
           std::to_string(m.bottom_line) + "," + std::to_string(m.right_column);
  }
  void wheel(int delta) {
    Velnor* edit = frame_->edit_window();
    const QPoint at = cell(2, 2);
    QWheelEvent turn(at, edit->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(edit, &turn);
    QApplication::processEvents();
  }
  // A drag with the left button through the cells, released on the last.
  void drag(const std::vector<std::pair<int, int>>& cells) {
    mouse(QEvent::MouseButtonPress, cell(cells[0].first, cells[0].second), Qt::LeftButton, Qt::LeftButton);
    for (std::size_t i = 1; i < cells.size(); ++i)
      mouse(QEvent::MouseMove, cell(cells[i].first, cells[i].second), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, cell(cells.back().first, cells.back().second), Qt::LeftButton, Qt::NoButton);
  }
};

std::string block(int top, int left, int bottom, int right) {
  return std::to_string(BLOCK_MARK) + ":" + std::to_string(top) + "," + std::to_string(left) + "-" +
         std::to_string(bottom) + "," + std::to_string(right);
}

// --- Alt and Ctrl shortcuts pressed in quick succession -------------------

struct QuickShortcut {
  const char* how;
  Qt::Key modifier_key;
  Qt::KeyboardModifier modifier;
  Qt::Key letter;
  const char* text;         // what the window system gives with the letter
  const char* double_tap;   // the key a double tap of the modifier alone gives here
};

class QuickShortcutTest : public EverydayWindowTest, public ::testing::WithParamInterface<QuickShortcut> {};

// Modifier down, letter down, modifier up, letter up, twice in a row (as
// xdotool sends "alt+n" twice): two shortcuts, never the modifier's double
// tap. Tapped alone twice, Ctrl still gives its double tap.
TEST_P(QuickShortcutTest, TwiceWithTheModifierLetGoFirstIsNoDoubleTap) {
  const QuickShortcut& s = GetParam();
  const std::string before = text();
  for (int n = 0; n < 2; ++n) {
    key(QEvent::KeyPress, s.modifier_key, s.modifier);
    key(QEvent::KeyPress, s.letter, s.modifier, QString::fromLatin1(s.text));
    key(QEvent::KeyRelease, s.modifier_key, Qt::NoModifier);
    key(QEvent::KeyRelease, s.letter, Qt::NoModifier, QString::fromLatin1(s.text));
    QApplication::processEvents();
  }
  EXPECT_EQ(undefined_key_boxes(), std::vector<std::string>{});
  EXPECT_EQ(text(), before) << "the letter was typed";
  // Tapped alone twice, Ctrl gives its double tap.
  if (!s.double_tap) return;
  for (int n = 0; n < 2; ++n) {
    key(QEvent::KeyPress, s.modifier_key, s.modifier);
    key(QEvent::KeyRelease, s.modifier_key, Qt::NoModifier);
  }
  QApplication::processEvents();
  ASSERT_EQ(undefined_key_boxes().size(), 1u) << "a double tap of the modifier alone gives no code";
  EXPECT_NE(undefined_key_boxes().front().find(s.double_tap), std::string::npos) << undefined_key_boxes().front();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, QuickShortcutTest,
    ::testing::Values(QuickShortcut{"AltB", Qt::Key_Alt, Qt::AltModifier, Qt::Key_B, "b", nullptr},
                      QuickShortcut{"AltN", Qt::Key_Alt, Qt::AltModifier, Qt::Key_N, "n", nullptr},
                      QuickShortcut{"CtrlC", Qt::Key_Control, Qt::ControlModifier, Qt::Key_C, "\x03", "ctrl-2"}),
    [](const ::testing::TestParamInfo<QuickShortcut>& info) { return std::string(info.param.how); });

// Alt+B then Alt+C a moment later, Alt let go first each time: the block
// is marked and copied, and nothing else happens.
TEST_F(EverydayWindowTest, AltBThenAltCMarkAndCopyTheBlock) {
  const auto alt = [](Qt::Key k, const char* t) {
    key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    key(QEvent::KeyPress, k, Qt::AltModifier, QString::fromLatin1(t));
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    key(QEvent::KeyRelease, k, Qt::NoModifier, QString::fromLatin1(t));
  };
  run_macro("[top][begin line]");
  alt(Qt::Key_B, "b");
  run_macro("[line 2][column 5]");
  alt(Qt::Key_B, "b");
  run_macro("[line 4][column 1]");
  alt(Qt::Key_C, "c");
  EXPECT_EQ(undefined_key_boxes(), std::vector<std::string>{});
  // The block of the two first lines' first words, copied at the cursor.
  EXPECT_EQ(read_line_text(*current_document, 3), "alphakappa lambda mu");
  EXPECT_EQ(read_line_text(*current_document, 4), "deltanu xi omicron");
}

// --- the copy keys ----------------------------------------------------------

TEST_F(EverydayWindowTest, CtrlACtrlCCtrlXAndCtrlVMarkCopyCutAndPaste) {
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(current_mark->type, LINE_MARK);
  EXPECT_EQ(current_mark->top_line, 0);
  EXPECT_EQ(current_mark->bottom_line, 4) << "Ctrl+A marks the whole text";
  QTest::keyClick(focus(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "alpha beta gamma\ndelta epsilon zeta\neta theta iota\nkappa lambda mu\nnu xi omicron\n");
  // A block of two words is cut, then pasted back at the end of the text.
  run_macro("[unmark][line 2][column 7][mark block][column 13][mark block]");
  QTest::keyClick(focus(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(read_line_text(*current_document, 1), "delta  zeta");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "epsilon");
  run_macro("[bottom][end line]");
  QTest::keyClick(focus(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(read_line_text(*current_document, 4), "nu xi omicronepsilon");
  EXPECT_EQ(undefined_key_boxes(), std::vector<std::string>{});
}

// Every key the menus and the toolbar's tips name, and the copy keys,
// reaches a command: none ends in the box. The commands only note that
// they ran, so that nothing opens meanwhile.
TEST_F(EverydayWindowTest, NoKeyTheWindowNamesEndsInTheUndefinedKeyBox) {
  std::vector<NamedKey> named = keys_the_window_names(front_end_menus());
  std::set<QString> in_menus, in_tips;
  for (const NamedKey& n : named) (n.in_menu ? in_menus : in_tips).insert(n.key);
  for (const char* k : {"Ctrl-X", "Ctrl-C", "Ctrl-V", "Ctrl-A"}) {
    EXPECT_TRUE(in_menus.count(k)) << k << " is named on no menu item";
    if (std::string(k) != "Ctrl-A") {
      EXPECT_TRUE(in_tips.count(k)) << k << " is named in no toolbar tip";
    }
    named.push_back({k, k, nullptr, false});
  }
  // [key] keeps its work: a key that hands on to a key without a macro
  // must still show.
  const NotedCommands noted({"key"});
  std::vector<std::string>& commands_run = NotedCommands::run;
  for (const NamedKey& n : named) {
    LabelledKey k;
    ASSERT_TRUE(parse_key_label(n.key, k)) << n.label.toStdString();
    commands_run.clear();
    ASSERT_EQ(focus(), frame_->edit_window()) << "before " << n.key.toStdString();
    press(focus(), k);
    QApplication::processEvents();
    EXPECT_FALSE(commands_run.empty()) << n.key.toStdString() << " (" << n.label.toStdString() << ") ran nothing";
    error_number = 0;
  }
  EXPECT_EQ(undefined_key_boxes(), std::vector<std::string>{});
}

// --- the mouse ----------------------------------------------------------------

// A drag marks from where the button went down to where it comes up, a
// drag back shrinks the mark again, and no step shows a box.
TEST_F(EverydayWindowTest, ADragMarksFromThePressToTheRelease) {
  drag({{1, 2}, {2, 5}, {3, 8}});
  EXPECT_EQ(mark(), block(1, 2, 3, 8));
  EXPECT_EQ(current_document->current_line, 3);
  EXPECT_EQ(current_document->cursor_column, 8);
  drag({{0, 10}, {3, 14}, {4, 15}, {1, 12}});
  EXPECT_EQ(mark(), block(0, 10, 1, 12)) << "dragged back, the mark shrinks with the pointer";
  EXPECT_EQ(undefined_key_boxes(), std::vector<std::string>{});
}

TEST_F(EverydayWindowTest, ADoubleClickMarksTheWord) {
  const QPoint on_beta = cell(0, 7);
  mouse(QEvent::MouseButtonPress, on_beta, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, on_beta, Qt::LeftButton, Qt::NoButton);
  mouse(QEvent::MouseButtonDblClick, on_beta, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, on_beta, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(mark(), block(0, 6, 0, 9));
  EXPECT_EQ(undefined_key_boxes(), std::vector<std::string>{});
}

// The right button opens the edit menu where it was pressed; its items
// name their keys and do their work there.
TEST_F(EverydayWindowTest, TheRightButtonOpensTheEditMenuAtThePointer) {
  run_macro("[top][mark line]");
  QTest::keyClick(focus(), Qt::Key_C, Qt::ControlModifier);
  run_macro("[unmark]");
  QStringList items;
  QTimer chooser;
  QObject::connect(&chooser, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    chooser.stop();
    QAction* paste = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      items << a->text();
      if (a->text().contains(QString::fromUtf8("貼上"))) paste = a;
    }
    if (!paste) {
      menu->close();
      return;
    }
    menu->setActiveAction(paste);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  chooser.start(10);
  mouse(QEvent::MouseButtonPress, cell(3, 0), Qt::RightButton, Qt::RightButton);
  mouse(QEvent::MouseButtonRelease, cell(3, 0), Qt::RightButton, Qt::NoButton);
  QApplication::processEvents();
  const QString shown = items.join('|');
  for (const char* item : {"剪下\tCtrl-X", "複製\tCtrl-C", "貼上\tCtrl-V", "全選\tCtrl-A"})
    EXPECT_TRUE(shown.contains(QString::fromUtf8(item))) << shown.toStdString();
  EXPECT_EQ(read_line_text(*current_document, 3), "alpha beta gamma") << "pasted where the right button went down";
  EXPECT_EQ(undefined_key_boxes(), std::vector<std::string>{});
}

TEST_F(EverydayWindowTest, TheWheelScrollsTheText) {
  std::string many;
  for (int i = 1; i <= 100; ++i) many += "line " + std::to_string(i) + "\r\n";
  const fs::path long_file = dir_ / "long.txt";
  std::ofstream(long_file, std::ios::binary) << many;
  run_macro(("[e " + long_file.string() + "]").c_str());
  const auto top_line = [] { return current_document->current_line - current_document->cursor_row; };
  ASSERT_EQ(top_line(), 0);
  wheel(-120);  // towards the user: further down the text
  wheel(-120);
  EXPECT_EQ(top_line(), 6);
  wheel(120);
  EXPECT_EQ(top_line(), 3);
  EXPECT_EQ(row_text(0, 7), "line 4 ");
  EXPECT_EQ(undefined_key_boxes(), std::vector<std::string>{});
}

// Whatever an ordinary hand does with the mouse, no box says a mouse key
// has no macro.
class MouseUseTest;
struct MouseUse {
  const char* how;
  void (*act)(MouseUseTest&);
};

class MouseUseTest : public EverydayWindowTest, public ::testing::WithParamInterface<MouseUse> {
 public:
  void click(Qt::MouseButton b, QPoint at) {
    mouse(QEvent::MouseButtonPress, at, b, b);
    mouse(QEvent::MouseButtonRelease, at, b, Qt::NoButton);
  }
  void button_drag(Qt::MouseButton b) {
    mouse(QEvent::MouseButtonPress, cell(1, 1), b, b);
    mouse(QEvent::MouseMove, cell(2, 6), Qt::NoButton, b);
    mouse(QEvent::MouseMove, cell(3, 9), Qt::NoButton, b);
    mouse(QEvent::MouseButtonRelease, cell(3, 9), b, Qt::NoButton);
  }
  void double_click(Qt::MouseButton b) {
    click(b, cell(1, 3));
    mouse(QEvent::MouseButtonDblClick, cell(1, 3), b, b);
    mouse(QEvent::MouseButtonRelease, cell(1, 3), b, Qt::NoButton);
  }
};

TEST_P(MouseUseTest, EndsInNoUndefinedKeyBox) {
  // A menu the use opens is closed again, as a user would.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  closer.start(10);
  GetParam().act(*this);
  QApplication::processEvents();
  EXPECT_EQ(undefined_key_boxes(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Uses, MouseUseTest,
    ::testing::Values(
        MouseUse{"LeftClick", [](MouseUseTest& t) { t.click(Qt::LeftButton, t.cell(2, 4)); }},
        MouseUse{"LeftDoubleClick", [](MouseUseTest& t) { t.double_click(Qt::LeftButton); }},
        MouseUse{"LeftDrag", [](MouseUseTest& t) { t.button_drag(Qt::LeftButton); }},
        MouseUse{"RightClick", [](MouseUseTest& t) { t.click(Qt::RightButton, t.cell(2, 4)); }},
        MouseUse{"RightDoubleClick", [](MouseUseTest& t) { t.double_click(Qt::RightButton); }},
        MouseUse{"RightDrag", [](MouseUseTest& t) { t.button_drag(Qt::RightButton); }},
        MouseUse{"MiddleClick", [](MouseUseTest& t) { t.click(Qt::MiddleButton, t.cell(2, 4)); }},
        MouseUse{"MiddleDoubleClick", [](MouseUseTest& t) { t.double_click(Qt::MiddleButton); }},
        MouseUse{"MiddleDrag", [](MouseUseTest& t) { t.button_drag(Qt::MiddleButton); }},
        MouseUse{"BothButtons",
                 [](MouseUseTest& m) {
                   m.mouse(QEvent::MouseButtonPress, m.cell(2, 4), Qt::LeftButton, Qt::LeftButton);
                   m.mouse(QEvent::MouseButtonPress, m.cell(2, 4), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
                   m.mouse(QEvent::MouseButtonRelease, m.cell(2, 4), Qt::RightButton, Qt::LeftButton);
                   m.mouse(QEvent::MouseButtonRelease, m.cell(2, 4), Qt::LeftButton, Qt::NoButton);
                 }},
        MouseUse{"WheelBothWays",
                 [](MouseUseTest& t) {
                   t.wheel(-120);
                   t.wheel(120);
                 }},
        MouseUse{"MenuKey", [](MouseUseTest&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu); }}),
    [](const ::testing::TestParamInfo<MouseUse>& info) { return std::string(info.param.how); });

}  // namespace
