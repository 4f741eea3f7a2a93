#pragma once
// Numbered messages: the message file of the current language, the detail
// text of message 79, the message line with its standing hint and hint
// timer. The message and hint commands and the error prompt are in
// editor/command/message_commands.h.
#include <string>
#include <string_view>
#include <vector>

constexpr int HINT_TIMER_ID = 9902;
constexpr int HINT_TIMER_MS = 3000;
constexpr int MESSAGE_TEXT_LIMIT = 256;

// Message-line states.
enum MessageLineState : signed char {
  MESSAGE_LINE_HOLD = -1,
  MESSAGE_LINE_IDLE = 0,
  MESSAGE_LINE_RESTORE_HINT = 1,
  MESSAGE_LINE_SHOWING = 2,
};

struct MessageLine {
  signed char state = MESSAGE_LINE_IDLE;
  std::string standing_hint;     // at most 255 bytes; empty = none
  bool hint_timer_pending = false;
  int pending_message = 0;       // shown after the key when no error is pending
  bool progress_enabled = true;
  bool quiet_run = false;
  bool debug_prompt = false;
  std::string shown;             // what the line shows now (Big5)
  bool progress_standing = false;  // what it shows is a long command's progress
};
extern MessageLine message_line;

// Turns the key marks of a message ("確定!enter") into clickable hints:
// rewrites the NUL-terminated text without them and returns its length;
// null text forgets the hints of the last message. Installed by the mouse
// room at start; without it a message shows as it is.
extern int (*hint_key_marks_hook)(char* text);
// The length cmd_message takes for a text that quotes what the user typed
// or named (a search text, a file name): shown as it stands, a "!" in it
// never taken for a key mark.
constexpr int MESSAGE_AS_TYPED = -3;

// Loads CMESSAGE.DAT for "C", else EMESSAGE.DAT. -1 when the file is
// missing or unreadable (the old file stays loaded).
int load_message_file(char letter);
// Loads the message file from an explicit path (tests, other editions).
int load_message_file_from(const std::string& path);
// load_message_file for an engine that restarts: the file of that language,
// when it is the one loaded, is kept (nothing changes it once read).
int keep_or_load_message_file(char letter);
void free_message_file();
// Message n, at most 256 bytes; empty for a number the file does not hold.
// For 79 the detail text follows " -- ". The buffer is shared.
const char* message_file_text(int n);
void set_error_detail(std::string_view detail);
// The text an error shows: its message; that of error 198 names the text
// looked for (the detail text), or says nothing found without a name.
std::string error_message_text(int n);
// Error n, raised now, shows text in place of its message (its number
// stays what macros and callers know): one message number may stand for
// failures of several kinds, such as a file that cannot be opened and a
// file that was opened and is damaged. Kept until that error is reported
// or another text is set; an empty text goes back to the message.
void set_error_text(int n, std::string_view text);

void show_numbered_message(int n);
// Shows text on the message line (at most 255 bytes, key marks made
// clickable hints unless length is MESSAGE_AS_TYPED); [message] and [hint]
// are cmd_message_or_hint.
int cmd_message(const char* text, int length);
// Writes the message line as it stands, cut to the window's width.
void write_message_line(std::string text);
void set_standing_hint(const char* text, int length);
void drop_standing_hint();
void clear_saved_message();
void restore_message_line();
void clear_message_line();
void hold_message_line();
void activate_held_message();
void settle_message_line();
void cancel_hint_timer();
// The frame window's timer event: the hint timer's expiry.
void handle_hint_timer();
void report_pending_error();
void set_pending_message(int n);
void set_command_error(int code, int value);
// A command that failed on a file says which and why: "[command] file:
// reason" on the message line and to the host (a run without a window
// prints it). file is Big5; reason is the system's text or Big5.
void report_file_failure(std::string_view command, std::string_view file, std::string_view reason);
// The same failure where a window says it in a box (head, then the
// reason on a line of its own); a run without a window reports it as
// above. Either way the run's outcome holds it.
void report_failure_box(std::string_view command, std::string_view file, std::string_view head,
                        std::string_view reason);
void raise_out_of_memory();
void raise_user_break();
// Handles one waiting event (a break key raises error 186); 1 when
// error_number is then 186.
int check_user_break();
void set_quiet_run(bool flag);
void enable_progress_line(bool flag);
// A long command's progress ("搜尋 %s ...") straight on the message line;
// it goes when the command is done unless a message took its place.
void show_progress_text(int n, const char* text);
// The command is done: a progress text still standing gives way to the
// standing hint (or a blank line).
void end_progress_text();
extern std::string report_text;
// The system's text for an error code (0: errno), shown in a box.
void show_windows_error(int code);
void load_bracket_pair_texts();
extern std::string horizontal_bracket_pairs;
extern std::string vertical_bracket_pairs;

// Whether the last command came from the keyboard or a menu (for
// set_command_error).
extern bool command_from_keyboard;
// The text [execute] runs for a command typed on the command line and
// entered with Enter (empty otherwise). A command of it that fails has
// nothing to go on with: its error shows on the message line, never in
// the error prompt's box.
extern std::string_view keyboard_command_text;
bool is_typed_by_user(const char* text);
extern bool command_from_menu;
