// The application object of interactive runs: a document named on the
// command line goes straight into preview and that preview's close ends the
// run; a run started without one waits in its frame.
#include "qt_app_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "layout_doc.h"
#include "platform/profile.h"
#include "program_runner.h"
#include "prentis_app.h"
#include "prentis_view.h"
#include "reading_progress_dialog.h"
#include "settings_dialogs.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;
using testing::b5;

class AppTest : public QtAppTest {
 protected:
  AppTest() : dir(fs::temp_directory_path() / ("prentis-app-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    std::string text;
    for (int i = 1; i <= 3; ++i) text += b5("第" + std::to_string(i) + "頁") + (i < 3 ? "\r\n\f" : "\r\n");
    std::ofstream(doc, std::ios::binary) << text;
  }
  ~AppTest() override { fs::remove_all(dir); }

  // Runs the event loop until the program ends it (0) or `limit_ms` passes (99).
  static int run_loop(int limit_ms) {
    QTimer::singleShot(limit_ms, [] { QCoreApplication::exit(99); });
    return QCoreApplication::exec();
  }

  fs::path dir;
  fs::path doc = dir / "doc.txt";
};

TEST_F(AppTest, StartWithADocumentPreviewsAtOnceAndItsCloseEndsTheRun) {
  CPrentisApp app({doc.string(), "/G2"});
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.show_document());
  ASSERT_NE(app.preview(), nullptr);
  EXPECT_TRUE(app.preview()->isVisible());
  EXPECT_EQ(app.preview()->shown_page(), 2) << "/G2";
  EXPECT_TRUE(app.frame()->isVisible());
  EXPECT_TRUE(app.frame()->isEnabled());
  EXPECT_EQ(app.preview()->window(), app.frame()) << "inside the frame";

  MyPreviewView* preview = app.preview();
  QTimer::singleShot(0, preview, [preview] {
    QApplication::setActiveWindow(preview);
    QTest::keyClick(preview, Qt::Key_Escape);
  });
  EXPECT_EQ(run_loop(5000), 0) << "closing the preview ends the program";
  EXPECT_FALSE(app.frame()->isVisible());
}

TEST_F(AppTest, ASetupChangeReopensThePreviewAndItsLaterCloseStillEndsTheRun) {
  CPrentisApp app({doc.string()});
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.show_document());
  MyPreviewView* first = app.preview();
  ASSERT_NE(first, nullptr);

  // Answers the setup chooser with "default codes", then the codes dialog.
  QTimer answer;
  std::string dialogs;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* chooser = qobject_cast<SetupChooserDialog*>(modal)) {
      dialogs += "chooser ";
      chooser->items[1]->setChecked(true);
      chooser->accept();
    } else if (auto* codes = qobject_cast<DefaultCodesDialog*>(modal)) {
      dialogs += "codes";
      codes->edit->setText("~[J1];");
      codes->accept();
    }
  });
  answer.start(10);
  first->setup();
  answer.stop();
  EXPECT_EQ(dialogs, "chooser codes");
  EXPECT_EQ(run_loop(300), 99) << "a setup change does not end the run";
  ASSERT_NE(app.preview(), nullptr) << "the preview opened again";
  EXPECT_TRUE(app.preview()->isVisible());
  EXPECT_EQ(app.preview()->window(), app.frame());

  app.preview()->close();
  EXPECT_EQ(run_loop(5000), 0);
}

TEST_F(AppTest, StartWithoutADocumentWaitsAndClosingAPreviewKeepsTheRun) {
  CPrentisApp app({});
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.show_document());
  EXPECT_EQ(app.preview(), nullptr);
  EXPECT_TRUE(app.frame()->isVisible());
  EXPECT_EQ(app.page_view(), nullptr);

  EXPECT_FALSE(app.open_file((dir / "missing.txt").string()));
  EXPECT_EQ(app.page_view(), nullptr);
  ASSERT_TRUE(app.open_file(doc.string()));
  ASSERT_NE(app.page_view(), nullptr);
  app.frame()->preview_action()->trigger();
  ASSERT_NE(app.preview(), nullptr);
  EXPECT_FALSE(app.page_view()->isVisible()) << "the preview takes the page view's place";
  app.preview()->close();
  EXPECT_EQ(app.preview(), nullptr);
  EXPECT_TRUE(app.page_view()->isVisible());
  EXPECT_EQ(run_loop(300), 99) << "the program keeps running";
  EXPECT_TRUE(app.frame()->isVisible());
  EXPECT_TRUE(app.frame()->isEnabled());
}

// The frame's menu command with this text (its "&" left out).
QAction* menu_command(CMainFrame& frame, const QString& text) {
  for (QAction* menu : frame.menuBar()->actions())
    for (QAction* a : menu->menu()->actions())
      if (a->text().remove('&') == text) return a;
  return nullptr;
}

// Sets the default codes as the user does: 設定(&S), then 設定預設控制碼
// (&C), then the codes typed into the dialog's field that has the focus,
// and OK, each key sent to the widget that has the focus. The codes the
// dialog took, or empty when a step failed.
std::string type_default_codes(CPrentisApp& app, const char* codes_typed) {
  QAction* command = menu_command(*app.frame(), QStringLiteral("設定預設控制碼 (C)"));
  if (!command) return "no such menu command";
  std::string typed;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* codes = qobject_cast<DefaultCodesDialog*>(QApplication::activeModalWidget());
    if (!codes || !typed.empty()) return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != codes) return;
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, codes_typed);
    typed = codes->codes();
    QTest::keyClick(focus, Qt::Key_Return);
  });
  answer.start(10);
  QApplication::setActiveWindow(app.frame());
  if (!QApplication::focusWidget()) return "no focus";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
  QWidget* menu = QApplication::activePopupWidget();
  if (!menu || !menu->actions().contains(command)) return "the 設定 menu did not open";
  QTest::keyClick(menu, Qt::Key_C);
  return typed;
}

// Counts the paint events a widget gets.
struct PaintCount : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The frame's 設定預設控制碼 lays every open document out again and draws
// its views anew: the preview on show follows the new codes at once.
TEST_F(AppTest, DefaultCodesFromTheFrameLayOutAgainAndRedrawThePreview) {
  std::string text;
  for (int i = 1; i <= 80; ++i) text += b5("第" + std::to_string(i) + "行") + "\r\n";
  std::ofstream(doc, std::ios::binary) << text;
  CPrentisApp app({doc.string()});
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.show_document());
  MyPreviewView* preview = app.preview();
  ASSERT_NE(preview, nullptr);
  QCoreApplication::processEvents();
  PaintCount counter;
  preview->installEventFilter(&counter);
  QImage before = preview->grab().toImage();

  EXPECT_EQ(type_default_codes(app, "W3"), "W3");
  ASSERT_EQ(app.preview(), preview) << "the preview stays open";
  counter.paints = 0;
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0) << "the preview is drawn again without a click";
  const QImage after = preview->grab().toImage();
  EXPECT_NE(before, after) << "drawn with the new codes";
  app.preview()->close();
  EXPECT_EQ(run_loop(5000), 0);
}

// prentis.ini is shared: what another program (the editor's font map, the
// editor program) writes there while a run is open stays when the run
// ends, and the run writes back what the user changed in it.
TEST_F(AppTest, TheRunWritesBackOnlyItsOwnChangesAtExit) {
  const std::string ini(kPrentisIni);
  const std::string old_face = "-40,0,0,0,400,0,0,0,136,3,2,1,49,Old Face";
  const std::string new_face = "-40,0,0,0,700,0,0,0,136,3,2,1,49,New Face";
  platform::write_profile_string("FONT", "B", old_face, ini);
  platform::write_profile_string("Editor", "Program", "NOTEPAD.EXE", ini);
  platform::write_profile_string("ET", "INIT", "T30;", ini);
  {
    CPrentisApp app({doc.string()});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(app.show_document());
    ASSERT_NE(app.preview(), nullptr);
    // Another program, meanwhile.
    platform::write_profile_string("FONT", "B", new_face, ini);
    platform::write_profile_string("Editor", "Program", "scrivane", ini);
    EXPECT_EQ(type_default_codes(app, "W3"), "W3");
    app.preview()->close();
    EXPECT_EQ(run_loop(5000), 0);
  }
  EXPECT_EQ(platform::get_profile_string("FONT", "B", "", ini), new_face);
  EXPECT_EQ(platform::get_profile_string("Editor", "Program", "", ini), "scrivane");
  EXPECT_EQ(platform::get_profile_string("ET", "INIT", "", ini), "W3");
}

// A program that shows the reading progress even drawn offscreen.
class WatchedApp : public CPrentisApp {
 public:
  using CPrentisApp::CPrentisApp;
  std::unique_ptr<ReadProgress> make_progress() override { return std::make_unique<ReadingProgressDialog>(); }
};

// 取消 while a long document is read keeps the pages read so far: the
// preview shows them and an export writes them, with no message box.
TEST_F(AppTest, CancelWhileReadingKeepsThePagesReadAndTheHandOffsRun) {
  std::string text;
  for (int i = 1; i <= 30000; ++i) text += "line " + std::to_string(i) + "\r\n";
  std::ofstream(doc, std::ios::binary) << text;
  const fs::path pdf = dir / "out.pdf";
  const std::vector<std::vector<std::string>> runs = {{doc.string()}, {doc.string(), "/XP=" + pdf.string()}};
  for (const auto& words : runs) {
    SCOPED_TRACE(words.back());
    std::string seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen += "box:" + box->text().toStdString() + " ";
        box->reject();
        return;
      }
      QWidget* focus = QApplication::focusWidget();
      auto* dialog = focus ? qobject_cast<ReadingProgressDialog*>(focus->window()) : nullptr;
      if (!dialog || seen.find("cancel") != std::string::npos) return;
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("檔案讀取中 ..."));
      EXPECT_EQ(focus, dialog->cancel_button());
      seen += "cancel ";
      QTest::keyClick(focus, Qt::Key_Space);
      EXPECT_FALSE(dialog->isVisible()) << "the dialog closes";
    });
    watch.start(5);
    WatchedApp app(words);
    const bool goes_on = app.InitInstance();
    watch.stop();
    EXPECT_EQ(seen, "cancel ");
    if (words.size() == 1) {
      ASSERT_TRUE(goes_on);
      ASSERT_TRUE(app.show_document());
      ASSERT_NE(app.preview(), nullptr) << "the preview shows the pages read";
      EXPECT_EQ(app.exit_code(), 0);
      app.preview()->close();
      EXPECT_EQ(run_loop(5000), 0);
    } else {
      EXPECT_FALSE(goes_on) << "an export ends once it is written";
      EXPECT_EQ(app.exit_code(), 0);
      const int pages = testing::pdf_pages(pdf);
      EXPECT_GT(pages, 0) << "the pages read were exported";
      EXPECT_LT(pages, 30000 / 40) << "only what was read before the cancel";
    }
  }
}

// The preview shows [PREVIEW] NumPreviewPages pages side by side (2 when
// the key is missing); the one/two pages button's choice is kept at exit.
TEST_F(AppTest, PreviewShowsNumPreviewPagesSideBySide) {
  platform::delete_profile_key("PREVIEW", "NumPreviewPages", "prentis.ini");
  {
    CPrentisApp app({doc.string()});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(app.show_document());
    ASSERT_NE(app.preview(), nullptr);
    EXPECT_EQ(app.preview()->pages_side_by_side(), 2);
    app.preview()->toggle_two_pages();
    EXPECT_EQ(app.preview()->pages_side_by_side(), 1);
  }
  EXPECT_EQ(platform::get_profile_int("PREVIEW", "NumPreviewPages", 0, "prentis.ini"), 1);
  {
    CPrentisApp app({doc.string()});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(app.show_document());
    EXPECT_EQ(app.preview()->pages_side_by_side(), 1);
  }
  platform::delete_profile_key("PREVIEW", "NumPreviewPages", "prentis.ini");
}

}  // namespace
}  // namespace prentis
