#pragma once
// The decimal tab of typing: when the typed character is the adjust
// character (the option ADJUSTCHAR), the word just typed moves to the next
// adjust stop. Alignment comes with its own work; until then the character
// is recognised and the move changes nothing.

// True when the option ADJUSTCHAR is set and the n bytes typed are its text.
bool is_adjust_char(const char* bytes, int n);
// Moves the token before the cursor so that it ends at the next stop.
void align_to_adjust_stop();
// Calls of align_to_adjust_stop so far (tests see the call is made).
extern int adjust_calls;
