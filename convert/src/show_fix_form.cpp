/*
 * Opens the fix-list dialog and the library's message boxes, passing the display work to the
 * platform layer and turning a failed session into an error message.
 */
#include "convert/src/show_fix_form.h"

#include <string>

#include "convert/src/fix_form.h"
#include "convert/src/messages.h"
#include "platform/codec.h"
#include "platform/gui/widget_session.h"

namespace tranzel {

namespace {

bool cannot_show(const std::string& why) {
  show_message(MessageKind::Error, "The fix list cannot be shown: " + why);
  return false;
}

}  // namespace

bool ShowFixForm(FixFormMode mode, void* host_window) {
  platform::WidgetSession session;
  if (!session.ok()) return cannot_show(session.why());
  {
    // The form lives in a block of its own, so it is destroyed before the session it was shown
    // under.
    TFormB5fix form(mode, platform::WidgetSession::host_widget(host_window));
    form.exec();
  }
  // True says that the dialog was run, however the user closed it.
  return true;
}

bool ShowMessageBox(MessageKind kind, std::string_view text, bool allow_offscreen) {
  const platform::BoxIcon icon = kind == MessageKind::Error     ? platform::BoxIcon::Error
                                 : kind == MessageKind::Warning ? platform::BoxIcon::Warning
                                                                : platform::BoxIcon::Information;
  // The library's messages are Big5 or ASCII.
  return platform::show_library_message_box("Tranzel", platform::big5_to_utf8(text), icon, allow_offscreen);
}

}  // namespace tranzel
