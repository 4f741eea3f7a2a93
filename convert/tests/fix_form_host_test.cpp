// The dialogs in a host that has its own QApplication: the dialog is modal
// over the host's window, and a call from another thread is refused.
#include "convert/tranzel.h"
#include "convert/src/fix_form.h"
#include "fixture.h"

#include <QApplication>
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

}  // namespace
