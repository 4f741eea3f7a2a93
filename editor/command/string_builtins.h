#pragma once
// The string and number built-ins: [strstr], [strleft], [strright],
// [strmiddle], [strupr], [strlwr], [strlen], [strcmp], [atod], [htod],
// [dtoh], [asc], [random], [null], [beep] and [delay]. They take their
// operands as words of the command and leave their result in %String,
// %Result, %Len or %Found. Positions and counts are bytes; a cut never
// leaves half a Big5 character in %String.
#include <cstdint>

// The longest text a string built-in reads from one word or writes to %String.
constexpr int STRING_RESULT_LIMIT = 4096;

int cmd_strstr(const char* text, int length);
// [strleft], [strright] and [strmiddle], told apart by the keyword.
int cmd_strleft(const char* text, int length);
// [strupr] and [strlwr].
int cmd_strupr(const char* text, int length);
int cmd_strlen(const char* text, int length);
int cmd_strcmp(const char* text, int length);
int cmd_atod(const char* text, int length);
int cmd_htod(const char* text, int length);
int cmd_dtoh(const char* text, int length);
int cmd_asc(const char* text, int length);
int cmd_random(const char* text, int length);
int cmd_null(const char* text, int length);
// The error sound; every subsystem calls it with (nullptr, -1).
int cmd_beep(const char* text, int length);
int cmd_delay(const char* text, int length);

// n hexadecimal digits (0-9, A-F, a-f) of text; 0 when any is not one or
// the text ends first.
int parse_hex_digits(const char* text, int n);
// How often the error sound was asked for since start (sounds are silent
// without a device, so tests count here).
extern int error_sound_count;
