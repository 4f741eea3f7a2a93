#pragma once
// [loaddbf]: a dBASE table as a work document of aligned text, in file
// order, in the order of a dBASE NDX or Clipper NTX index, or one record
// shown vertically. Every count, length and page number the files give is
// checked against the files themselves, so a damaged file ends in an error.
#include <string>

#include "editor/import/import_result.h"

// Reads the table file; second is the command's second word: "#n" (one
// record, 1-based), an index file ending ".NDX" or ".NTX" (any case), or
// empty.
ImportResult read_dbf_table(const std::string& file, const std::string& second);

// [loaddbf file (index or #n)]
int cmd_loaddbf(const char* text, int length);
