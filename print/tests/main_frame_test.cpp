// The main frame offscreen: toolbar, the tray stand-in, spool mode driven
// by a test clock, its pause and exit, and the editor start.
#include "qt_app_fixture.h"
#include "main_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QMenu>
#include <QToolBar>

#include <filesystem>
#include <fstream>

namespace prentis {
namespace {

namespace fs = std::filesystem;

// A spool host whose every print fails. It counts the attempts and keeps the last tip, so tests
// can see how often the frame tried and what it told the user.
struct FailingHost : SpoolHost {
  int prints = 0;
  int open_documents() override { return 0; }
  SpoolPrintResult print_spool_file(const fs::path&, int) override {
    ++prints;
    return {false, " ==> no printer installed"};
  }
  void show_tip(const std::string& text) override { tip = text; }
  std::string tip;
};

class MainFrameTest : public QtAppTest {
 protected:
  MainFrameTest() : dir(fs::temp_directory_path() / ("prentis-frame-" + std::to_string(::getpid()))) {
    // A folder left by an earlier process with the same id could hold files that would be spooled,
    // so it is emptied first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    options.spool_mode = true;
    options.spool_folder = dir.string() + "/";
  }
  ~MainFrameTest() override { fs::remove_all(dir); }
  fs::path dir;
  RunOptions options;
  FailingHost host;
  // The test's clock. The lambdas passed to enter_spool_mode read it at each call, so time moves
  // only when a test changes it.
  std::int64_t now = 0;
};

TEST_F(MainFrameTest, ToolbarHoldsTheFiveCommandsInOrder) {
  CMainFrame frame;
  auto* bar = frame.findChild<QToolBar*>("toolbar");
  ASSERT_NE(bar, nullptr);
  // nullptr stands for a separator. The sizes are compared with ASSERT first, because the loop
  // below uses one index for both lists.
  QList<QAction*> expected = {frame.open_action(), nullptr, frame.preview_action(), frame.print_action(),
                              nullptr, frame.about_action(), frame.help_action()};
  const QList<QAction*> actions = bar->actions();
  ASSERT_EQ(actions.size(), expected.size());
  for (int i = 0; i < actions.size(); ++i) {
    if (expected[i])
      EXPECT_EQ(actions[i], expected[i]) << i;
    else
      EXPECT_TRUE(actions[i]->isSeparator()) << i;
  }
}

TEST_F(MainFrameTest, SpoolModeRunsOnTheClockAndFailedFilesStay) {
  std::ofstream(dir / "a.txt") << "text";
  CMainFrame frame;
  frame.show();
  frame.enter_spool_mode(options, host, [this] { return now; }, 60000);
  EXPECT_FALSE(frame.isVisible());
  ASSERT_NE(frame.tray_fallback(), nullptr) << "the offscreen desktop has no tray";
  EXPECT_TRUE(frame.tray_fallback()->isVisible());
  EXPECT_EQ(frame.tray_tip(), "Spool Mode");

  // Ticks at 0, 500 and so on up to 20000; the loop leaves the clock at 20500 for the extra tick.
  // One print in all that time shows that the failed file was not tried again at each tick.
  for (now = 0; now <= 20000; now += 500) frame.spool_tick();
  frame.spool_tick();
  EXPECT_EQ(host.prints, 1);
  EXPECT_TRUE(fs::exists(dir / "a.txt"));
  EXPECT_EQ(host.tip, " ==> no printer installed");

  frame.set_tray_tip(std::string(100, 'x'));
  EXPECT_EQ(frame.tray_tip().size(), 63);
  EXPECT_EQ(frame.tray_fallback()->findChild<QLabel*>("tip")->text(), frame.tray_tip());

  // The stand-in window shows each command's caption whole, whatever the tip.
  for (const std::string& tip : {std::string("Spool Mode"), std::string(63, 'x'), std::string()}) {
    // A short tip, the longest one that is kept and an empty one, since the label shares the
    // window with the buttons and could squeeze them.
    frame.set_tray_tip(tip);
    // Lets pending layout events run, so the sizes read below belong to the new tip.
    QCoreApplication::processEvents();
    QWidget* window = frame.tray_fallback();
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      SCOPED_TRACE(button->text().toStdString() + " with the tip " + tip);
      // The caption's own width, its glyphs from whichever face has them,
      // within the part of the button the style draws text in.
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      // Asks for one font height more than the caption's own width, so that a caption that only
      // just fits fails as well.
      EXPECT_GE(contents.width(), button->fontMetrics().boundingRect(button->text()).width() + button->fontMetrics().height());
      EXPECT_GE(button->height(), button->sizeHint().height());
      EXPECT_TRUE(window->rect().contains(button->geometry())) << "inside the window";
    }
  }
}

TEST_F(MainFrameTest, PauseShowsTheFrameAndStopsSpooling) {
  CMainFrame frame;
  frame.enter_spool_mode(options, host, [this] { return now; }, 60000);
  // Disabled beforehand, so that the isEnabled check below proves that pausing turns the frame on
  // again.
  frame.setEnabled(false);
  // Picked by position: pause has to stay the first entry of the menu, as exit has to stay the
  // last for the next test.
  frame.tray_menu()->actions().front()->trigger();  // "暫停集中列印"
  EXPECT_FALSE(frame.in_spool_mode());
  EXPECT_EQ(frame.tray_fallback(), nullptr);
  EXPECT_TRUE(frame.isVisible());
  EXPECT_TRUE(frame.isEnabled());
  // Written only after the pause and then given ticks up to 30000, longer than the earlier test
  // needed to try its file. No print therefore means that the ticks do nothing.
  std::ofstream(dir / "a.txt") << "text";
  for (now = 0; now <= 30000; now += 5000) frame.spool_tick();
  EXPECT_EQ(host.prints, 0);
}

TEST_F(MainFrameTest, ExitFromTheTrayMenuClosesTheFrame) {
  CMainFrame frame;
  frame.show();
  frame.enter_spool_mode(options, host, [this] { return now; }, 60000);
  frame.tray_menu()->actions().back()->trigger();  // "結束"
  EXPECT_FALSE(frame.isVisible());
  EXPECT_EQ(frame.tray_fallback(), nullptr);
  EXPECT_FALSE(frame.in_spool_mode());
}

TEST_F(MainFrameTest, FrameStaysUsableWhenTheEditorCannotStart) {
  // No editor is built next to the test program.
  CMainFrame frame;
  frame.show();
  // The start must report failure and leave the frame enabled, or the user would be left with a
  // window that takes no input.
  EXPECT_FALSE(frame.start_editor({"missing.txt"}));
  EXPECT_TRUE(frame.isEnabled());
}

}  // namespace
}  // namespace prentis
