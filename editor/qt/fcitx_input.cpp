/*
 * Drives fcitx5 over D-Bus with blocking calls, one or more for each question, and keeps nothing
 * between them but the bus connection. Each method sends its request through call(), tests the
 * reply with ok() before reading it, and turns a failure into an empty or false result. Listing
 * the layouts takes three calls in order: the current group's name, that group's items, then the
 * display names to join to them. The US keyboard is translated to and from the editor's own
 * English id on the way.
 */
#include "editor/qt/fcitx_input.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMap>
#include <QStringList>
#include <QVariant>

#include "platform/codec.h"

namespace {

const char* const SERVICE = "org.fcitx.Fcitx5";
const char* const PATH = "/controller";
const char* const INTERFACE = "org.fcitx.Fcitx.Controller1";
constexpr int CALL_TIMEOUT_MS = 1000;

// Waits up to CALL_TIMEOUT_MS for the answer. A time-out or a D-Bus error also comes back as a
// message, of another type, so test it with ok() before reading arguments.
QDBusMessage call(const QDBusConnection& bus, const char* method, const QVariantList& args = {}) {
  QDBusMessage m = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QString::fromLatin1(method));
  m.setArguments(args);
  return bus.call(m, QDBus::Block, CALL_TIMEOUT_MS);
}

bool ok(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }

// The strings of each structure of an array argument, whatever the
// structure's other fields are.
QList<QStringList> string_structures(const QVariant& value) {
  QList<QStringList> out;
  if (!value.canConvert<QDBusArgument>()) return out;
  const QDBusArgument arg = value.value<QDBusArgument>();
  if (arg.currentType() != QDBusArgument::ArrayType) return out;
  arg.beginArray();
  while (!arg.atEnd()) {
    QStringList fields;
    if (arg.currentType() == QDBusArgument::StructureType) {
      arg.beginStructure();
      // asVariant() also moves past the element it reads, so both branches must call it or this
      // loop would not end.
      while (!arg.atEnd()) {
        if (arg.currentType() == QDBusArgument::BasicType) {
          const QVariant v = arg.asVariant();
          if (v.typeId() == QMetaType::QString) fields << v.toString();
        } else {
          (void)arg.asVariant();  // a nested value: skipped
        }
      }
      arg.endStructure();
    } else {
      (void)arg.asVariant();
    }
    // Only strings are kept, so positions count strings, not structure fields: (string, int,
    // string) gives two entries, the second at index 1. An element that is no structure adds an
    // empty list.
    out << fields;
  }
  arg.endArray();
  return out;
}

// A stable number for an input method's name, as DefaultIMM keeps it.
std::int32_t handle_of(const QString& name) {
  // An FNV-1a hash of the UTF-8 bytes; the unsigned multiplication wraps at 32 bits.
  std::uint32_t h = 2166136261u;
  for (const char c : name.toUtf8()) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  // Clearing the top bit keeps the handle from being negative.
  return static_cast<std::int32_t>(h & 0x7FFFFFFF);
}

}  // namespace

Fcitx5InputMethod::Fcitx5InputMethod(const QDBusConnection& bus) : bus_(bus) {}

// Asks the bus whether the service name is registered; the controller itself is not called.
bool Fcitx5InputMethod::present(const QDBusConnection& bus) {
  if (!bus.isConnected() || !bus.interface()) return false;
  return bus.interface()->isServiceRegistered(QString::fromLatin1(SERVICE)).value();
}

std::vector<InputLayout> Fcitx5InputMethod::layouts() {
  std::vector<InputLayout> out;
  QString group;
  const QDBusMessage current = call(bus_, "CurrentInputMethodGroup");
  if (ok(current) && !current.arguments().isEmpty()) group = current.arguments().at(0).toString();
  // If the first call failed, group is still empty here and the request goes out all the same.
  const QDBusMessage info = call(bus_, "InputMethodGroupInfo", {group});
  if (!ok(info) || info.arguments().size() < 2) return out;
  // Display names of the input methods.
  QMap<QString, QString> names;
  const QDBusMessage available = call(bus_, "AvailableInputMethods");
  if (ok(available) && !available.arguments().isEmpty()) {
    // The third string is preferred as the display name, the second used when the third is absent
    // or empty.
    for (const QStringList& fields : string_structures(available.arguments().at(0)))
      if (fields.size() >= 2) names[fields.at(0)] = fields.size() >= 3 && !fields.at(2).isEmpty() ? fields.at(2) : fields.at(1);
  }
  for (const QStringList& item : string_structures(info.arguments().at(1))) {
    if (item.isEmpty()) continue;
    const QString id = item.at(0);
    InputLayout l;
    l.english = id == QLatin1String("keyboard-us");
    l.id = l.english ? ENGLISH_LAYOUT_ID : id.toStdString();
    l.handle = l.english ? ENGLISH_LAYOUT_HANDLE : handle_of(id);
    // A method without a display name shows its id.
    const QString name = names.value(id, id);
    l.description = l.english ? platform::utf8_to_big5("英數") : platform::utf8_to_big5(name.toStdString());
    out.push_back(l);
  }
  return out;
}

std::string Fcitx5InputMethod::active_layout() {
  const QDBusMessage r = call(bus_, "CurrentInputMethod");
  if (!ok(r) || r.arguments().isEmpty()) return {};
  const QString id = r.arguments().at(0).toString();
  // The editor calls the US keyboard by the name it gives the US layout.
  return id == QLatin1String("keyboard-us") ? ENGLISH_LAYOUT_ID : id.toStdString();
}

// Takes either name of the US keyboard. True means the call was answered, not that the switch was
// checked.
bool Fcitx5InputMethod::activate(const std::string& id) {
  const bool english = id == ENGLISH_LAYOUT_ID || id == "keyboard-us";
  const QDBusMessage r = call(bus_, "SetCurrentIM", {QString::fromStdString(english ? "keyboard-us" : id)});
  return ok(r);
}

// Only state 2 counts as native; another state or a failed call gives false.
bool Fcitx5InputMethod::native_mode() {
  const QDBusMessage r = call(bus_, "State");
  return ok(r) && !r.arguments().isEmpty() && r.arguments().at(0).toInt() == 2;
}

void Fcitx5InputMethod::set_native_mode(bool on) { call(bus_, on ? "Activate" : "Deactivate"); }
