#pragma once
// The boundary between libtranzel.so and its dialog module
// (libtranzel_dialogs.so), which holds everything that needs Qt: loading Qt
// costs a caller milliseconds, so the library loads the module only when a
// dialog or a message box is to be shown.
#include <cstddef>

namespace tranzel {

constexpr const char* kDialogModule = "libtranzel_dialogs.so";

// What the module calls back in the library: the index rebuild after a
// fix list was saved, and the library's messages (its sink, or its
// message boxes and stderr).
struct DialogHooks {
  void (*build_b5_index)(bool force);
  void (*build_gb_index)(bool force);
  void (*show_message)(int kind, const char* text, std::size_t length);
};

// The module's entries, looked up by these names.
using ShowFixFormEntry = bool (*)(int mode, void* host_window, const DialogHooks* hooks);
using MessageBoxEntry = bool (*)(int kind, const char* text, std::size_t length, int allow_offscreen);
constexpr const char* kShowFixFormEntry = "tranzel_dialogs_show_fix_form";
constexpr const char* kMessageBoxEntry = "tranzel_dialogs_message_box";

}  // namespace tranzel
