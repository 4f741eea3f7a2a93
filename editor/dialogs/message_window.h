#pragma once
// The modeless pop-up message a macro shows while it works ([open_message],
// [change_message], [close_message]) and the standard message boxes that
// ask OK, OK/Cancel or Yes/No ([message_ok], [message_ok2], [message_yn]).
// Other rooms show their own notices through the same functions.
#include <string>
#include <string_view>

// The caption of the message boxes, "對話窗" (Big5).
const std::string& dialog_caption();

int cmd_open_message(const char* text, int length);    // (text, -1): that text
int cmd_change_message(const char* text, int length);  // (text, -1): that text
int cmd_close_message(const char* text, int length);
int cmd_message_ok2(const char* text, int length);     // [message_ok] and [message_ok2]
int cmd_message_yn(const char* text, int length);

// Whether the pop-up message is shown, and what it says.
bool message_window_open();
const std::string& message_window_text();

// A box with OK after the screen is brought up to date; the text (Big5),
// or message n of the message file.
void message_box_ok(std::string_view text);
void message_box_numbered(int n);

// Start state; a failed macro closes the pop-up through the interpreter.
void init_message_window();
