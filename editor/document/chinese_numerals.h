#pragma once
// Numbers written in Chinese: numerals with units (一萬零一十) and digit
// characters (一二三), appended to %String, and the reading of a Chinese
// numeral back into a number. Phrase input and the paragraph-header
// numbering both write numbers so.

// The numeral of a decimal text (commas dropped, a "." starts the
// fraction): 1 written, 0 no digits; more than 16 digits: error 64.
int append_chinese_numeral(const char* text);
// Each digit before a "." as a digit character, then the fraction.
void append_fullwidth_digits(const char* text);
// The value of a Chinese numeral (two-byte characters), -1 when a
// character is no numeral.
int parse_chinese_number(const char* text, int length);
// The numeral holds units: it is 十 alone, or at least three bytes with 十
// or 百.
bool numeral_has_units(const char* text, int length);
