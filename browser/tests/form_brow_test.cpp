// The browser window under the offscreen platform: browsing a folder,
// reading thumbnails with cancel, restart and close, the viewer, start
// arguments, settings and the hand-over of a second start.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <sys/stat.h>

#include "browser/core/browser_settings.h"
#include "browser/core/folder_scan.h"
#include "browser/core/texts.h"
#include "browser/tests/fixture.h"
#include "browser/ui/form_brow.h"
#include "platform/handover.h"
#include "platform/registry.h"

namespace pictavo {
namespace {

using test::encoded;

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensure_app();
    platform::registry_delete_key(platform::RegistryRoot::ClassesRoot, settings_key);
    pictures.write("a.jpg", encoded({300, 200}, "JPG"));
    pictures.write("b.bmp", encoded({40, 30}, "BMP"));
    pictures.write("c.gif", test::gif_bytes());
    pictures.write("d.tif", encoded({200, 300}, "TIFF"));
    pictures.write("e.ico", encoded({32, 32}, "ICO"));
    pictures.write("f.pcx", test::pcx_bytes());
    pictures.write("g.jpg", "broken");
    pictures.write("notes.txt", "x");
    pictures.make_folder("x.bmp");
  }

  std::unique_ptr<TFormBrow> make(std::vector<std::string> args, platform::HandoverServer* server = nullptr) {
    auto form = std::make_unique<TFormBrow>(std::move(args), server);
    form->setPrompts({[this](const QString& text, const QString& caption) { told.emplace_back(text, caption); },
                      [this](const QString&, const QString&) {
                        ++asked;
                        return answer;
                      }});
    QObject::connect(form.get(), &TFormBrow::readFinished, [this] { ++reads_finished; });
    return form;
  }

  // Shows the window and waits for its start's work (and any read) to end.
  void start(TFormBrow& form) {
    form.show();
    ASSERT_TRUE(test::wait_until([&] { return form.activationCount() == 1 && form.readState == ReadState::Idle; }));
  }

  bool wait_idle(TFormBrow& form, int reads) {
    return test::wait_until([&] { return reads_finished >= reads && form.readState == ReadState::Idle; });
  }

  // A folder of n empty .bmp files (each unreadable) and two pictures.
  std::string big_folder(int n) {
    for (int i = 0; i < n; ++i) many.write(QStringLiteral("e%1.bmp").arg(i).toStdString(), QByteArray());
    many.write("p1.jpg", encoded({300, 200}, "JPG"));
    many.write("p2.jpg", encoded({300, 200}, "JPG"));
    return many.path();
  }

  static std::vector<QString> captions(const TFormBrow& form) {
    std::vector<QString> out;
    for (int i = 0; i < form.ListView1->count(); ++i) out.push_back(form.ListView1->item(i)->text());
    return out;
  }

  test::Folder pictures;
  test::Folder many;
  std::vector<std::pair<QString, QString>> told;
  int asked = 0;
  bool answer = true;
  int reads_finished = 0;
};

TEST_F(Browser, BrowsesAFolderShowingWhatItCanAndSayingWhatItCannot) {
  auto form = make({pictures.path()});
  start(*form);
  EXPECT_FALSE(form->viewerShown());
  EXPECT_EQ(form->Edit1->text().toStdString(), pictures.path());
  // The broken file and the folder named like a picture are not counted.
  EXPECT_EQ(form->PictureList.size(), 6u);
  EXPECT_EQ(form->statusText(2), texts::file_count(6));
  EXPECT_TRUE(form->PanelRead->isHidden());
  // Thumbnails for every readable picture, in scan order.
  EXPECT_EQ(captions(*form), (std::vector<QString>{"b.bmp", "c.gif", "a.jpg", "f.pcx", "d.tif", "e.ico"}));
  EXPECT_EQ(form->ListView1->iconSize(), QSize(140, 120));
  // The broken file and the folder named like a picture: one message for both.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].first.startsWith(texts::format_error));
  EXPECT_TRUE(told[0].first.contains("g.jpg"));
  EXPECT_TRUE(told[0].first.contains(QStringLiteral("x.bmp: ") + texts::format_error)) << told[0].first.toStdString();

  // Selecting a thumbnail previews it at most 180 wide.
  form->ListView1->setCurrentRow(2);
  EXPECT_EQ(form->CurrentPicture, pictures.path() + "/a.jpg");
  EXPECT_EQ(form->statusText(0), "a.jpg");
  EXPECT_EQ(form->Image1->size(), QSize(180, 120));

  // Another filter reads the folder again.
  form->ComboBox1->setCurrentIndex(3);
  form->ComboBox1Change();
  ASSERT_TRUE(wait_idle(*form, 2));
  EXPECT_EQ(captions(*form), (std::vector<QString>{"a.jpg"}));
  EXPECT_EQ(form->statusText(2), texts::file_count(1));
}

TEST_F(Browser, ViewerStepsThroughTheFolder) {
  auto form = make({pictures.path()});
  start(*form);
  told.clear();
  form->ListView1->setCurrentRow(2);  // a.jpg, third of the six that show
  form->ListView1KeyUp(Qt::Key_Return);
  ASSERT_TRUE(form->viewerShown());
  EXPECT_EQ(form->PictureIndex, 2);
  EXPECT_EQ(form->statusText(0), "a.jpg(3/6)");
  EXPECT_EQ(form->ImageShow->size(), QSize(300, 200));
  EXPECT_TRUE(form->btnPrevPic->isEnabled());
  EXPECT_TRUE(form->btnNextPic->isEnabled());

  // Space and Page Down step on, Page Up back; the broken file and the
  // folder the browser could not show are passed over.
  QTest::keyRelease(form->ScrollBox1, Qt::Key_Space);
  EXPECT_EQ(form->CurrentPicture, pictures.path() + "/f.pcx");
  QTest::keyRelease(form->ScrollBox1, Qt::Key_PageDown);
  EXPECT_EQ(form->statusText(0), "d.tif(5/6)");
  EXPECT_TRUE(told.empty());  // a PCX picture shows like any other
  QTest::keyRelease(form->ScrollBox1, Qt::Key_PageUp);
  EXPECT_EQ(form->PictureIndex, 3);

  form->btnNextPicClick();
  form->btnNextPicClick();
  EXPECT_EQ(form->PictureIndex, 5);
  EXPECT_FALSE(form->btnNextPic->isEnabled());
  form->btnNextPicClick();  // at the end nothing moves
  EXPECT_EQ(form->PictureIndex, 5);

  // Esc goes back to the browser page; the filters agree, so no new read.
  const int reads = reads_finished;
  QTest::keyRelease(form->ScrollBox1, Qt::Key_Escape);
  EXPECT_FALSE(form->viewerShown());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(reads_finished, reads);
}

// Space, Page Down and the arrows belong to the viewer even when the filter
// list has the focus: Space steps on instead of opening the list.
TEST_F(Browser, ViewerKeysWhateverHasTheFocus) {
  auto form = make({pictures.path() + "/b.bmp"});
  start(*form);
  ASSERT_TRUE(form->viewerShown());
  EXPECT_EQ(form->PictureIndex, 0);
  QTest::keyClick(form->ComboBox2, Qt::Key_Space);
  EXPECT_EQ(form->PictureIndex, 1);
  EXPECT_FALSE(form->ComboBox2->view()->isVisible());
  QTest::keyClick(form->ComboBox2, Qt::Key_PageDown);
  EXPECT_EQ(form->PictureIndex, 2);
  QTest::keyClick(form->ComboBox2, Qt::Key_Down);
  QTest::keyClick(form->ComboBox2, Qt::Key_Up);
  EXPECT_EQ(form->ComboBox2->currentIndex(), 0);
  QTest::keyClick(form->ComboBox2, Qt::Key_PageUp);
  EXPECT_EQ(form->PictureIndex, 1);
}

// The folder tree reads its folders in the background; the chosen folder
// is in view once they are in, however many folders come before it.
TEST_F(Browser, TheTreeScrollsToTheChosenFolder) {
  test::Folder deep;
  for (int i = 0; i < 300; ++i) deep.make_folder(QStringLiteral("d%1").arg(i, 3, 10, QChar('0')).toStdString());
  const std::string target = deep.make_folder("d250/inner");
  auto form = make({target});
  start(*form);
  QTreeView* tree = form->SystemTreeView1;
  const QModelIndex parent = form->treeModel->index(QString::fromStdString(deep.path()));
  ASSERT_TRUE(test::wait_until([&] { return form->treeModel->rowCount(parent) == 300; }));
  const auto in_view = [&] {
    const QRect item = tree->visualRect(tree->currentIndex());
    return item.isValid() && tree->viewport()->rect().contains(item.center());
  };
  EXPECT_TRUE(test::wait_until(in_view));
  EXPECT_EQ(form->treeModel->filePath(tree->currentIndex()).toStdString(), target);
}

TEST_F(Browser, EnterWithoutASelectedThumbnailDoesNothing) {
  auto form = make({pictures.path()});
  start(*form);
  form->ListView1->setCurrentItem(nullptr);
  form->ListView1KeyUp(Qt::Key_Return);
  EXPECT_FALSE(form->viewerShown());
}

TEST_F(Browser, StartedOnAPictureShowsItsFolderInTheViewer) {
  test::Folder one;
  const std::string only = one.write("only.jpg", encoded({100, 60}, "JPG"));
  {
    auto form = make({only});
    start(*form);
    ASSERT_TRUE(form->viewerShown());
    EXPECT_TRUE(form->ViewerOnly);
    EXPECT_EQ(form->statusText(0), "only.jpg(1/1)");
    EXPECT_FALSE(form->btnPrevPic->isEnabled());
    EXPECT_FALSE(form->btnNextPic->isEnabled());
    // First start ever: the screen's work area, the frame's title bar and
    // borders included.
    const QRect area = form->screen()->availableGeometry();
    EXPECT_EQ(form->frameGeometry(), area);
    form->move(5, 6);
    // Esc of a program started on a file closes it, keeping the folder and geometry.
    QTest::keyRelease(form->ScrollBox1, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(read_last_dir(), one.path() + "/");
    ASSERT_TRUE(read_geometry(false));
    EXPECT_EQ(read_geometry(false)->left, 5);
  }
  {
    // The viewer's own filter: a .bmp shown with "JPG" goes to the first .jpg.
    auto form = make({pictures.path() + "/b.bmp"});
    start(*form);
    EXPECT_EQ(form->statusText(0), "b.bmp(1/8)");
    form->ComboBox2->setCurrentIndex(3);
    form->ComboBox2Change();
    EXPECT_EQ(form->CurrentPicture, pictures.path() + "/a.jpg");
    EXPECT_EQ(form->statusText(0), "a.jpg(1/2)");
    EXPECT_EQ(form->statusText(2), texts::file_count(2));
    // An empty filter result: nothing shown, (0/0).
    form->ComboBox2->setCurrentIndex(7);
    form->ComboBox2Change();
    EXPECT_FALSE(form->btnPrevPic->isEnabled());
    EXPECT_FALSE(form->btnNextPic->isEnabled());
    EXPECT_EQ(form->statusText(0), "(0/0)");
    // Back to the browser page: the viewer's filter becomes the browser's,
    // and the picture's folder is read.
    form->ComboBox2->setCurrentIndex(3);
    form->ComboBox2Change();
    form->btnBrowClick();
    EXPECT_FALSE(form->ViewerOnly);
    EXPECT_EQ(form->ComboBox1->currentIndex(), 3);
    ASSERT_TRUE(wait_idle(*form, 1));
    EXPECT_EQ(captions(*form), (std::vector<QString>{"a.jpg"}));
    // The stored geometry of the first run is used.
    EXPECT_TRUE(form->isMaximized());
  }
}

// Names in Big5 bytes (and a hidden folder) that the desktop's file model
// does not list: the folder is still read by its own bytes, from the command
// line, from the viewer's way back and from a second start, and an animated
// GIF of such a name still plays.
TEST_F(Browser, FoldersAndPicturesNamedInBig5Bytes) {
  test::Folder base;
  for (const std::string name : {"\xB9\xCF\xA4\xF9 \xA5\x5C", ".hidden"}) {  // 圖片 功 (a 0x5C second byte)
    SCOPED_TRACE(name);
    const std::string folder = base.make_folder(name);
    const std::string moving = base.write(name + "/\xB0\xCA\xB5\x65.gif", test::animated_gif_bytes());  // 動畫
    told.clear();
    {
      auto form = make({folder});
      start(*form);
      EXPECT_TRUE(told.empty()) << told[0].first.toStdString();
      EXPECT_EQ(form->PictureList, std::vector<std::string>{moving});
      EXPECT_EQ(form->ListView1->count(), 1);
      form->ListView1->setCurrentRow(0);
      EXPECT_EQ(form->CurrentPicture, moving);
      EXPECT_FALSE(form->Image1->pixmap().isNull());
      // Every name is shown as the Big5 it is.
      const QString folder_shown = QString::fromStdString(base.path()) + "/" +
                                   (name[0] == '.' ? QStringLiteral(".hidden") : QString::fromUtf8("圖片 功"));
      EXPECT_EQ(form->Edit1->text(), folder_shown);
      EXPECT_EQ(form->ListView1->item(0)->text(), QString::fromUtf8("動畫.gif"));
      EXPECT_EQ(form->statusText(0), QString::fromUtf8("動畫.gif"));
      form->ListView1KeyUp(Qt::Key_Return);
      EXPECT_EQ(form->statusText(0), QString::fromUtf8("動畫.gif(1/1)"));
    }
    {
      auto form = make({moving});
      start(*form);
      EXPECT_TRUE(told.empty()) << told[0].first.toStdString();
      ASSERT_NE(form->ImageMovie, nullptr);
      EXPECT_EQ(form->ImageMovie->frameCount(), 2);
      form->btnBrowClick();
      ASSERT_TRUE(wait_idle(*form, 1));
      EXPECT_EQ(form->PictureList, std::vector<std::string>{moving});
      EXPECT_EQ(form->ListView1->count(), 1);
      // A folder of the tree chosen afterwards is read as before.
      form->SelectFolder(pictures.path());
      ASSERT_TRUE(wait_idle(*form, 2));
      EXPECT_EQ(form->PictureList.size(), 6u);  // the two that cannot show are left out
      form->ComboBox1Change();
      ASSERT_TRUE(wait_idle(*form, 3));
      EXPECT_EQ(form->PictureList.size(), 6u);
    }
  }
}

// Names that differ only in case are different files here: the viewer
// started on one shows it at its own place, not the other's.
TEST_F(Browser, TheViewerFindsThePictureByItsExactName) {
  test::Folder cases;
  cases.write("A.jpg", encoded({30, 20}, "JPG"));
  const std::string lower = cases.write("a.jpg", encoded({60, 40}, "JPG"));
  auto form = make({lower});
  start(*form);
  EXPECT_EQ(form->CurrentPicture, lower);
  EXPECT_EQ(form->PictureIndex, 1);
  EXPECT_EQ(form->statusText(0), "a.jpg(2/2)");
  EXPECT_EQ(form->ImageShow->size(), QSize(60, 40));
  EXPECT_TRUE(form->btnPrevPic->isEnabled());
  EXPECT_FALSE(form->btnNextPic->isEnabled());
  QTest::keyRelease(form->ScrollBox1, Qt::Key_PageUp);
  EXPECT_EQ(form->CurrentPicture, cases.path() + "/A.jpg");
  EXPECT_EQ(form->ImageShow->size(), QSize(30, 20));
}

TEST_F(Browser, HugeAndBrokenPicturesInTheViewer) {
  const std::string huge = pictures.write("huge.jpg", test::with_jpeg_size(encoded({64, 64}, "JPG"), 20000, 20000));
  auto form = make({huge});
  start(*form);
  EXPECT_TRUE(form->statusText(0).endsWith(texts::reduced(4)));
  EXPECT_EQ(form->ImageShow->size(), QSize(5000, 5000));
  EXPECT_TRUE(told.empty());
  form->ComboBox2->setCurrentIndex(0);
  while (form->CurrentPicture != pictures.path() + "/g.jpg" && form->btnPrevPic->isEnabled())
    form->btnPrevPicClick();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].second.toStdString(), pictures.path() + "/g.jpg");
  EXPECT_EQ(form->ImageShow->size(), QSize(0, 0));
}

// An animated GIF plays in the viewer; a still one and other pictures are
// shown still. Moving on stops the animation.
TEST_F(Browser, AnimatedGifsPlayInTheViewer) {
  test::Folder gifs;
  const std::string moving = gifs.write("a.gif", test::animated_gif_bytes());
  gifs.write("b.gif", test::gif_bytes());
  auto form = make({moving});
  start(*form);
  ASSERT_TRUE(told.empty()) << told[0].first.toStdString();
  ASSERT_NE(form->ImageMovie, nullptr);
  EXPECT_EQ(form->ImageShow->movie(), form->ImageMovie);
  EXPECT_EQ(form->ImageMovie->frameCount(), 2);
  EXPECT_EQ(form->ImageMovie->state(), QMovie::Running);
  const int first = form->ImageMovie->currentFrameNumber();
  EXPECT_TRUE(test::wait_until([&] { return form->ImageMovie->currentFrameNumber() != first; }, 5000));
  form->btnNextPicClick();
  EXPECT_EQ(form->CurrentPicture, gifs.path() + "/b.gif");
  EXPECT_EQ(form->ImageMovie, nullptr);
  EXPECT_EQ(form->ImageShow->movie(), nullptr);
  EXPECT_FALSE(form->ImageShow->pixmap().isNull());
}

TEST_F(Browser, DraggingPansOnlyWhenThePictureDoesNotFit) {
  const std::string big = pictures.write("big.jpg", encoded({2000, 1500}, "JPG"));
  auto form = make({big});
  start(*form);
  QCoreApplication::processEvents();
  QScrollBar* h = form->ScrollBox1->horizontalScrollBar();
  QScrollBar* v = form->ScrollBox1->verticalScrollBar();
  ASSERT_TRUE(h->isVisible());
  form->ImageShowMouseDown({300, 300});
  form->ScrollBox1MouseMove({200, 250});
  EXPECT_EQ(h->value(), 100);
  EXPECT_EQ(v->value(), 50);
  form->ScrollBox1MouseMove({400, 400});  // never below 0
  EXPECT_EQ(h->value(), 0);
  form->ScrollBox1MouseUp();
  form->ScrollBox1MouseMove({0, 0});
  EXPECT_EQ(h->value(), 0);
  QTest::keyPress(form->ScrollBox1, Qt::Key_Right);
  EXPECT_EQ(h->value(), h->singleStep());

  form->ComboBox2->setCurrentIndex(1);  // b.bmp, 40 x 30, fits
  form->ComboBox2Change();
  QCoreApplication::processEvents();
  form->ImageShowMouseDown({300, 300});
  form->ScrollBox1MouseMove({200, 250});
  EXPECT_EQ(h->value(), 0);
  EXPECT_EQ(v->value(), 0);
}

// The count leaves out the files found unreadable before the cancel; the
// ones not read yet may still be pictures and are counted.
TEST_F(Browser, CancellingKeepsWhatWasReadAndCountsWhatMayShow) {
  const std::string folder = big_folder(3000);
  auto form = make({pictures.path()});
  start(*form);
  told.clear();
  bool cancelled = false;
  QObject::connect(form->pgbarRead, &QProgressBar::valueChanged, [&](int v) {
    if (v > 0 && !cancelled) {
      cancelled = true;
      form->btnReadCancelClick();
    }
  });
  ASSERT_TRUE(form->SelectFolder(folder));
  ASSERT_TRUE(wait_idle(*form, 2));
  EXPECT_EQ(asked, 1);
  EXPECT_LT(form->pgbarRead->value(), 3002);
  const int unreadable = form->pgbarRead->value() - form->ListView1->count();
  EXPECT_EQ(form->statusText(2), texts::file_count(3002 - unreadable));
  EXPECT_TRUE(form->PanelRead->isHidden());
}

TEST_F(Browser, ATenThousandFileFolderIsReadToTheEnd) {
  const std::string folder = big_folder(10000);
  auto form = make({folder});
  start(*form);
  EXPECT_EQ(form->statusText(2), texts::file_count(2));  // the pictures it shows
  EXPECT_EQ(captions(*form), (std::vector<QString>{"p1.jpg", "p2.jpg"}));
  // One message, its list cut short.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].first.contains(texts::more_failures.arg(10000 - 20)));
}

TEST_F(Browser, AnotherFolderDuringReadingReadsTheNewFolder) {
  const std::string folder = big_folder(3000);
  auto form = make({pictures.path()});
  start(*form);
  bool moved = false;
  QObject::connect(form->pgbarRead, &QProgressBar::valueChanged, [&](int v) {
    if (v > 0 && !moved && form->Edit1->text().toStdString() == folder) {
      moved = true;
      form->SelectFolder(pictures.path());
    }
  });
  const int before = reads_finished;
  ASSERT_TRUE(form->SelectFolder(folder));
  ASSERT_TRUE(test::wait_until([&] {
    return reads_finished >= before + 2 && form->readState == ReadState::Idle;
  }));
  EXPECT_TRUE(moved);
  EXPECT_EQ(form->Edit1->text().toStdString(), pictures.path());
  EXPECT_EQ(form->statusText(2), texts::file_count(6));
  EXPECT_EQ(form->ListView1->count(), 6);
}

TEST_F(Browser, ClosingDuringReadingClosesWhenTheReadStops) {
  const std::string folder = big_folder(3000);
  auto form = make({folder});
  bool closing = false;
  QObject::connect(form->pgbarRead, &QProgressBar::valueChanged, [&](int v) {
    if (v > 0 && !closing) {
      closing = true;
      form->close();
      EXPECT_TRUE(form->isVisible());
      EXPECT_EQ(form->readState, ReadState::CloseAsked);
    }
  });
  form->show();
  ASSERT_TRUE(test::wait_until([&] { return closing && !form->isVisible(); }));
  EXPECT_TRUE(read_geometry(false));
}

TEST_F(Browser, StartWorkRunsOncePerStartAndPerHandOverNotOnEveryActivation) {
  auto form = make({pictures.path()});
  start(*form);
  form->ListView1->setCurrentRow(0);
  form->move(10, 20);
  form->resize(640, 480);
  const int reads = reads_finished;
  for (int i = 0; i < 3; ++i) {
    QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form.get(), &deactivate);
    QCoreApplication::sendEvent(form.get(), &activate);
    form->hide();
    form->show();
    form->activateWindow();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(form->activationCount(), 1);
  EXPECT_EQ(reads_finished, reads);
  EXPECT_EQ(form->ListView1->currentRow(), 0);
  EXPECT_EQ(form->pos(), QPoint(10, 20));
  EXPECT_EQ(form->size(), QSize(640, 480));

  form->WMCopyData(1, pictures.path() + "/a.jpg");
  EXPECT_EQ(form->activationCount(), 2);
  EXPECT_TRUE(form->viewerShown());
}

TEST_F(Browser, RightEdgeModeKeepsItsOwnGeometry) {
  auto form = make({pictures.path(), "right"});
  start(*form);
  EXPECT_TRUE(form->RightMode);
  // Three quarters of the work area's width at its right edge, and its
  // whole height, the frame included.
  const QRect area = form->screen()->availableGeometry();
  EXPECT_EQ(form->width(), area.width() * 3 / 4);
  EXPECT_EQ(form->frameGeometry().right(), area.right());
  EXPECT_EQ(form->frameGeometry().top(), area.top());
  EXPECT_EQ(form->frameGeometry().height(), area.height());
  // Closing from the browser page stores nothing.
  form->close();
  EXPECT_FALSE(read_geometry(true));
  EXPECT_FALSE(read_geometry(false));

  auto viewer = make({pictures.path() + "/a.jpg", "right"});
  start(*viewer);
  viewer->close();
  EXPECT_TRUE(read_geometry(true));
  EXPECT_FALSE(read_geometry(false));
}

// The window's place is set before it first shows, so that the desktop
// frames it there (moved once shown, a window is placed by its inside and
// its title bar can end above the screen). With nothing stored, a
// right-edge start is three quarters of the work area wide, its whole
// height, against its right edge; a place stored off the screen, or larger
// than it, comes back into the work area, before and after showing.
TEST_F(Browser, TheWindowIsPlacedBeforeItShowsAndWithinTheWorkArea) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const std::string picture = pictures.path() + "/a.jpg";
  {
    auto form = make({picture, "right"});
    // Against the right edge, the whole height, three quarters wide (on
    // the test's small screen the window's narrowest may be a little more).
    const auto at_right_edge = [&](const QRect& g) {
      EXPECT_EQ(g.right(), area.right());
      EXPECT_EQ(g.top(), area.top());
      EXPECT_EQ(g.height(), area.height());
      EXPECT_NEAR(g.width(), area.width() * 3 / 4, area.width() / 50);
    };
    at_right_edge(form->geometry());  // before it shows
    start(*form);
    at_right_edge(form->frameGeometry());
  }
  struct Stored {
    const char* what;
    bool right;
    WindowGeometry place;
  } const rows[] = {
      {"title bar above the screen", true, {area.width() / 4, -20, area.width() / 2, area.height() / 2}},
      {"left of the screen", false, {-3000, 10, 400, 300}},
      {"below the screen", false, {10, area.height() + 50, 400, 300}},
      {"larger than the screen", false, {0, 0, area.width() + 500, area.height() + 400}},
  };
  for (const Stored& row : rows) {
    SCOPED_TRACE(row.what);
    platform::registry_delete_key(platform::RegistryRoot::ClassesRoot, settings_key);
    ASSERT_TRUE(open_settings());
    ASSERT_TRUE(write_geometry(row.right, row.place));
    auto form = make(row.right ? std::vector<std::string>{picture, "right"} : std::vector<std::string>{pictures.path()});
    EXPECT_TRUE(area.contains(form->frameGeometry())) << "before it shows";
    start(*form);
    EXPECT_TRUE(area.contains(form->frameGeometry()));
  }
}

// Without a display the browser says so and ends; it offers no mode
// without a window, having none.
TEST_F(Browser, WithoutADisplayItSaysSoAndEnds) {
  test::Folder runtime;
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
  run.setProcessEnvironment(env);
  run.start(QStringLiteral(PICTAVO_PROGRAM), {QString::fromStdString(pictures.path())});
  ASSERT_TRUE(run.waitForFinished(20000));
  EXPECT_EQ(run.exitCode(), 1);
  const QString said = QString::fromLocal8Bit(run.readAllStandardError());
  EXPECT_TRUE(said.contains("pictavo: no display")) << said.toStdString();
  EXPECT_FALSE(said.contains("without a window")) << said.toStdString();
}

// A name that is not there is reported as not found, not as a folder that
// cannot be opened: it may have been meant as a picture.
TEST_F(Browser, AnArgumentThatIsNeitherFileNorFolderIsReported) {
  for (const std::string name : {"missing.png", "missing"}) {
    SCOPED_TRACE(name);
    told.clear();
    auto form = make({pictures.path() + "/" + name});
    form->show();
    ASSERT_TRUE(test::wait_until([&] { return form->activationCount() == 1; }));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].first.startsWith(texts::not_found)) << told[0].first.toStdString();
    EXPECT_TRUE(told[0].first.endsWith(QString::fromStdString(name)));
    form->close();
  }
}

// A device or a pipe holds no picture: it is named with the reason and
// what to name instead, and the browser shows the last folder rather than
// an empty viewer.
TEST_F(Browser, ADeviceOrAPipeIsReportedAndTheBrowserShown) {
  const std::string fifo = pictures.path() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {std::string("/dev/zero"), fifo}) {
    SCOPED_TRACE(name);
    told.clear();
    auto form = make({name});
    start(*form);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, texts::not_a_file + QString::fromStdString(name) + "\n" + texts::name_picture_or_folder);
    EXPECT_FALSE(form->viewerShown());
    form->close();
  }
}

// A file of a type the filter does not list (a PNG, a text) is not shown
// in place of another picture without a word: it is named, with the types
// that are shown.
TEST_F(Browser, AFileOfATypeNotListedIsNamed) {
  pictures.write("h.png", encoded({20, 20}, "PNG"));
  for (const std::string name : {"h.png", "notes.txt"}) {
    SCOPED_TRACE(name);
    told.clear();
    auto form = make({pictures.path() + "/" + name});
    start(*form);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, texts::not_listed + QString::fromStdString(pictures.path() + "/" + name) + "\n" +
                                 QString::fromUtf8(filter_entries()[0].caption));
    form->close();
  }
}

// The real program as a second start, through the one hand-over channel.
TEST_F(Browser, ASecondStartHandsItsFileOverAndEnds) {
  const QByteArray runtime = QFile::encodeName(many.path().c_str()) + "/run";
  QDir().mkpath(QString::fromUtf8(runtime));
  QFile::setPermissions(QString::fromUtf8(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);

  platform::HandoverServer server;
  ASSERT_TRUE(server.listen("pictavo")) << server.error();
  auto form = make({pictures.path()}, &server);
  start(*form);

  auto second_start = [&](const QStringList& args) {
    QProcess second;
    second.setWorkingDirectory(QString::fromStdString(pictures.path()));
    second.start(QStringLiteral(PICTAVO_PROGRAM), args);
    EXPECT_TRUE(test::wait_until([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    return second.exitCode();
  };

  // A relative name is the second start's own folder's file.
  EXPECT_EQ(second_start({"a.jpg"}), 0);
  ASSERT_TRUE(test::wait_until([&] { return form->activationCount() == 2; }));
  EXPECT_TRUE(form->viewerShown());
  EXPECT_TRUE(form->ViewerOnly);
  EXPECT_EQ(form->CurrentPicture, pictures.path() + "/a.jpg");
  // The broken file and the folder the browser met in this folder are
  // left out.
  EXPECT_EQ(form->statusText(0), "a.jpg(3/6)");

  // Without arguments: back to the browser page.
  EXPECT_EQ(second_start({}), 0);
  ASSERT_TRUE(test::wait_until([&] { return form->activationCount() == 3 && form->readState == ReadState::Idle; }));
  EXPECT_FALSE(form->viewerShown());
  EXPECT_FALSE(form->ViewerOnly);
  ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace pictavo
