#pragma once
// Excel .xls workbooks through FreeXL. Each worksheet is a table named after
// the sheet with "$" appended; its first row holds the field names.
#include <memory>
#include <string>

#include "export/core/recordset.h"

namespace dabrix {

std::unique_ptr<DataSource> open_sheet_file(const std::string& path, const std::string& format_name,
                                            EngineError& error);

}  // namespace dabrix
