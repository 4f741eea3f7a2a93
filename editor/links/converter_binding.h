#pragma once
// The editor's use of the conversion library Tranzel (libtranzel.so beside
// the program): loaded on first use, it guesses a text's encoding and
// converts between GB and Big5 for the file loader, [big5togb],
// [gbtobig5] and [getcode], and a pasted text's characters to their
// traditional forms.
#include <string>
#include <string_view>

// 0 after a successful first load; -1 otherwise, also when the library is
// already loaded (callers test converter_loaded()). A failure is shown in a
// message box each time a load is tried, unless quiet.
int load_converter_library(bool quiet = false);
// Forgets the bound functions (editor exit). The library itself stays
// mapped: it carries Qt for its dialogs, which does not unload cleanly.
void unload_converter_library();
bool converter_loaded();

// The library's EncodingCode of the text up to its first NUL; 5 (plain)
// when the library cannot be loaded. The file loader asks this at every
// open, so a missing library is not reported here: every file is then Big5.
int detect_text_encoding(const char* text);

// GB to Big5 (to_gb false) or Big5 to GB with the library's tables and fix
// lists. False when the library is not loaded or refuses the text.
bool convert_gb_big5(std::string_view in, bool to_gb, std::string& out);

// The same character by character, with the library's code tables alone:
// no word forms, no regional terms. GB files are read and written so.
bool convert_gb_big5_characters(std::string_view in, bool to_gb, std::string& out);

// A Unicode text (UTF-8) with its characters in their traditional forms,
// by the library's tables and fix lists, as its clipboard conversion
// (clpbrd_g2b) makes them. False when the library cannot be loaded.
bool traditional_forms(std::string_view utf8, std::string& out);

// [big5togb [source] destination], [gbtobig5 [source] destination]: the
// source (the current document's file when only one name is given) is
// converted into the destination, which may be the same file.
int cmd_big5togb(const char* text, int length);
int cmd_gbtobig5(const char* text, int length);
// [getcode file] or [getcode S text]: the encoding into %Result (0..5) and
// its name on the message line (not when called from code, length -1).
int cmd_getcode(const char* text, int length);
