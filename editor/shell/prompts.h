#pragma once
// Questions on the message line: a one-key choice among letters, a line of
// text edited in a small field, and [waitkey]. Keys come through the input
// routine; when no key can come (a run without a user) the host's scripted
// answers are taken, and after them the default (choices) or Esc (lines
// and [waitkey]), so no prompt ever waits for nobody.
#include <string>
#include <string_view>

extern std::string input_text;     // %Input
extern std::string wait_key_text;  // %WaitKey

// The field width of a line prompt is at most this.
constexpr int INPUT_FIELD_LIMIT = 255;

// Asks with message n (or with text when n is 0) for one of letters (upper
// case); Enter gives dflt when dflt is not 0. The upper-cased letter, or 0
// with error 187 for Esc. The answer becomes the current key.
int ask_choice_key(int message, const char* letters, int dflt);
int ask_choice_key_text(std::string_view text, const char* letters, int dflt);

// A line of at most width bytes after message n on the status row (with n
// 0, text is the prompt and the field starts empty). False with error 187
// when cancelled; text then keeps what it held.
bool prompt_line_input(int message, std::string& text, int width);

// Edits text in a field of width cells at (row, column) of the screen, the
// cursor at byte cursor. 1 accepted (text holds the answer), 0 cancelled.
int edit_input_field(int row, int column, std::string& text, int cursor, int width, int attribute);
// A blank field of width cells at (row, column); cancelling sets error 187.
int input_at_position(int row, int column, std::string& text, int width);

int cmd_input(const char* text, int length);
int cmd_waitkey(const char* text, int length);

// Binds %Input and %WaitKey and clears the prompt state (start-up).
void register_prompt_variables();

// What the prompts need of parts built elsewhere; each is a no-op until its
// part installs it.
// The text of a one-line mark (a-c in a field); false when there is none.
extern bool (*one_line_mark_text_hook)(std::string& text);
// The clipboard's text (c-v in a field); false when it holds no text.
extern bool (*clipboard_text_hook)(std::string& text);
// Switches Chinese input on or off; returns whether it was on.
extern bool (*chinese_input_hook)(bool on);
