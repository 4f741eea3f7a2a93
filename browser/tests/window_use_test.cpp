// The browser window as a user meets damaged pictures, each test in a
// process of its own (test_per_process_main): a PCX cut short gets no
// thumbnail, the folder's message names it as a format error, the viewer
// opened from the browser leaves it out, a viewer started on a picture
// says so when it steps onto one instead of showing black rows, the
// viewer fits the screen's work area, and the status bar counts what
// shows. Keys go to the widget that has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>

#include "browser/core/browser_settings.h"
#include "platform/registry.h"

#include <sys/stat.h>

#include "browser/core/texts.h"
#include "browser/tests/fixture.h"
#include "browser/ui/form_brow.h"

namespace pictavo {
namespace {

// Shows the browser, its messages kept in told (questions answered Yes);
// true once its start and the folder's read have ended.
bool browse(TFormBrow& form, std::vector<QString>& told) {
  form.setPrompts({[&told](const QString& text, const QString&) { told.push_back(text); },
                   [](const QString&, const QString&) { return true; }});
  form.show();
  return test::wait_until([&] { return form.activationCount() == 1 && form.readState == ReadState::Idle; });
}

TEST(DamagedPictures, ACutPcxIsAFormatErrorInTheBrowserAndTheViewer) {
  test::ensure_app();
  test::Folder folder;
  const QByteArray whole = test::pcx_picture_bytes({64, 48});
  folder.write("a.pcx", whole);
  folder.write("b.pcx", whole.left(whole.size() / 2));  // in its pixel data
  folder.write("c.pcx", whole.left(whole.size() - 100));  // in its palette
  std::vector<QString> told;
  TFormBrow form({folder.path()});
  ASSERT_TRUE(browse(form, told));
  ASSERT_EQ(form.ListView1->count(), 1);
  EXPECT_EQ(form.ListView1->item(0)->text(), "a.pcx");
  ASSERT_EQ(told.size(), 1u);
  for (const char* name : {"b.pcx", "c.pcx"})
    EXPECT_TRUE(told[0].contains(QString(name) + ": " + texts::format_error)) << told[0].toStdString();

  told.clear();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.ListView1->setCurrentRow(0);
  form.ListView1->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(form.viewerShown());
  // The viewer steps only through the pictures the browser could show.
  EXPECT_EQ(form.statusText(0), "a.pcx(1/1)");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
  EXPECT_EQ(form.statusText(0), "a.pcx(1/1)");
  EXPECT_TRUE(told.empty());
}

// Started on a picture, the viewer knows nothing of its folder's broken
// files yet: stepping onto them says what is wrong.
TEST(DamagedPictures, TheViewerStartedOnAPictureSaysWhatIsWrongWithTheNext) {
  test::ensure_app();
  test::Folder folder;
  const QByteArray whole = test::pcx_picture_bytes({64, 48});
  const std::string first = folder.write("a.pcx", whole);
  folder.write("b.pcx", whole.left(whole.size() / 2));  // in its pixel data
  folder.write("c.pcx", whole.left(whole.size() - 100));  // in its palette
  std::vector<QString> told;
  TFormBrow form({first});
  form.setPrompts({[&](const QString& text, const QString&) { told.push_back(text); },
                   [](const QString&, const QString&) { return true; }});
  form.show();
  ASSERT_TRUE(test::wait_until([&] { return form.activationCount() == 1; }));
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  ASSERT_TRUE(form.viewerShown());
  form.ScrollBox1->setFocus();
  EXPECT_EQ(form.statusText(0), "a.pcx(1/3)");
  for (const char* shown : {"b.pcx(2/3)", "c.pcx(3/3)"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_EQ(form.statusText(0), shown);
    ASSERT_EQ(told.size(), 1u) << shown;
    EXPECT_EQ(told[0], texts::format_error);
    told.clear();
  }
}

// A pipe or a folder named like a picture is no picture: the folder's
// message names each with what it is, and reading the folder never waits
// on the pipe.
TEST(DamagedPictures, APipeOrAFolderNamedLikeAPictureIsNamedWithItsReason) {
  test::ensure_app();
  test::Folder folder;
  folder.write("a.bmp", test::encoded({40, 30}, "BMP"));
  const std::string pipe = folder.path() + "/p.jpg";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  folder.make_folder("x.bmp");
  std::vector<QString> told;
  TFormBrow form({folder.path()});
  ASSERT_TRUE(browse(form, told));
  ASSERT_EQ(form.ListView1->count(), 1);
  EXPECT_EQ(form.statusText(2), texts::file_count(1));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].contains("p.jpg: " + texts::not_plain_file)) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains("x.bmp: " + texts::is_folder)) << told[0].toStdString();
}

// The viewer started on one picture fits the screen's work area, title
// bar and borders included, so its status bar (the name and the place in
// the folder) is in sight: with nothing stored, and with a size kept from
// a larger screen.
TEST(ViewerWindow, FitsTheWorkAreaWithItsStatusBarInSight) {
  test::ensure_app();
  test::Folder folder;
  const std::string picture = folder.write("only.bmp", test::encoded({64, 48}, "BMP"));
  ASSERT_TRUE(open_settings());
  for (const bool stored : {false, true}) {
    if (stored) {
      ASSERT_TRUE(write_geometry(false, {0, 0, 5000, 4000}));
    } else {
      for (const char* name : {"BrowserX", "BrowserY", "BrowserCx", "BrowserCy"})
        platform::registry_delete_value(platform::RegistryRoot::ClassesRoot, settings_key, name);
    }
    TFormBrow form({picture});
    form.show();
    ASSERT_TRUE(test::wait_until([&] { return form.activationCount() == 1 && form.viewerShown(); }));
    QApplication::processEvents();
    const QRect area = form.screen()->availableGeometry();
    const char* how = stored ? "stored 5000 x 4000" : "nothing stored";
    EXPECT_TRUE(area.contains(form.frameGeometry())) << how;
    const QStatusBar* bar = form.statusBar();
    EXPECT_TRUE(area.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()))) << how;
    EXPECT_EQ(form.statusText(0), "only.bmp(1/1)") << how;
  }
}

// The status bar counts the pictures it shows, not the broken files of the
// folder, and names the picture chosen in the list, also after the viewer
// showed another one.
TEST(StatusBar, CountsWhatShowsAndNamesTheChosenPicture) {
  test::ensure_app();
  test::Folder folder;
  for (const char* name : {"a1.bmp", "a2.bmp", "a3.bmp"}) folder.write(name, test::encoded({40, 30}, "BMP"));
  folder.write("bad.jpg", "not a picture");
  folder.write("cut.bmp", test::encoded({40, 30}, "BMP").left(20));
  TFormBrow form({folder.path()});
  form.setPrompts({[](const QString&, const QString&) {}, [](const QString&, const QString&) { return true; }});
  form.show();
  ASSERT_TRUE(test::wait_until([&] { return form.activationCount() == 1 && form.readState == ReadState::Idle; }));
  ASSERT_EQ(form.ListView1->count(), 3);
  EXPECT_EQ(form.statusText(2), texts::file_count(3));

  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.ListView1->setFocus();
  form.ListView1->setCurrentRow(0);
  ASSERT_EQ(form.statusText(0), "a1.bmp");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(form.viewerShown());
  EXPECT_EQ(form.statusText(0), "a1.bmp(1/3)");
  for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
  EXPECT_EQ(form.statusText(0), "a3.bmp(3/3)");
  EXPECT_EQ(form.statusText(2), texts::file_count(3));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_FALSE(form.viewerShown());
  EXPECT_EQ(form.statusText(0), "a1.bmp");
}

}  // namespace
}  // namespace pictavo
