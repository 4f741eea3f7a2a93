#pragma once
// Line and cell generation: turns a table's corner records into one line
// record per text line, with the cells' texts read from the file.
//
// The line records of one generation and their texts are one allocation,
// built in place: each record holds its cells from the start, so nothing is
// allocated per line or per cell and the work grows with the table. The
// records are released one by one (FreeLineArray); the allocation goes when
// the last of them does, and is kept for the next generation until the
// parse ends (EndTableParse), so that generating the lines of a table again
// reuses the same memory.
#include <cstddef>

#include "quadrell.h"

namespace quadrell {

enum class GenerateStatus { Ok, NoTable, TooManyCells, NoMemory };

// Fills lines[0 .. line count) with new line records; the line count is the
// last record's nBottomLine. Nothing is allocated unless the result is Ok.
GenerateStatus generate_line_cells(LineFile& file, const tag_FIELD* fields, std::size_t n, tag_LINE** lines,
                                   int& count);

// Releases one line record made by generate_line_cells.
void release_line(tag_LINE* line);

// Gives back the memory kept for the next generation.
void release_kept_memory();

}  // namespace quadrell
