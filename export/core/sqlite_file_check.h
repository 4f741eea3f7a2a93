#pragma once
// Whether a file named as a SQLite database is one, and whole. The SQLite
// driver opens any file and reads a file of other bytes, or one cut short,
// as a database with fewer tables or rows (often none) without a word.
#include <optional>
#include <string>
#include <string_view>

namespace dabrix {

struct SqliteFileFault {
  bool not_a_database = false;  // no SQLite header: another kind of file
  std::string what;             // what is wrong, for the message
};

// Nothing when the file holds a SQLite database whose pages are all there
// (an empty file is an empty database), or when it cannot be read here (the
// driver then says why).
std::optional<SqliteFileFault> sqlite_file_fault(const std::string& path);

// Whether the connection string's driver (its Driver=, or that of the data
// source its DSN= names) is a SQLite driver.
bool uses_sqlite_driver(std::string_view connection);

}  // namespace dabrix
