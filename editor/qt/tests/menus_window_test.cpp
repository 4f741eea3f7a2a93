// The menu bar, the toolbar and the menu bar's buttons on the real window:
// each top-level menu opens and an item of it does its work on the
// document, states follow the document, a toolbar button runs its command,
// a pop-up menu is chosen from, and a picture of the window shows the bar
// and the toolbar.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "editor/command/interpreter.h"
#include "editor/document/adjust_hooks.h"
#include "editor/document/document_ring.h"
#include "editor/links/main_ini.h"
#include "editor/shell/cell_screen.h"
#include "editor/document/marks.h"
#include "editor/menus/menu_model.h"
#include "editor/menus/toolbar.h"
#include "editor/qt/qt_menus.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/text_windows.h"
#include "platform/codec.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

class MenusWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    platform::set_program_folder(SCRIVANE_BIN_DIR);
  }
  QtMenus* menus() { return front_end_menus(); }
  // The top-level menu with this title (UTF-8, without its access mark).
  QMenu* top_menu(const char* title) {
    for (QMenu* m : menus()->top_menus())
      if (m->title().remove('&') == QString::fromUtf8(title)) return m;
    return nullptr;
  }
  // The id of the bar item that runs this macro exactly.
  static int id_of(const std::string& macro) {
    for (const MenuItemRecord& r : bar_records)
      if (r.used && r.macro.substr(0, r.macro.find_last_not_of(' ') + 1) == macro) return r.id;
    return 0;
  }
  // Opens a menu of the bar as the user would and chooses the item that
  // runs the macro; false when the item is not in that menu or is greyed.
  bool choose(const char* title, const std::string& macro) {
    QMenu* menu = top_menu(title);
    if (!menu) return false;
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    QAction* action = menus()->menu_action(id_of(macro));
    const bool ok = action && action->isEnabled() && menu->isVisible();
    menu->hide();
    if (ok) action->trigger();
    QApplication::processEvents();
    return ok;
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int r = 0; r < 5; ++r) {
      std::string t = row_text(r, 20);
      t.erase(t.find_last_not_of(' ') + 1);
      out.push_back(t);
    }
    return out;
  }
};

TEST_F(MenusWindowTest, EveryTopLevelMenuOpensAndAnItemDoesItsWork) {
  std::ofstream(file_, std::ios::binary) << "alpha\r\nbeta\r\ngamma\r\ndelta\r\nepsilon\r\n";
  open({file_});
  to_text();
  ASSERT_EQ(menus()->top_menus().size(), 9u);
  // 檔案: saving is greyed while the document is unchanged.
  QMenu* file_menu = top_menu("檔案");
  ASSERT_NE(file_menu, nullptr);
  EXPECT_FALSE(choose("檔案", "[save]"));
  QTest::keyClicks(frame_->edit_window(), "x");
  EXPECT_TRUE(choose("檔案", "[save]"));
  EXPECT_FALSE(current_document->flags & DOC_MODIFIED);
  std::ifstream saved(file_, std::ios::binary);
  std::string first;
  std::getline(saved, first);
  EXPECT_EQ(first, "xalpha\r");
  // The first menu lists the open document when it drops down.
  file_menu->popup(QPoint(0, 0));
  QApplication::processEvents();
  bool listed = false;
  for (QAction* a : file_menu->actions()) listed |= a->text().startsWith("&1 ");
  file_menu->hide();
  EXPECT_TRUE(listed);
  // 編輯: copy is greyed without a mark; deleting a line works.
  EXPECT_FALSE(choose("編輯", "[copy clipboard]"));
  EXPECT_TRUE(choose("編輯", "[delete line]"));
  EXPECT_EQ(lines()[0], "beta");
  // 搜尋
  EXPECT_TRUE(choose("搜尋", "[bottom]"));
  EXPECT_EQ(current_document->current_line, 3);
  // 區塊: marking, then a sub-menu's item.
  EXPECT_TRUE(choose("區塊", "[mark line]"));
  EXPECT_FALSE(no_mark_set());
  EXPECT_TRUE(choose("區塊", "[uppercase]"));
  EXPECT_EQ(row_text(3, 7), "EPSILON");
  EXPECT_TRUE(choose("編輯", "[copy clipboard]")) << "a mark enables copying";
  // 格式
  EXPECT_TRUE(choose("格式", "[htov]"));
  EXPECT_EQ(current_document->name.rfind(".HTOV", 0), 0u);
  run_macro("[q]");
  // 畫線: a box around a block mark.
  run_macro("[cursor data][unmark][top][begin line][mark block][down][down][right][right][right][right][right][mark block]");
  EXPECT_TRUE(choose("畫線", "[draw box]"));
  EXPECT_NE(lines()[0], "beta");
  run_macro("[unmark]");
  // 視窗
  EXPECT_TRUE(choose("視窗", "[split screen]"));
  EXPECT_NE(split_state, SPLIT_FULL);
  run_macro("[zoom window]");
  // 工具
  EXPECT_TRUE(choose("工具", "[e .KEYDEFS]"));
  EXPECT_EQ(current_document->name, ".KEYDEFS");
  // 說明: a pop-up menu from a file, chosen with the keyboard.
  run_macro("[q]");
  ASSERT_NE(current_document->name, ".KEYDEFS");
  // The pop-up menu the item opens is chosen from as soon as it shows.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer] {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup || popup->objectName() != "popup_menu") return;
    timer->stop();
    timer->deleteLater();
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
  });
  timer->start(20);
  EXPECT_TRUE(choose("說明", "[popupmenu help.pop]"));
  EXPECT_EQ(current_document->name, ".KEYDEFS");
}

TEST_F(MenusWindowTest, ToolbarButtonsFollowTheMarkAndRunTheirCommands) {
  std::ofstream(file_, std::ios::binary) << "one\r\ntwo\r\n";
  open({file_});
  to_text();
  QAction* cut = menus()->toolbar_action(1005);
  QAction* paste = menus()->toolbar_action(1007);
  ASSERT_NE(cut, nullptr);
  EXPECT_FALSE(cut->isEnabled());
  run_macro("[mark line]");
  QTest::keyClick(frame_->edit_window(), Qt::Key_Right);  // the states follow after a key
  EXPECT_TRUE(cut->isEnabled());
  cut->trigger();
  QApplication::processEvents();
  EXPECT_EQ(row_text(0, 3), "two");
  EXPECT_TRUE(paste->isEnabled());
  EXPECT_FALSE(cut->isEnabled());
  paste->trigger();
  QApplication::processEvents();
  EXPECT_EQ(row_text(0, 3), "one");
  // The tooltip of a user button follows its hint.
  run_macro("[set USERHINT3 Build]");
  QTest::keyClick(frame_->edit_window(), Qt::Key_Right);
  EXPECT_EQ(menus()->toolbar_action(1032)->toolTip(), "Build");
  // The menu bar's cross closes the document.
  const int before = document_count;
  run_macro("[e b.txt]");
  auto* cross = frame_->menuBar()->findChild<QToolButton*>("frame_button_0");
  ASSERT_NE(cross, nullptr);
  cross->click();
  QApplication::processEvents();
  EXPECT_EQ(document_count, before);
}

TEST_F(MenusWindowTest, APictureOfTheWindowShowsTheMenuBarAndToolbar) {
  std::ofstream(file_, std::ios::binary) << "\xA4\xA4\xA4\xE5 line\r\nsecond\r\n";
  open({file_});
  frame_->resize(900, 500);
  QApplication::processEvents();
  const QImage shot = frame_->grab().toImage();
  const char* tmp = std::getenv("TMPDIR");
  const fs::path out = fs::path(tmp ? tmp : "/tmp") / "scrivane_window.png";
  ASSERT_TRUE(shot.save(QString::fromStdString(out.string())));
  QMenuBar* bar = frame_->menuBar();
  QToolBar* tools = menus()->toolbar();
  ASSERT_TRUE(bar->isVisible());
  ASSERT_TRUE(tools->isVisible());
  EXPECT_GT(bar->height(), 10);
  EXPECT_GT(tools->height(), 16);
  EXPECT_LT(bar->geometry().bottom(), tools->geometry().top() + 1);
  EXPECT_LT(tools->geometry().bottom(), frame_->edit_window()->mapTo(frame_, QPoint(0, 0)).y() + 1);
  // The toolbar's pictures are drawn: its band is not one colour.
  const QRect band = tools->geometry();
  const QRgb first = shot.pixel(band.left() + 2, band.center().y());
  bool varied = false;
  for (int x = band.left(); x < band.left() + 200 && !varied; ++x) varied = shot.pixel(x, band.center().y()) != first;
  EXPECT_TRUE(varied);
  // A menu drops down with its items (and a picture of it beside the window's).
  QMenu* block = top_menu("區塊");
  ASSERT_NE(block, nullptr);
  block->popup(frame_->mapToGlobal(QPoint(120, bar->height())));
  QApplication::processEvents();
  EXPECT_GT(block->actions().size(), 10);
  EXPECT_TRUE(block->grab().save(QString::fromStdString((out.parent_path() / "scrivane_menu.png").string())));
  block->hide();
  // The four buttons sit in the menu bar's corner.
  EXPECT_NE(bar->cornerWidget(Qt::TopRightCorner), nullptr);
  int buttons = 0;
  for (QToolButton* b : bar->findChildren<QToolButton*>()) buttons += b->objectName().startsWith("frame_button_");
  EXPECT_EQ(buttons, 4);
}

// Runs `act` on the next modal dialog as soon as it shows, then stops.
template <typename F>
void when_dialog_shows(F act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(dialog);
    }
  });
  timer->start(20);
}

// Answers the next modal dialog with what `fill` does to it, then OK.
template <typename F>
void answer_dialog(F fill) {
  when_dialog_shows([fill](QDialog* dialog) {
    fill(dialog);
    dialog->accept();
  });
}

TEST_F(MenusWindowTest, ComposedChineseIsTypedAndTheStatusLineShowsTheMode) {
  std::ofstream(file_, std::ios::binary) << "ab\r\n";
  open({file_});
  to_text();
  const int row = status_geometry.status_row;
  EXPECT_NE(row_text(row, 40).find("\xA1\x69\xAD\x5E\xBC\xC6"), std::string::npos);  // 【英數
  QInputMethodEvent preedit(QString::fromUtf8("ㄓㄨㄥ"), {});
  QApplication::sendEvent(frame_->edit_window(), &preedit);
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("中文"));
  QApplication::sendEvent(frame_->edit_window(), &composed);
  EXPECT_EQ(row_text(0, 6), "\xA4\xA4\xA4\xE5" "ab");
  EXPECT_NE(row_text(row, 40).find("\xA1\x69\xA4\xA4\xA4\xE5\xA1\x47"), std::string::npos);  // 【中文：
  // The composition window is asked for under the cursor's row.
  const QRect r = static_cast<QWidget*>(frame_->edit_window())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(r.top(), 0);
  EXPECT_EQ(r.left(), 4 * frame_->edit_window()->cell_width());
  // A key prompt needs plain keys: the mode goes back to English.
  run_macro("[set input E]");
  QTest::keyClick(frame_->edit_window(), Qt::Key_Right);
  EXPECT_NE(row_text(row, 40).find("\xA1\x69\xAD\x5E\xBC\xC6"), std::string::npos);
}

TEST_F(MenusWindowTest, TheSetadjustAndSelectimmDialogs) {
  open({file_});
  answer_dialog([](QDialog* d) {
    d->findChild<QLineEdit*>("edit_1146")->setText(".");
    d->findChild<QLineEdit*>("edit_1161")->setText("10");
    d->findChild<QLineEdit*>("edit_1162")->setText("20");
  });
  run_macro("[setadjust]");
  EXPECT_EQ(adjust_char_text, ".");
  EXPECT_EQ(adjust_stop_count, 2);
  EXPECT_EQ(adjust_stops[1], 19);
  // The switch acts at once, also when the dialog is cancelled.
  when_dialog_shows([](QDialog* d) {
    d->findChild<QCheckBox*>("check_1166")->setChecked(false);
    d->reject();
  });
  run_macro("[setadjust]");
  EXPECT_EQ(adjust_stop_count, -2);
  // The chooser lists the input methods; OK with one chosen remembers it.
  answer_dialog([](QDialog* d) {
    auto* list = d->findChild<QListWidget*>("list_1265");
    ASSERT_GE(list->count(), 1);
    list->setCurrentRow(0);
  });
  run_macro("[selectimm]");
  EXPECT_EQ(main_ini_string("SET", "DefaultIMM"), std::to_string(0x04090409));
  main_ini_write("SET", "DefaultIMM", "NULL");
}

}  // namespace
