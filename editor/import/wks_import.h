#pragma once
// [loadwks]: a worksheet file of WKS records as the work document ".WKS",
// each row a line, each cell at its column's place.
#include <string>

#include "editor/import/import_result.h"

// Reads the worksheet; cells are read in the Lotus 1-2-3 layout (format
// byte, column, row, value).
ImportResult read_wks_sheet(const std::string& file);

// [loadwks file]
int cmd_loadwks(const char* text, int length);
