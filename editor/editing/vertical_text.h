#pragma once
// Turning text between horizontal and vertical writing, and clearing the
// text or the drawn lines of a table.
#include <string>

constexpr int ERR_ALREADY_HTOV = 2;
constexpr int ERR_ALREADY_VTOH = 3;
constexpr int ERR_TOO_MANY_LINES_TO_TURN = 30;

// Writes the two bytes of the character source[0..1] turned for direction d
// (0 horizontal to vertical, 1 back) into target.
void rotate_glyph(int direction, const char* source, char* target);
// Reverses the characters of text in place; a Big5 pair moves as one.
void reverse_characters(char* text, int length);

// d = 0 horizontal to vertical, 1 vertical to horizontal: the lines turned
// into a new work document. 0, or -1 with error_number set.
int convert_text_direction(int direction);
// grid = 0 blanks the text, 1 blanks the box glyphs. 0 or -1.
int clear_text_or_grid(int grid);

int cmd_htov(const char* text, int length);
int cmd_vtoh(const char* text, int length);
int cmd_clear_char(const char* text, int length);
int cmd_clear_grid(const char* text, int length);
