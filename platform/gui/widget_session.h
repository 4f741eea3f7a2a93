#pragma once
// Dialogs and message boxes of a library, in whatever program loaded it:
// inside the host's own QApplication (on its GUI thread), or in one made for
// the call when the host has none and a display can be had. Qt ends a
// process whose platform cannot start, so the display is checked first and
// a library never takes its host down for a box.
#include <string>

class QApplication;
class QWidget;

namespace platform {

class WidgetSession {
 public:
  WidgetSession();
  ~WidgetSession();
  WidgetSession(const WidgetSession&) = delete;
  WidgetSession& operator=(const WidgetSession&) = delete;

  // Widgets can be shown; else why() says why not.
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  // Whether the windows go to a real screen (not the offscreen or minimal
  // platform of tests and servers).
  bool on_screen() const;

  // The host's widget a handle names: one of its QWidgets, or the native
  // id of one of its windows; null for anything else (nothing is read
  // through a handle that is not one of the application's widgets).
  static QWidget* host_widget(void* handle);

 private:
  bool ok_ = false;
  std::string why_;
  QApplication* own_app_ = nullptr;
  std::string saved_locale_;
};

// A modal message box with an OK button where widgets can be shown on a
// real screen (allow_offscreen: on the test platforms too); false, showing
// nothing, otherwise.
enum class BoxIcon { Information, Warning, Error };
bool show_library_message_box(const std::string& caption, const std::string& utf8_text, BoxIcon icon,
                              bool allow_offscreen = false);

}  // namespace platform
