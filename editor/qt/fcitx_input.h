#pragma once
// The input methods of fcitx5, driven through its D-Bus controller
// (org.fcitx.Fcitx5, /controller, org.fcitx.Fcitx.Controller1): the input
// methods of the current group in their order, the one in use, and the
// active (Chinese) or inactive state. Chinese text itself still arrives as
// the window's input-method events.
#include <QDBusConnection>
#include <QString>

#include "editor/shell/input_methods.h"

class Fcitx5InputMethod : public InputMethodBackend {
 public:
  explicit Fcitx5InputMethod(const QDBusConnection& bus);
  // True when the controller answers on the bus.
  static bool present(const QDBusConnection& bus);

  std::vector<InputLayout> layouts() override;
  std::string active_layout() override;
  bool activate(const std::string& id) override;
  bool native_mode() override;
  void set_native_mode(bool on) override;
  bool has_input_context() override { return true; }
  bool can_switch() const override { return true; }

 private:
  QDBusConnection bus_;
};
