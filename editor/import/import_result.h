#pragma once
// What an importer read, and how a command shows it.
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/command/big5_strings.h"

struct ImportResult {
  int error = 0;                   // message number; 0 when all went well
  bool made_document = false;      // the result document is to be built
  std::string document_name;       // ".NAME_DBF", ".NAME_DBF#n" or ".WKS"
  std::vector<std::string> lines;  // what it holds (also when an index broke half-way)
  // What the error says instead of its message when the file was opened and
  // is damaged, or of another kind (Big5); empty: the message.
  std::string damage;
};

// The error of a file that is damaged or of another kind; its message
// says "cannot be opened", the damage text then says what is wrong.
constexpr int ERR_DAMAGED_FILE = 27;
// Damage texts (message numbers): a table, a table shorter than its header
// says, an index, a worksheet.
constexpr int MSG_TABLE_DAMAGED = 309;  // "%s is damaged, or not a dBASE table"
constexpr int MSG_TABLE_SHORT = 310;    // "%s is damaged: its header says %d records, ... %d"
constexpr int MSG_INDEX_DAMAGED = 311;  // "The index %s is damaged, or not a %s index"
constexpr int MSG_SHEET_DAMAGED = 312;  // "%s is damaged, or not a Lotus worksheet"
// Marks r as failed with ERR_DAMAGED_FILE and the damage message filled in.
void set_damage(ImportResult& r, int message, std::initializer_list<FormatValue> values);

// Opens the result as a fresh work document, when there is one, and reports
// the error, or that the file was loaded: the command's return value.
int show_import_result(const ImportResult& r);
