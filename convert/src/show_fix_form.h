#pragma once
// The entry to the fix-list dialog, free of Qt so that the exports need
// none of it.
#include <string_view>

#include "convert/src/messages.h"

namespace tranzel {

enum class FixFormMode { B5fix = 0, GBfix = 1, STfix = 2 };

// Shows the modal dialog of one fix list over the host's window (a QWidget
// of the host, or the native id of one of its windows; anything else is
// ignored). Makes a QApplication for the dialog's time when the host has
// none and a display can be had; otherwise reports through the message
// sink that the dialog cannot be shown and returns false.
bool ShowFixForm(FixFormMode mode, void* host_window);

// One of the library's messages as a message box with an OK button, where
// there is a display (allow_offscreen: on the test platforms too); false,
// showing nothing, where there is none.
bool ShowMessageBox(MessageKind kind, std::string_view text, bool allow_offscreen = false);

}  // namespace tranzel
