#pragma once
// [?]: answers about the character at the cursor, the folder, free disk
// space, key and macro definitions, margins, page memory, tab stops, word
// counts and variables, mostly as a ready-to-edit command on the window's
// command line; [? WORDS] writes its report into ".WORD_COUNT".
#include <string>

int cmd_query(const char* text, int length);

// "[asc A4A4]" for a Big5 character at the cursor, "[asc 65]" for a byte.
std::string char_code_text();
// What [? DISKSPACE] says of free_kb kilobytes (Big5): megabytes above
// 28 KB, else kilobytes.
std::string disk_space_text(unsigned long long free_kb);
// The page pool's size in kilobytes.
int pool_capacity_kb();

// The figures of [? WORDS] over the marked lines or the whole document.
struct DocumentStatistics {
  bool marked = false;
  long size = 0;         // characters of the marked lines, or the document's bytes
  long lines = 0;        // the document's lines
  long chinese = 0, words = 0, letters = 0, blanks = 0;
  long table_lines = 0, frame_glyphs = 0;
  long table_chinese = 0, table_words = 0, table_letters = 0, table_blanks = 0;
};
DocumentStatistics count_document_statistics();
// Counts, writes ".WORD_COUNT" and goes to its top.
int document_statistics();
