#pragma once
// Reading the query text that comes from the command line or the query
// bar. A "select * from [table]" names one table, which is checked against
// the source's own list before any SQL is built from it; any other query
// must be one SELECT statement.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dabrix {

// The table of "select * from [name]" or "select * from name" (case and
// blanks as they come, an optional ";" at the end); nullopt for any other
// query.
std::optional<std::string> table_of_query(std::string_view query);

// "select * from [name]", the form shown in the query bar.
std::string table_query(std::string_view table);

// The listed table that a requested name means: the exact name first, else
// one that matches without regard to case; nullopt when none does.
std::optional<std::string> find_table(const std::vector<std::string>& tables, std::string_view name);

// One statement that begins with SELECT and holds no ";" outside quotes
// (but for one at its end).
bool is_single_select(std::string_view query);

// A table name the table list and the chooser leave out: its first four
// characters are exactly "MSys".
bool is_system_table(std::string_view name);

}  // namespace dabrix
