#pragma once
// What the window tests share: one QApplication, scripted answers to every
// message box, and a program with its own settings folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <deque>
#include <memory>

#include "mail/gui/windows.h"
#include "platform/profile.h"
#include "test_util.h"

namespace postrel::test {

// The application object lives in main() (gui_test_main.cpp), so that it
// ends before the process does.
inline void App() { ASSERT_NE(QApplication::instance(), nullptr); }

// Answers boxes from a queue (Yes/OK when it runs dry) and keeps what was asked.
class ScriptedQuestions : public Questions {
 public:
  Answer Ask(const QString& text, const QString& title, Buttons buttons, Icon) override {
    asked.push_back({text, title});
    if (answers.empty())
      return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  bool AskedAbout(const QString& part) const {
    for (const auto& [text, title] : asked)
      if (text.contains(part) || title.contains(part)) return true;
    return false;
  }
  std::deque<Answer> answers;  // then OK or Yes
  std::vector<std::pair<QString, QString>> asked;
};

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    setenv("SCRIVANE_HOME", home.path.c_str(), 1);
    ini = home.path + "/postrel.ini";
    program.questions = &questions;
    program.connect_timeout_ms = 3000;
    program.read_timeout_ms = 5000;
  }
  // Creates the windows as a start with these words after the program name.
  void Start(const std::vector<std::string>& args = {}) {
    program.cmd = ParseCommandLine(args);
    windows = std::make_unique<Windows>(program, false);
  }
  TfmMain& main() { return *windows->main; }
  void TearDown() override { windows.reset(); }

  TempDir home;
  std::string ini;
  ScriptedQuestions questions;
  Program program;
  std::unique_ptr<Windows> windows;
};

}  // namespace postrel::test

#include <QAction>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace postrel::test {

// While it lives, answers the next modal dialog that comes up with fn (the
// test's "user"), once. Scoped, so that an answer meant for one dialog can
// never reach a later one.
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(QWidget*)> fn) : fn_(std::move(fn)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        timer_.stop();
        used_ = true;
        fn_(w);
      }
    });
    timer_.start();
  }
  bool used() const { return used_; }

 private:
  std::function<void(QWidget*)> fn_;
  QTimer timer_;
  bool used_ = false;
};

// The composer shown and active, used as a person uses it: a box is
// clicked and the keys go to whatever then holds the focus, which is the
// box itself (its line edit passes the focus on to it).
class ComposerWindow : public GuiTest {
 protected:
  void Show(TfmMain& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }
  static QWidget* Click(QComboBox* box) {
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    return QApplication::focusWidget();
  }
  // Typed into the focused widget: ASCII as keys, anything else as an
  // input method commits it (as Chinese is typed).
  static void Type(const QString& text) {
    for (const QChar c : text) {
      QWidget* focus = QApplication::focusWidget();
      if (c.unicode() < 0x80) {
        QTest::keyClicks(focus, QString(c));
        continue;
      }
      QInputMethodEvent composed;
      composed.setCommitString(QString(c));
      QApplication::sendEvent(focus, &composed);
    }
  }
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  // Types text into a box as a person does, and takes it with Enter.
  static void Enter(QComboBox* box, const QString& text) {
    Click(box);
    Type(text);
    Key(Qt::Key_Return);
  }
  // The SMTP server on this port of 127.0.0.1.
  void UseSmtp(std::uint16_t port) {
    platform::write_profile_string("setup", "hostname", "127.0.0.1:" + std::to_string(port), ini);
  }
  static QAction* MenuAction(TfmMain& w, const QString& text) {
    for (QAction* a : w.findChildren<QAction*>())
      if (a->text() == text) return a;
    return nullptr;
  }
};

}  // namespace postrel::test
