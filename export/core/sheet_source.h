#pragma once
// Excel .xls workbooks through FreeXL. Each worksheet is a table named after
// the sheet with "$" appended; its first row holds the field names.
//
// The library reads each workbook in a child process (core/child_run.h),
// so a fault in it on a damaged file ends only that child; the file is
// then reported as damaged (as is one silent for 30 seconds, taken to
// hang), and so is a file that fails the checks of core/workbook_check.h
// before it is ever handed over.
#include <memory>
#include <string>

#include "export/core/recordset.h"

namespace dabrix {

std::unique_ptr<DataSource> open_sheet_file(const std::string& path, const std::string& format_name,
                                            EngineError& error);

}  // namespace dabrix
