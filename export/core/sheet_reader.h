#pragma once
// The reading of a workbook through FreeXL, as the sheet reader child runs
// it: everything the program needs from the library goes into frames
// (core/sheet_frames.h) written to a pipe. The library's own failures
// travel as failure frames; a fault inside it ends the child, which the
// program reports.
#include <string>

namespace dabrix {

// The sheet names, one name frame each; a workbook protected by a
// password is a failure.
void write_sheet_names(const std::string& path, int fd);
// The dimensions of sheet `index`, then every cell of it row by row.
void write_sheet_cells(const std::string& path, unsigned short index, int fd);

}  // namespace dabrix
