#pragma once
// Which BIFF version a spreadsheet file holds, from the BOF record at the
// start of a 512-byte block (compound files are made of 512-byte sectors,
// so the workbook stream starts on one).
#include <filesystem>

namespace dabrix {

// 0 BIFF8, 1 BIFF5/7, 2 BIFF4, 3 BIFF3, 4 BIFF2, 5 unknown or unreadable.
int SniffBiffVersion(const std::filesystem::path& path);

// The engine's format name for a sniffed code ("Excel 8.0" ...), empty for
// BIFF2, which is not opened.
const char* excel_format_name(int code);

}  // namespace dabrix
