#pragma once
// The built-in command handlers of this build, by the first keyword that
// uses them. Each takes (command text, length), reports failure only
// through error_number and conventionally returns -1 on failure. The line
// and cursor commands belong to the document and are declared there.
#include "editor/document/cursor_motion_commands.h"
#include "editor/document/line_commands.h"

// Block structure and typing.
int cmd_if(const char* text, int length);
int cmd_elseif(const char* text, int length);
int cmd_repeat(const char* text, int length);
int cmd_do(const char* text, int length);
int cmd_end(const char* text, int length);
int cmd_break(const char* text, int length);
int cmd_continue(const char* text, int length);
int cmd_enddef(const char* text, int length);
int cmd_put(const char* text, int length);
