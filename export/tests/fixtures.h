#pragma once
// Sources made by the tests themselves: SQLite databases written through
// the SQLite ODBC driver, .xls workbooks written by python3-xlwt or built
// byte by byte.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/core/document.h"
#include "export/core/odbc_recordset.h"

namespace dabrix::test {

namespace fs = std::filesystem;

// A fresh empty folder for one test.
fs::path fresh_folder(const std::string& name);

std::string sqlite_connection(const fs::path& database);
// A connection through the driver manager, closed with its last owner;
// null (and the test failed) when it cannot be made.
std::shared_ptr<OdbcConnection> connect_odbc(const std::string& connection_string);
// Runs the statements on a new database file, through ODBC.
void make_sqlite(const fs::path& database, const std::vector<std::string>& statements);

// Runs a python3-xlwt script body with `book` (an xlwt.Workbook) and `path`
// defined; the script saves the book.
void make_xls(const fs::path& path, const std::string& body);

// The test workbook of three sheets: Fruit (a heading row and two records
// of text, numbers, a date and empty cells), Empty, and 價格 表.
void make_sales_xls(const fs::path& path);

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& bytes);
std::string utf8_to_big5(const std::string& s);

// A host that records what the document says and answers the chooser.
class RecordingHost : public DocumentHost {
 public:
  void ShowDaoError(const EngineError& e) override { errors.push_back(e); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::optional<std::string> ChooseTable(const std::vector<std::string>& tables) override {
    offered = tables;
    ++chooser_shown;
    return choice;
  }
  std::vector<EngineError> errors;
  std::vector<std::string> messages;
  std::vector<std::string> offered;
  int chooser_shown = 0;
  std::optional<std::string> choice;
};

DabrixSettings settings(const std::string& query, bool comma = false, bool names = false, bool list = false,
                        bool batch = true);

}  // namespace dabrix::test
