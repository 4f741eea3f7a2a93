// The application object of interactive runs: a document named on the
// command line goes straight into preview and that preview's close ends the
// run; a run started without one waits in its frame.
#include "qt_app_fixture.h"

#include <gtest/gtest.h>
#include <cups/cups.h>
#include <unistd.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QThread>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "layout_doc.h"
#include "main_frame.h"
#include "prentis_files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "program_runner.h"
#include "prentis_app.h"
#include "prentis_view.h"
#include "private_cups.h"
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
  // The limit goes with the loop: a loop ended sooner leaves none behind
  // to end a later test's.
  static int run_loop(int limit_ms) {
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limit.start(limit_ms);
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

// The texts of the message boxes shown while the loop runs, each closed.
class BoxWatch {
 public:
  BoxWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        said += box->text().toStdString() + "\n";
        box->accept();
      }
    });
    timer_.start(20);
  }
  std::string said;

 private:
  QTimer timer_;
};

// The key sent as the desktop sends it: to the widget that has the focus
// in the active window.
void type_key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QApplication::setActiveWindow(window->window());
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus ? focus : window, key, modifiers);
}

// With the print service not running, 列印 in the preview says that no
// printer can be reached, naming where the service was looked for;
// nothing is left unsaid.
TEST_F(AppTest, PrintingWithoutThePrintServiceSaysSo) {
  // A port of this machine nobody listens on: a print service that is not running.
  const std::string where = "127.0.0.1:" + std::to_string(testing::free_port());
  cupsSetServer(where.c_str());
  CPrentisApp app({doc.string()});
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.show_document());
  MyPreviewView* preview = app.preview();
  ASSERT_NE(preview, nullptr);
  BoxWatch boxes;
  QTimer::singleShot(0, preview, [preview] {
    QToolBar* toolbar = preview->findChild<QToolBar*>("MY_PREVIEW_TOOLBAR");
    QTest::mouseClick(toolbar->widgetForAction(toolbar->actions().front()), Qt::LeftButton);
    type_key(preview, Qt::Key_Escape);
  });
  EXPECT_EQ(run_loop(10000), 0);
  cupsSetServer(nullptr);
  EXPECT_NE(boxes.said.find("無法連上列印服務（CUPS，" + where + "）"), std::string::npos) << boxes.said;
}

// The PDF export's file dialog opens in the document's folder, not in the
// folder the program was started in.
TEST_F(AppTest, ThePdfFileDialogOpensInTheDocumentsFolder) {
  const fs::path started_in = dir / "started-in", documents = dir / "documents";
  fs::create_directories(started_in);
  fs::create_directories(documents);
  fs::copy_file(doc, documents / "letter.txt");
  const fs::path before = fs::current_path();
  fs::current_path(started_in);
  CPrentisApp app({});
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.show_document());
  ASSERT_TRUE(app.open_file((documents / "letter.txt").string()));
  QString opened_in;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      opened_in = dialog->directory().absolutePath();
      dialog->reject();
      QTimer::singleShot(0, app.frame(), [&app] { app.frame()->close(); });
    }
  });
  watch.start(20);
  CMainFrame* frame = app.frame();
  QTimer::singleShot(0, frame, [frame] {
    type_key(frame, Qt::Key_F, Qt::AltModifier);
    QTimer::singleShot(100, frame, [] {
      if (QWidget* menu = QApplication::activePopupWidget()) QTest::keyClick(menu, Qt::Key_D);
    });
  });
  QTimer::singleShot(8000, frame, [frame] { frame->close(); });
  run_loop(10000);
  fs::current_path(before);
  EXPECT_EQ(opened_in.toStdString(), documents.string());
}

// 編輯原稿 with the editor prentis.ini names by default (NOTEPAD.EXE, which
// no Linux system has): without the suite's editor beside the program,
// the user's $VISUAL opens the document, by its full name, in a terminal.
TEST_F(AppTest, EditingTheSourceOpensTheUsersEditor) {
  const fs::path bin = dir / "bin", edited = dir / "edited.txt";
  fs::create_directories(bin);
  std::ofstream(bin / "x-terminal-emulator") << "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec \"$@\"\n";
  std::ofstream(bin / "fake-editor") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << edited.string() << "'\n";
  for (const char* name : {"x-terminal-emulator", "fake-editor"})
    fs::permissions(bin / name, fs::perms::owner_all, fs::perm_options::replace);
  platform::write_profile_string("Editor", "Program", "NOTEPAD.EXE", std::string(kPrentisIni));
  const char* path = std::getenv("PATH");
  const testing::EnvironmentVariable on_path("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
  const testing::EnvironmentVariable visual("VISUAL", "fake-editor");
  CPrentisApp app({});
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.show_document());
  ASSERT_TRUE(app.open_file(doc.string()));
  CMainFrame* frame = app.frame();
  QTimer::singleShot(0, frame, [frame] {
    type_key(frame, Qt::Key_F, Qt::AltModifier);
    QTimer::singleShot(100, frame, [] {
      if (QWidget* menu = QApplication::activePopupWidget()) QTest::keyClick(menu, Qt::Key_E);
    });
  });
  BoxWatch boxes;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, frame, [&] {
    if (fs::exists(edited) && !app.page_view()->waiting_for_editor()) frame->close();
  });
  poll.start(50);
  run_loop(10000);
  EXPECT_EQ(boxes.said, "") << "no editor failed to start";
  EXPECT_EQ(testing::file_text(edited), doc.string() + "\n");
}

// Sends 編輯原稿 as the user chooses it: Alt+F, then E in the File menu.
void choose_edit_source(CMainFrame* frame) {
  QTimer::singleShot(0, frame, [frame] {
    type_key(frame, Qt::Key_F, Qt::AltModifier);
    QTimer::singleShot(100, frame, [] {
      if (QWidget* menu = QApplication::activePopupWidget()) QTest::keyClick(menu, Qt::Key_E);
    });
  });
}

// Runs the event loop until done() holds or limit_ms passes.
bool wait_until(const std::function<bool()>& done, int limit_ms) {
  for (int waited = 0; waited < limit_ms && !done(); waited += 20) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
  return done();
}

// 編輯原稿 with the user's editor already running: the program started
// hands the document over and ends at once, and the user saves later.
// The preview is read again when the document changes, not at the
// hand-over's end; meanwhile the frame is usable again.
TEST_F(AppTest, EditingInAnEditorAlreadyRunningRedrawsThePreviewWhenSaved) {
  const fs::path handover = dir / "hand-over";
  std::ofstream(handover) << "#!/bin/sh\nexit 0\n";
  fs::permissions(handover, fs::perms::owner_all, fs::perm_options::replace);
  platform::write_profile_string("Editor", "Program", handover.string(), std::string(kPrentisIni));
  CPrentisApp app({doc.string()});
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.show_document());
  MyPreviewView* preview = app.preview();
  ASSERT_NE(preview, nullptr);
  CMainFrame* frame = app.frame();
  BoxWatch boxes;
  choose_edit_source(frame);
  ASSERT_TRUE(wait_until([&] { return app.page_view()->waiting_for_editor(); }, 3000)) << boxes.said;
  ASSERT_TRUE(wait_until([&] { return !app.page_view()->waiting_for_editor() && frame->isEnabled(); }, 5000));
  QThread::msleep(600);
  QCoreApplication::processEvents();
  const QImage handed_over = preview->grab().toImage();

  // The user saves in the editor, which writes a new file over the old.
  const fs::path saved = dir / "doc.new";
  std::ofstream(saved, std::ios::binary) << "SECOND\r\n";
  fs::rename(saved, doc);
  EXPECT_TRUE(wait_until([&] { return preview->grab().toImage() != handed_over; }, 3000))
      << "the preview shows the saved text";
  ASSERT_EQ(app.preview(), preview) << "the preview stays open";
  EXPECT_EQ(boxes.said, "");
  preview->close();
  EXPECT_EQ(run_loop(5000), 0);
}

// With no editor to be found, the box names what was tried and why each
// failed (the suite's editor beside the program, $EDITOR without a
// terminal to run it in, the desktop's program), never NOTEPAD.EXE.
TEST_F(AppTest, WithoutAnEditorTheBoxNamesWhatWasTried) {
  const fs::path bin = dir / "bin", empty = dir / "no-programs";
  fs::create_directories(bin);
  fs::create_directories(empty);
  std::ofstream(bin / "vi") << "#!/bin/sh\nexit 0\n";
  fs::permissions(bin / "vi", fs::perms::owner_all, fs::perm_options::replace);
  platform::write_profile_string("Editor", "Program", "NOTEPAD.EXE", std::string(kPrentisIni));
  const testing::EnvironmentVariable on_path("PATH", bin.string());
  const testing::EnvironmentVariable editor("EDITOR", "vi");
  const char* visual = std::getenv("VISUAL");
  const std::optional<std::string> saved_visual = visual ? std::optional<std::string>(visual) : std::nullopt;
  ::unsetenv("VISUAL");
  const fs::path program_folder = platform::program_folder();
  platform::set_program_folder(empty);
  CPrentisApp app({});
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.show_document());
  ASSERT_TRUE(app.open_file(doc.string()));
  BoxWatch boxes;
  choose_edit_source(app.frame());
  wait_until([&] { return !boxes.said.empty(); }, 3000);
  platform::set_program_folder(program_folder);
  if (saved_visual) ::setenv("VISUAL", saved_visual->c_str(), 1);
  for (const std::string& tried : {"(in " + empty.string() + "): not there", std::string("$EDITOR (vi): no terminal"),
                                   std::string("xdg-open"), std::string("not found")})
    EXPECT_NE(boxes.said.find(tried), std::string::npos) << tried << " in " << boxes.said;
  EXPECT_EQ(boxes.said.find("NOTEPAD"), std::string::npos) << boxes.said;
  EXPECT_FALSE(app.page_view()->waiting_for_editor());
  app.frame()->close();
}

}  // namespace
}  // namespace prentis
