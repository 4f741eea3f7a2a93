// The fcitx5 backend against a controller served on a private D-Bus
// daemon that the test starts: the group's input methods in order with
// their names, the one in use, switching and the active state, and the
// editor's commands over it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include "editor/input/input_commands.h"
#include "editor/qt/fcitx_input.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

// One input method of a group on the wire, a structure of two texts. The order of the fields in
// the stream operators is the D-Bus signature, so both operators must name them in the same order.
struct ImItem {
  QString name, layout;
};
// Lets a QVariant carry the type. The macro must stand outside every namespace, so the struct is
// declared before the anonymous one opens.
Q_DECLARE_METATYPE(ImItem)
QDBusArgument& operator<<(QDBusArgument& a, const ImItem& i) {
  // Without the begin and end calls the fields would go out as loose values instead of one
  // structure, and the reply would have another signature.
  a.beginStructure();
  a << i.name << i.layout;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ImItem& i) {
  a.beginStructure();
  a >> i.name >> i.layout;
  a.endStructure();
  return a;
}

// One entry of AvailableInputMethods: six texts and a flag.
struct ImEntry {
  QString unique, name, native_name, icon, label, language;
  bool configurable = false;
};
Q_DECLARE_METATYPE(ImEntry)
QDBusArgument& operator<<(QDBusArgument& a, const ImEntry& e) {
  a.beginStructure();
  a << e.unique << e.name << e.native_name << e.icon << e.label << e.language << e.configurable;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ImEntry& e) {
  a.beginStructure();
  a >> e.unique >> e.name >> e.native_name >> e.icon >> e.label >> e.language >> e.configurable;
  a.endStructure();
  return a;
}

namespace {

// The controller's side of the calls the editor makes.
class FakeController : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    calls << m.member();
    QDBusMessage reply = m.createReply();
    const QString member = m.member();
    if (member == "CurrentInputMethodGroup") {
      reply << QString("Default");
    } else if (member == "InputMethodGroupInfo") {
      QList<ImItem> items = {{"keyboard-us", ""}, {"chewing", ""}, {"pinyin", ""}};
      reply << QString("us") << QVariant::fromValue(items);
    } else if (member == "AvailableInputMethods") {
      // Chewing has a native name and Pinyin an empty one, so the test sees both descriptions: 新酷音
      // for the first, the plain name for the second.
      QList<ImEntry> entries = {{"keyboard-us", "English (US)", "", "", "En", "en", false},
                                {"chewing", "Chewing", QString::fromUtf8("新酷音"), "", "", "zh_TW", true},
                                {"pinyin", "Pinyin", "", "", "", "zh_CN", true}};
      reply << QVariant::fromValue(entries);
    } else if (member == "CurrentInputMethod") {
      reply << current;
    } else if (member == "SetCurrentIM") {
      current = m.arguments().at(0).toString();
      // The keyboard entry gives state 1 and every other method 2, so switching to chewing alone
      // makes the state active, with no Activate call.
      state = current == "keyboard-us" ? 1 : 2;
    } else if (member == "State") {
      reply << state;
    } else if (member == "Activate") {
      state = 2;
    } else if (member == "Deactivate") {
      state = 1;
    } else {
      // Replaces the empty reply, so a call not listed above fails visibly instead of looking like
      // a success without values.
      reply = m.createErrorReply(QDBusError::UnknownMethod, member);
    }
    // The calls that return nothing come here too: their empty reply tells the caller that they
    // are done.
    bus.send(reply);
    return true;
  }
  QString current = "keyboard-us";
  int state = 1;
  QStringList calls;
};

class FcitxTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Qt can only marshal types registered by then, and a list counts as a type of its own beside
    // its element.
    qDBusRegisterMetaType<ImItem>();
    qDBusRegisterMetaType<QList<ImItem>>();
    qDBusRegisterMetaType<ImEntry>();
    qDBusRegisterMetaType<QList<ImEntry>>();
    ASSERT_TRUE(dir_.isValid());
    // The socket lies in the temporary folder, apart from the user's session bus. With --nofork
    // the daemon stays this process's child, so TearDown can kill it, and the address goes to
    // standard output, where it is read below.
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1", "--address=unix:dir=" + dir_.path()});
    ASSERT_TRUE(daemon_.waitForStarted(5000)) << "dbus-daemon is needed (Debian package dbus-daemon)";
    ASSERT_TRUE(daemon_.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
    // Two connection names give two separate connections; the same name again would return the
    // first one.
    server_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "fcitx_server"));
    client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "fcitx_client"));
    ASSERT_TRUE(server_->isConnected());
    ASSERT_TRUE(client_->isConnected());
    ASSERT_FALSE(Fcitx5InputMethod::present(*client_)) << "nobody serves the controller yet";
    // The object is registered before the service name, so whoever sees the name finds the
    // controller behind it.
    ASSERT_TRUE(server_->registerVirtualObject("/controller", &controller_));
    ASSERT_TRUE(server_->registerService("org.fcitx.Fcitx5"));
  }
  void TearDown() override {
    set_input_backend(nullptr);
    server_.reset();
    client_.reset();
    // Qt keeps a named connection open by itself, so resetting the pointers is not enough to close
    // it.
    QDBusConnection::disconnectFromBus("fcitx_server");
    QDBusConnection::disconnectFromBus("fcitx_client");
    daemon_.kill();
    daemon_.waitForFinished(5000);
    EngineTest::TearDown();
  }
  // Declared before the daemon and so destroyed after it: the folder outlives the process whose
  // socket it holds.
  QTemporaryDir dir_;
  QProcess daemon_;
  std::unique_ptr<QDBusConnection> server_, client_;
  FakeController controller_;
};

TEST_F(FcitxTest, TheGroupsInputMethodsSwitchingAndTheState) {
  ASSERT_TRUE(Fcitx5InputMethod::present(*client_));
  // The server answers from this thread: calls are made from a second one.
  std::unique_ptr<Fcitx5InputMethod> im;
  std::vector<InputLayout> layouts;
  std::string active;
  bool switched = false, native = false;
  QThread* worker = QThread::create([&] {
    im = std::make_unique<Fcitx5InputMethod>(*client_);
    layouts = im->layouts();
    active = im->active_layout();
    switched = im->activate("chewing");
    native = im->native_mode();
    im->set_native_mode(false);
  });
  // The loop below must keep running while the worker waits for replies; a bare wait() here would
  // leave its calls unanswered.
  worker->start();
  while (!worker->isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker->wait();
  delete worker;
  ASSERT_EQ(layouts.size(), 3u);
  EXPECT_TRUE(layouts[0].english);
  EXPECT_EQ(layouts[0].id, ENGLISH_LAYOUT_ID);
  EXPECT_EQ(layouts[0].handle, ENGLISH_LAYOUT_HANDLE);
  EXPECT_EQ(layouts[1].id, "chewing");
  EXPECT_EQ(layouts[1].description, platform::utf8_to_big5("新酷音"));
  EXPECT_EQ(layouts[2].description, "Pinyin");
  EXPECT_NE(layouts[1].handle, layouts[2].handle);
  EXPECT_EQ(active, ENGLISH_LAYOUT_ID);
  EXPECT_TRUE(switched);
  EXPECT_EQ(controller_.current, "chewing");
  EXPECT_TRUE(native);
  // The state went from 1 to 2 with the switch to chewing and back to 1 with
  // set_native_mode(false).
  EXPECT_EQ(controller_.state, 1) << "Deactivate";
}

}  // namespace

int main(int argc, char** argv) {
  // The event loop, the process and the D-Bus connections of the tests need an application object;
  // no window is opened, so the core one will do.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
