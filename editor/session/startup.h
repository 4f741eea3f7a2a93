#pragma once
// Start-up, the same for the window and the batch run (/B): the command
// line (one parser, shell/command_line.h), the profile macro file, the
// named files or NONAME, the /D= command and [autoexec]; the hand-over of a
// second start runs the same routine without the first-run steps and runs
// [visitagain]. Then the key loop of a run without a window.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/shell/command_line.h"

// %Instance: 1, raised by one for every hand-over received.
extern int instance_counter;
// The screen's work area in pixels (%ScrDotsX, %ScrDotsY and the ratios);
// the front end sets them, 0 without a screen.
extern std::int32_t full_screen_width, full_screen_height;
// The editor's one record of its start-up arguments.
extern StartupArguments startup_arguments;

// Parses program arguments, one word each, into startup_arguments. False
// for a wrong switch, after "Argument Error" was shown in a message box.
bool prepare_program_arguments(const std::vector<std::string>& words);

// Loads the macro file (first run), opens the files (or NONAME), runs the
// /D= command and [autoexec] ([visitagain] for a hand-over): 1, or 0 when
// a start-up macro failed or the editor had to end (no NONAME).
int open_startup_files(const StartupArguments& args);
// The hand-over of a second start: %Instance rises by one, its words are
// parsed and opened; a wrong switch is shown and opens nothing more.
int open_handed_over_words(const std::vector<std::string>& words);
// Leaves the editor as a start leaves it: the cursor on the command line of
// the first window, in insert mode.
void enter_startup_input_state();

// The profile named by /P= could not be read, so none of its start-up ran.
extern bool startup_profile_unread;

// What is said of a file that could not be opened (Big5): "name: " and
// message n, then the reason in parentheses: the one given, else what the
// file itself shows (missing, no permission, not a regular file, not text).
std::string unopened_file_text(const std::string& name, int n, const std::string& reason = {});

// Why a name given to open at the start is not opened though it is on
// disk: a folder is no file to edit ([dir NAME] lists it). Empty for any
// other name.
std::string startup_folder_refusal(const std::string& name);

// The text of message n; "error n" when the message file lacks it.
std::string message_or_number(int n);

// Handles keys until the editor is quit; false when input ran out first.
bool run_key_loop();
// Back to the start state (engine start).
void reset_startup_state();
