#pragma once
// What can be checked cheaply before a workbook goes to the library: the
// compound document's header (sector size, the allocation table, the
// directory, the workbook stream's sectors all inside the file) and the
// BIFF records (each record inside its stream, each sheet beginning at a
// BOF record). A file that fails is refused as damaged and never handed on.
#include <string>

namespace dabrix {

struct WorkbookCheck {
  enum State { kSound, kNotWorkbook, kDamaged };
  State state = kSound;
  std::string reason;  // for kDamaged: what is wrong, in a few words
};

// The bytes of a whole .xls file.
WorkbookCheck check_workbook(const std::string& file);
// Reads the file first; a file too large to read whole is passed unchecked.
WorkbookCheck check_workbook_file(const std::string& path);

}  // namespace dabrix
