// The dialog module's entries (libtranzel_dialogs.so): the fix-list dialog
// and the message boxes, with the index rebuild handed in by the library.
#include "convert/src/dialog_module.h"

#include "convert/src/converter.h"
#include "convert/src/messages.h"
#include "convert/src/show_fix_form.h"

#include <string_view>

namespace tranzel {

namespace {
DialogHooks g_hooks{};
}  // namespace

// The dialog rebuilds the library's indexes, not a copy of its own.
void BuildB5FixIndex(bool force) {
  if (g_hooks.build_b5_index) g_hooks.build_b5_index(force);
}
void BuildGBFixIndex(bool force) {
  if (g_hooks.build_gb_index) g_hooks.build_gb_index(force);
}

}  // namespace tranzel

extern "C" __attribute__((visibility("default"))) bool tranzel_dialogs_show_fix_form(
    int mode, void* host_window, const tranzel::DialogHooks* hooks) {
  tranzel::g_hooks = *hooks;
  // The module's messages go the library's way.
  tranzel::set_message_sink([](tranzel::MessageKind kind, std::string_view text) {
    if (tranzel::g_hooks.show_message) tranzel::g_hooks.show_message(static_cast<int>(kind), text.data(), text.size());
  });
  return tranzel::ShowFixForm(static_cast<tranzel::FixFormMode>(mode), host_window);
}

extern "C" __attribute__((visibility("default"))) bool tranzel_dialogs_message_box(int kind, const char* text,
                                                                                   std::size_t length,
                                                                                   int allow_offscreen) {
  return tranzel::ShowMessageBox(static_cast<tranzel::MessageKind>(kind), std::string_view(text, length),
                                 allow_offscreen != 0);
}
