#pragma once
// Scanning macro text: where a bracket closes and where a delimiter stands,
// with Big5 characters kept whole and a line break ending the command
// unless a blank or TAB follows it.

// Offset of the matching close character from text, or -1.
int match_bracket(const char* text, const char* end, char open, char close);
// Offset of the first byte equal to c (or NUL); -1 at a LF not followed by
// a blank or TAB, or at the end.
int scan_to_delimiter(const char* text, const char* end, char c);
