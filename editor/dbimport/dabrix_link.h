#pragma once
// [dabrixdialog kind source]: one table of a spreadsheet or database turned
// into a text file by the table exporter (dabrix, beside the editor), run
// twice and waited for: once for the list of tables, once for the chosen
// table; the text file is then opened. The dialog QX_DABRIX keeps its
// fields in section DABRIX of the main INI.
#include <functional>
#include <string>
#include <vector>

struct DabrixDialog {
  bool access_mode = false;   // any kind word but one beginning with "EXCEL"
  std::string source;         // 1130
  std::string dest;           // 1131
  std::string table;          // 1133's text
  std::vector<std::string> tables;  // 1133's list: only names the exporter listed
  bool comma = true;          // 1137, else 1138 (TAB)
  bool field_names = true;    // 1135 (Access mode only)
  bool open_after = true;     // 1134
  bool source_changed = false;
};

// The exporter's back end: 1 FreeXL (the spreadsheet reader) in Excel mode,
// 2 unixODBC (Access files through MDB Tools, other sources through their
// drivers), 0 neither.
int detect_import_engine(bool access_mode);

// The fields as the dialog opens (a non-empty initial source replaces the
// stored one).
DabrixDialog dabrix_dialog_opening(bool access_mode, const std::string& initial_source);
// Lists the source's tables into d.tables (and proposes the destination
// "<folder>/<name>.txt"); 0, or 1 after telling the user why not.
int list_dabrix_tables(DabrixDialog& d);
// The source field loses the focus: false (the focus stays) when it is
// empty, names no file, or its tables cannot be listed. A source holding
// "=" is an ODBC connection string and names no file.
bool dabrix_source_left(DabrixDialog& d);
// "確定": 1 when the table was written (the dialog ends), 0 when it stays.
int dabrix_dialog_confirm(DabrixDialog& d);
// After a confirmed dialog: opens the text file when asked (closing an
// open document of that name first).
void dabrix_open_result(const DabrixDialog& d);

// The window: 1 OK, 0 Cancel. Unset (no window), [dabrixdialog] does nothing.
extern std::function<int(DabrixDialog& d)> dabrix_dialog_window;

int cmd_dabrixdialog(const char* text, int length);
