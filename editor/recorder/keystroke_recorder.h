#pragma once
// Keystroke recording and playback: [record] writes the keys typed into a
// macro file (record.pro in the temp folder unless named), [playback]
// plays such a file through the input routine, [repeat key] repeats the
// next key or playback.
//
// The file: a first line that puts the cursor and the typing mode back as
// they were ("[cursor command]" or "[cursor data]", then "[replace mode]"
// or "[insert mode]"), then one item a key: runs of typed characters in
// double quotes, "[key name]" for any other key. A double quote, "[", "]",
// "\" and "%" typed are written as [asc n], so that the file types the
// same bytes whether it is played back or run as a macro.
#include <string>

int cmd_record(const char* text, int length);
int cmd_playback(const char* text, int length);  // (name, -1): that file
int cmd_repeat_key(const char* text, int length);

// Writes one key read from the keyboard while recording; -1 refuses a key
// whose macro would start a playback. Code 1 only closes an open quote.
int record_key(int code);
// The next key code of the playback file; 0 at the end of a pass or when
// the playback ended.
int read_playback_key();

// Start state; installs the reader and writer in the input routine and
// binds %InRecord.
void init_keystroke_recorder();
// Closes an open recording or playback file (engine end).
void close_keystroke_files();
