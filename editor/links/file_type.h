#pragma once
// What kind of file is being opened: text or binary, Big5 or GB, program
// source or prose; and where binary files go (the hex editor).
#include <cstdio>
#include <string_view>

#include "editor/links/file_encoding.h"

struct Document;

// The text test of loading: reads up to 8192 bytes and rewinds. For a text
// file form tells its encoding (as the converter library detects it; Big5
// without the library) and its line ends.
bool is_text_file(std::FILE* stream, long long size, TextFileForm& form);
// The same, with gb set when the file is GB.
bool is_text_file(std::FILE* stream, long long size, bool& gb);
// The same test on a sample in memory.
bool is_text_sample(const unsigned char* bytes, std::size_t n);

// 1 for program source by extension or by its share of ";()[]#=\".
int looks_like_program_text(Document& doc, std::string_view name);

// Hands a file the editor cannot show as text to the hex editor, as [eb]
// does: the companion program with the name as its one argument.
int open_in_hex_editor(std::string_view name);
