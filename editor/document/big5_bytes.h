#pragma once
// The byte-level Big5 helpers: where a two-byte character begins, how wide
// the character at a column is, and the full-width blank.

bool is_chinese_language();
// 1 when pos is the lead byte of a two-byte character of text
// (length bytes), counted in units from the start.
int is_double_byte_start(const char* text, int pos, int length);
int is_double_byte_start_in_active_line(int pos);
// 2 in Chinese mode on a high-bit byte followed by a non-blank, else 1.
int char_width_at(const char* text, int pos);
// 1 when line_buffer holds a blank or the full-width blank at pos.
int is_blank_at(int pos);
// Turns every full-width blank in the first n bytes into two blanks.
void blank_fullwidth_spaces(char* text, int n);
