#pragma once
// The decimal tab of typing: when the typed character is the adjust
// character (the option ADJUSTCHAR), the word just typed moves so that the
// character lands on the next adjust stop.
#include <string>

struct OptionRow;

extern std::string adjust_char_text;  // one byte or a Big5 pair (<= 19 bytes)
extern int adjust_stops[7];           // 0-based columns, in the order given
extern int adjust_stop_count;         // < 0: switched off, stops kept

// True when the stops are on and the n bytes typed begin with the adjust text.
bool is_adjust_char(const char* bytes, int n);
// Moves the token before the cursor so that it ends at the next stop.
void align_to_adjust_stop();
// Calls of align_to_adjust_stop so far (tests see the call is made).
extern int adjust_calls;

// [set adjustchar on|off|text n1 n2 ...] and [set adjustchar] alone.
int setopt_ADJUSTCHAR(OptionRow& row, int index, int state, int number);
void reset_adjust_stops();
