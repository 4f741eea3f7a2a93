#pragma once
// [dump file]: any file as rows of 16 bytes (address, hexadecimal bytes,
// the bytes as characters with Big5 characters kept whole) in the work
// document ".DUMP->" + name, or in the file browser's report text.
#include <cstdio>
#include <string_view>

struct Document;

int cmd_dump(const char* text, int length);
// 1 when dumped; 0 when the name is empty or the file cannot be opened.
int dump_file(std::string_view name);
// Writes the rows of the whole open file to doc, or with doc null to the
// report text until that takes no more lines (64).
void hex_dump_stream(std::FILE* file, Document* doc);

constexpr int REPORT_LINE_LIMIT = 64;
