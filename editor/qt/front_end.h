#pragma once
// Starting the editor with its windows, and routing what the windows
// receive to the engine: keys through the keyboard layer to the input
// routine and dispatch_key, the wheel as key codes, the scroll bar, the
// timers and the hand-over of a second start.
#include <string>
#include <vector>

#include "editor/shell/command_line.h"

class FrameWindow;
class QtMenus;
struct MenuNode;
class QKeyEvent;
class QString;

// Runs every key waiting in the keyboard layer through dispatch_key, then
// shows what changed. Does nothing while a command runs: a command that
// waits for a key takes it from the queue itself.
void dispatch_front_end_events();

// What the windows hand over. A key press that types text outside ASCII
// (a Unicode key, a layout's character, a compose result) is typed as that
// text; text goes in as Big5, and a character without a Big5 code is named
// on the message line instead.
void front_end_key(const QKeyEvent& event, bool press);
void front_end_text(const QString& text);
void front_end_wheel(int turn);
void front_end_scroll(int code, int position);
void front_end_timer(int id);
void front_end_focus_in(bool from_outside);
void front_end_after_input();
void front_end_painted();
// The frame's first restore from maximised: without a saved place (WindowX
// "-999" or missing) it becomes the display mode minwindow.
void front_end_first_restore();
// Files dropped on the frame (names as the system gives them).
void front_end_drop(const std::vector<std::string>& names);
// A menu item or toolbar button chosen (its command id; a check button
// gives its new pressed state, else -1), a button of the menu bar clicked
// (0 the rightmost), a menu of the bar about to drop down (false while the
// engine is busy: the menu shows as it is).
void front_end_command(int id, int pressed = -1);
void front_end_frame_button(int button);
bool front_end_menu_drop_down(const MenuNode* menu);

// Lets the windows handle what waits for them while a command runs (a
// long macro, a pause), for at most `milliseconds` (0: what is there now).
// Without input, keys and the mouse wait for after it. What would start
// engine work meanwhile (window timers, a hand-over) waits for the command
// to finish; a new grid size too while the engine is inside a command's
// own work, but not between two commands of a macro or in a pause. A close
// breaks the command off and closes the window once it has returned.
void front_end_pump_mid_command(bool with_input, int milliseconds, bool between_commands);
bool front_end_mid_command();
// A question, a dialog or a menu is about to be shown in the middle of a
// command: the screen first shows the document as it now is (the one the
// question is about), its name in the title.
void front_end_before_asking();
bool front_end_layout_waits();

// The window's close was asked for (its button, the application's quit):
// true when the editor has ended and the window may go. While a command
// runs or waits for the user (a key, a pause) it is broken off first, as
// Break or Esc would, so the documents are not freed under it, and the
// window closes once it has returned; then each modified document is
// asked about.
bool front_end_close_requested();
// The desktop session is ending. With the user there, the window closes as
// its close button closes it (each modified document asked about); without
// one, nothing may be discarded. False when the session should not end:
// the user cancelled, or a modified document could not be asked about.
bool front_end_session_ending(bool can_interact);
// The application is quitting: a modified document still open at this
// point cannot be asked about any more; it is named on the standard error
// and the exit status becomes 1. The documents left modified.
int front_end_about_to_quit();

// Creates the frame window (not shown), sizes the grid to it and runs the
// start-up: profile, files (or NONAME), the /D= command and [autoexec].
// The engine must be initialised. Null when the editor ended during it.
// Places, shows and paints the main window once (before the start-up macros).
void front_end_show_frame();
FrameWindow* open_editor_window(const StartupArguments& args);
FrameWindow* open_editor_window(const std::vector<std::string>& files);
// The menus and toolbar of the open window (null without one).
QtMenus* front_end_menus();
// Deletes the frame and disconnects the engine from it.
void close_editor_window(FrameWindow* frame);

// The whole program with windows: QApplication, single instance, the
// command line, the message loop. The exit code.
int run_editor_window(int argc, char** argv);

