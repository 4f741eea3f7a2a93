#pragma once
// Copying, moving and renaming files on disk: [copy], [move], [rename].
// Every failure is reported; a copy never leaves a half-written target.

// [copy source target] / [move source target]; code calls with (source,
// target) through copy_file_command.
int cmd_copy(const char* text, int length);
int copy_file_command(const char* source, const char* target, bool move);
int cmd_rename(const char* text, int length);
