#pragma once
// Alignment of the marked lines: left, right or centred against the margins,
// the block's columns or the cursor column, aligned on a text, or spread
// evenly across the block.
#include <string>

constexpr int ERR_CURSOR_OUTSIDE_BLOCK = 14;
constexpr int ERR_NO_FORM_FIELD = 43;
constexpr int ERR_NEEDS_MARGINS_AND_LINE_MARK = 45;

extern std::string alignment_text;  // what the "." choice aligns on (<= 19 bytes)
extern int alignment_width;         // margins, block or field width

// Reads the choice key when [adjust] has no argument; the choice panel is
// drawn by the front end. The default answers "esc", which ends the command.
extern int (*adjust_choice_hook)();
// The prompt for the "." text when [adjust .] form has none; false: cancelled.
extern bool (*alignment_text_prompt_hook)(std::string& answer);

int cmd_adjust(const char* text, int length);
int cmd_center_in_margins(const char* text, int length);
