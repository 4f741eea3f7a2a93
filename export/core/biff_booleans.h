#pragma once
// Which cells of an .xls workbook hold a true/false value. FreeXL hands such
// a cell over as the whole number 0 or 1; the workbook itself says it is a
// boolean (a BOOLERR record that holds no error), so the exporter can write
// it as TRUE or FALSE. Reads the workbook stream of the compound document
// (or a plain BIFF file) and its records; every offset is checked.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dabrix {

// (row, column) of each boolean cell of one sheet.
using BooleanCells = std::set<std::pair<std::uint32_t, std::uint16_t>>;

struct WorkbookBooleans {
  // One entry for every sheet of the workbook, in the order the workbook
  // lists them, and whether each is a worksheet (not a chart or macro sheet).
  std::vector<BooleanCells> sheets;
  std::vector<bool> is_worksheet;
};

// Empty when the file cannot be read as a workbook: then no cell is
// known to be boolean.
WorkbookBooleans read_workbook_booleans(const std::string& path);

// The boolean cells of sheet `index` as a reader that counts `sheet_count`
// sheets numbers them: all sheets, or the worksheets only.
BooleanCells boolean_cells_of_sheet(const WorkbookBooleans& book, std::size_t index,
                                    std::size_t sheet_count);

// The workbook stream of a compound document file held in memory (the
// stream "Workbook" or "Book"), or the bytes themselves when they are not
// a compound document. Empty when the container is damaged (then *damage,
// when given, says why in a few words) or holds no workbook.
std::string workbook_stream(const std::string& file, std::string* damage = nullptr);

}  // namespace dabrix
