#pragma once
// What the listings ask of the desktop, installed by the front end: the
// name of a file type, the quick-view window and the folder chooser; and
// the trash, the user's own by the desktops' trash rules unless a test puts
// another in. Unset, types fall back to the extension, nothing is ever
// deleted, and the windows do not open.
#include <functional>
#include <string>
#include <string_view>

// The description of the file type of an extension (without the dot), in
// Big5; empty when the desktop knows no type for it.
extern std::string (*file_type_description)(std::string_view extension);

// Moves a file or folder (system path) to the desktop's trash; false with a
// reason when it cannot.
extern bool (*move_to_trash)(const std::string& system_path, std::string& reason);
// The trash by default: the user's own, by the desktops' trash rules.
bool move_to_user_trash(const std::string& system_path, std::string& reason);

// The quick view: the window shows caption and text (Big5), and reports
// the keys that move the listing's cursor through step (which then asks
// fill again). The result is 1 when the entry is to be opened (Enter or
// blank), 0 when the window was closed with Esc.
struct QuickView {
  std::function<void(std::string& caption, std::string& text)> fill;
  // One of "page up", "page down", "up", "down".
  std::function<void(const char* motion)> step;
};
extern int (*quick_view_window)(QuickView& view);

// The folder chooser: starts at start (Big5), gives the chosen folder (Big5)
// and true, or false when cancelled.
extern bool (*choose_folder)(const std::string& start, std::string& chosen);
