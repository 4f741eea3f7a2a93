// The library's windows in a host with its own QApplication (offscreen):
// the About dialog and the "資料錯誤" message boxes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "checker/orthel.h"
#include "checker/src/dialogs.h"
#include "checker/src/errors.h"

namespace {

namespace fs = std::filesystem;

// Catches what the About dialog's button opens.
class UrlCatcher : public QObject {
  Q_OBJECT
 public slots:
  void open(const QUrl& url) { opened = url.toString(); }

 public:
  QString opened;
};

class Dialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "host";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    // The process id keeps runs at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("orthel-dialogs-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    ASSERT_GT(SetZephlintPath(folder_.c_str()), 0);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs answer on the next modal window, once.
  static void answer_next(std::function<void(QWidget*)> answer) {
    // A modal dialog blocks its caller, so the answer has to come from a timer that the dialog's
    // own event loop runs. Call this before opening the window; the timer looks every 10 ms until
    // one is there.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        // Stopped before answering, so a nested event loop cannot answer twice. It is deleted
        // later because the timer is still sending the signal that runs this lambda.
        timer->stop();
        timer->deleteLater();
        answer(w);
      }
    });
    timer->start();
  }

  static inline QApplication* app_ = nullptr;
  fs::path folder_;
};

TEST_F(Dialogs, AboutShowsThePictureTheWelcomeAndBothButtons) {
  QImage picture(60, 30, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(QString::fromStdString((folder_ / "ZEPHLINT.BMP").string()), "BMP"));
  QWidget host;
  host.show();
  QString caption, welcome;
  bool has_picture = false;
  QWidget* owner = nullptr;
  // The locals can be captured by reference because AboutZephlint returns only after the dialog
  // has closed; the values are copied out here, while the widgets still exist.
  answer_next([&](QWidget* w) {
    caption = w->windowTitle();
    owner = w->parentWidget();
    welcome = w->findChild<QLabel*>("1002")->text();
    has_picture = !w->findChild<QLabel*>("picture")->pixmap().isNull();
    w->findChild<QPushButton*>("1001")->click();
  });
  // The result is the number that names the clicked button.
  EXPECT_EQ(AboutZephlint(&host), 1001);
  EXPECT_EQ(caption, "Quorvel");
  EXPECT_EQ(owner, &host);
  EXPECT_EQ(welcome, QString::fromUtf8("歡迎連到Brenlow網站下載更新程式及詞庫"));
  EXPECT_TRUE(has_picture);

  // The site button opens the maker's site and closes the dialog.
  UrlCatcher catcher;
  // Sends https addresses to the catcher's slot instead of a browser. The handler must be unset
  // again before catcher goes out of scope, as Qt would go on using it.
  QDesktopServices::setUrlHandler("https", &catcher, "open");
  answer_next([](QWidget* w) { w->findChild<QPushButton*>("1000")->click(); });
  EXPECT_EQ(AboutZephlint(nullptr), 1000);
  QDesktopServices::unsetUrlHandler("https");
  EXPECT_EQ(catcher.opened.toStdString(), orthel::about_site_address());
}

TEST_F(Dialogs, FailedListLoadShowsADataErrorBox) {
  // With true the box appears on the test platform too, where the presenter set further down shows
  // none.
  orthel::set_data_error_presenter([](std::string_view text) { return orthel::show_data_error_box(text, true); });
  QString caption, text;
  answer_next([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    box->accept();
  });
  EXPECT_EQ(SelectUserdefDB((folder_ / "missing.dct").c_str()), 0);
  EXPECT_EQ(caption, QString::fromUtf8("資料錯誤"));
  EXPECT_EQ(text, QString::fromUtf8("資料庫產生錯誤"));

  // On the test platform the library's own presenter shows nothing and
  // nothing waits: the message is kept.
  orthel::set_data_error_presenter([](std::string_view t) { return orthel::show_data_error_box(t); });
  // Cleared first, so the message found afterwards can only come from the second load.
  orthel::clear_data_error();
  EXPECT_EQ(SelectUserdefDB((folder_ / "missing.dct").c_str()), 0);
  EXPECT_FALSE(orthel::last_data_error().empty());
}

}  // namespace

#include "dialogs_test.moc"
