#pragma once
// What the frame window does with its private messages, its timers and its
// close, without any window code: the front end calls these from its
// handlers (the headless host from its script).
#include <string>

constexpr unsigned WM_INSTANCE_COMMAND = 0x8002;

// 0x8002 (a second start's words, packed by pack_handover_words) and 0x8004 (release
// the mouse block): 1 when the message is known, else 0.
int handle_frame_message(unsigned number, const std::string& payload);

// The frame's timers: the idle timer runs the idle tasks, the hint timer
// restores the message line. Nothing without a current document.
void on_timer(int id);

// Set while the window's close asks its questions, so that an exit_editor
// called from them does not close the window a second time.
extern bool close_requested_by_window;
// The frame's close: false when it must stay (a question was cancelled or
// failed); true when the window may go, the editor having ended.
bool on_frame_close();
