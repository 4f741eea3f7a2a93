#pragma once
// [message text] and [hint text], and the box that asks whether a failed
// command's macro goes on.
#include <string>
#include <string_view>

// [message] shows its text on the message line, [hint] makes it the
// standing hint; called from code, the text shows as cmd_message does.
int cmd_message_or_hint(const char* text, int length);
// 0: go on (error cleared), -1: stop.
// The text is read up to its length only (it need not end with a NUL).
// at, when given, is where the text stands in the macro or macro file
// being run: the box then begins with the file's path and line number.
int show_error_prompt(std::string_view text, const char* at = nullptr);
int show_debug_prompt(std::string_view text);
// The header naming where a place in a macro text stands ("path,  line N\n"),
// or empty; the macro files put theirs in.
extern std::string (*error_place_hook)(const char* at);
