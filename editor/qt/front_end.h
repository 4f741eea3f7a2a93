#pragma once
// Starting the editor with its windows, and handing the events the windows
// put on the platform queue to the engine.
#include <string>
#include <vector>

class FrameWindow;

// Takes every event waiting on the platform queue and runs it: keys move
// the cursor or edit, text is typed, timers and hand-over messages are
// handled; then the changed rows are repainted.
void dispatch_front_end_events();

// Creates the frame window (not shown), sizes the grid to it, opens the
// files. The engine must be initialised. Null when the window cannot be had.
FrameWindow* open_editor_window(const std::vector<std::string>& files);

// The whole program with windows: QApplication, single instance, files from
// the command line, the message loop. The exit code.
int run_editor_window(int argc, char** argv);

// Hands a second start's command line to the running editor: each word
// that is not a switch is a file to open.
int open_command_line_files(const std::string& command_line);
