// The application object of interactive runs: a document named on the
// command line goes straight into preview and that preview's close ends the
// run; a run started without one waits in its frame.
#include "qt_app_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "layout_doc.h"
#include "platform/profile.h"
#include "prentis_app.h"
#include "prentis_view.h"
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
