/*
 * Makes the data sources the tests read. Databases are built by running SQL through connect_odbc,
 * and workbooks by saving a Python script with write_file and running it. Both makers report
 * trouble as gtest failures and return nothing, and an ASSERT here leaves only the maker, so the
 * calling test carries on.
 */
#include "fixtures.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <fstream>
#include <sstream>

#include "platform/codec.h"
#include "platform/process.h"

namespace dabrix::test {

fs::path fresh_folder(const std::string& name) {
  // The process id keeps test programs running side by side apart; within one process the same
  // name empties and reuses the same folder.
  const fs::path p = fs::temp_directory_path() / ("dabrix_test_" + std::to_string(::getpid())) / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

std::string sqlite_connection(const fs::path& database) {
  return std::string("DRIVER=") + DABRIX_SQLITE_DRIVER + ";Database=" + database.string();
}

std::shared_ptr<OdbcConnection> connect_odbc(const std::string& connection_string) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The version has to be set before a connection handle can be allocated from the environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  // The connection object takes both handles before the attempt to connect, so the failure return
  // below drops them with it.
  auto connection = std::make_shared<OdbcConnection>(env, dbc);
  std::string in = connection_string;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, nullptr, 0,
                                      nullptr, SQL_DRIVER_NOPROMPT))) {
    ADD_FAILURE() << "cannot connect: " << connection_string;
    return nullptr;
  }
  return connection;
}

void make_sqlite(const fs::path& database, const std::vector<std::string>& statements) {
  // A database left at this path would make the create table statements fail.
  fs::remove(database);
  const std::shared_ptr<OdbcConnection> connection = connect_odbc(sqlite_connection(database));
  SQLHSTMT stmt;
  ASSERT_TRUE(connection && SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection->dbc, &stmt)));
  // Each statement is copied because ODBC wants a writable buffer; a failed one is recorded and
  // the rest still run.
  for (std::string s : statements)
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS))) << s;
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

void make_xls(const fs::path& path, const std::string& body) {
  // The body is pasted in at the top level of the script, so its lines must not be indented as a
  // whole.
  const std::string script = "import xlwt, datetime\nbook = xlwt.Workbook(encoding='utf-8')\npath = r'''" +
                             path.string() + "'''\n" + body + "\nbook.save(path)\n";
  // For sales.xls the script is sales.xls.py in the same folder, which must already exist.
  const fs::path script_path = path.parent_path() / (path.filename().string() + ".py");
  write_file(script_path, script);
  const auto r = platform::start_process({"/usr/bin/python3", script_path.string()}, true);
  ASSERT_TRUE(r.started) << r.error;
  ASSERT_EQ(r.exit_code, 0) << "python3-xlwt failed on " << script_path;
}

void make_sales_xls(const fs::path& path) {
  // Column 3 has an empty heading and no cells below it, and the second record has no Day, so
  // readers meet missing cells too.
  make_xls(path, R"(
date_style = xlwt.easyxf(num_format_str='yyyy-mm-dd')
s = book.add_sheet('Fruit')
for c, h in enumerate(['Name', 'Price', 'Day', '', 'Note']):
    s.write(0, c, h)
s.write(1, 0, 'Apple'); s.write(1, 1, 3.5); s.write(1, 2, datetime.date(2024, 3, 5), date_style)
s.write(1, 4, 'red, sweet')
s.write(2, 0, '蘋果'); s.write(2, 1, 12); s.write(2, 4, 'say "hi"')
book.add_sheet('Empty')
s = book.add_sheet('價格 表')
s.write(0, 0, 'x'); s.write(1, 0, 1)
)");
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the bytes can be read back at once.
void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string utf8_to_big5(const std::string& s) { return platform::utf8_to_big5(s); }

DabrixSettings settings(const std::string& query, bool comma, bool names, bool list, bool batch) {
  DabrixSettings s;
  s.query = query;
  s.comma = comma;
  s.field_name_line = names;
  s.table_list_mode = list;
  s.batch = batch;
  return s;
}

}  // namespace dabrix::test
