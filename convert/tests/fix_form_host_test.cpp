// The dialogs in a host that has its own QApplication: the dialog is modal
// over the host's window, and a call from another thread is refused.
#include "convert/tranzel.h"
#include "convert/src/fix_form.h"
#include "convert/src/show_fix_form.h"
#include "fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>

#include <thread>

namespace {

using namespace tranzel_test;
using tranzel::TFormB5fix;

class HostedFixForm : public TranzelTest {
 protected:
  // The host's application, alive across the dialogs.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "host";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void TearDown() override {
    tranzel::fix_form_hooks() = {};
    TranzelTest::TearDown();
  }
  static inline QApplication* app_ = nullptr;
};

TEST_F(HostedFixForm, DialogIsModalOverTheHostWindowOnly) {
  QWidget host;
  host.show();
  QWidget* child = new QWidget(&host);
  int stranger = 0;
  struct Case { void* handle; QWidget* owner; };
  const Case cases[] = {{&host, &host}, {child, &host}, {&stranger, nullptr}, {nullptr, nullptr}};
  for (const Case& c : cases) {
    QWidget* owner = reinterpret_cast<QWidget*>(1);
    bool modal = false;
    tranzel::fix_form_hooks().shown = [&](TFormB5fix& form) {
      owner = form.parentWidget();
      modal = form.isModal();
      form.btnClose->click();
    };
    showstfixform(c.handle);
    EXPECT_EQ(owner, c.owner);
    EXPECT_TRUE(modal);
  }
  EXPECT_EQ(QApplication::instance(), app_);  // the host's application stays
}

TEST_F(HostedFixForm, CallFromAnotherThreadIsRefused) {
  bool shown = false;
  tranzel::fix_form_hooks().shown = [&](TFormB5fix& form) {
    shown = true;
    form.reject();
  };
  std::thread([] { showb5fixform(nullptr); }).join();
  EXPECT_FALSE(shown);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("outside the host's GUI thread"), std::string::npos);
}

// Without a sink, the library's messages are real message boxes over the
// host (here on the test platform, which has to be asked for); where no
// box can be shown they go to stderr and nothing waits.
TEST_F(HostedFixForm, MessagesAreMessageBoxes) {
  tranzel::set_message_sink({});
  QWidget host;
  host.show();
  QString shown;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  answer.start();
  tranzel::set_message_presenter(
      [](tranzel::MessageKind kind, std::string_view text) { return tranzel::ShowMessageBox(kind, text, true); });
  char out[2];
  EXPECT_EQ(gbtobig5("abc", 3, out, 2), -1);
  EXPECT_EQ(shown, "outbufsize is not big enough\r\nrequired size: 4 bytes");
  shown.clear();
  EXPECT_EQ(uniconvert("abc", 3, nullptr, 0, 7, 2, 0, 0), -1);
  EXPECT_EQ(shown, "incode/outcode must be in the range of 0..4");

  // The offscreen platform is no screen: the message goes to stderr.
  shown.clear();
  tranzel::set_message_presenter(
      [](tranzel::MessageKind kind, std::string_view text) { return tranzel::ShowMessageBox(kind, text); });
  testing::internal::CaptureStderr();
  EXPECT_EQ(gbtobig5("abc", 3, out, 2), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_NE(err.find("outbufsize is not big enough"), std::string::npos) << err;
}

}  // namespace
