// The SQLite driver's numbers read as its text and made numbers here, next
// to the driver's own conversion of the same values: every value must come
// out the same, plain numbers and odd ones (words, blobs, infinities,
// texts with leading zeros or signs) in columns of every number type.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <memory>

#include "export/core/odbc_recordset.h"
#include "fixtures.h"

namespace dabrix::test {
namespace {

// The records of a query through a connection of its own, read as reading
// says; every value as its code, its number's bits and its text.
std::vector<std::string> read_all(const std::string& connection_string, const std::string& query,
                                  OdbcReading reading) {
  std::vector<std::string> out;
  const std::shared_ptr<OdbcConnection> connection = connect_odbc(connection_string);
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!connection || !odbc_ok(SQLAllocHandle(SQL_HANDLE_STMT, connection->dbc, &stmt))) return out;
  std::string sql = query;
  EXPECT_TRUE(odbc_ok(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) << query;
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt, &columns);
  std::vector<FieldInfo> fields(static_cast<std::size_t>(columns));
  std::vector<SQLSMALLINT> types;
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columns); ++i) {
    SQLSMALLINT type = 0, digits = 0, nullable = 0, name_len = 0;
    SQLULEN size = 0;
    SQLCHAR name[64];
    SQLDescribeCol(stmt, i, name, sizeof name, &name_len, &type, &size, &digits, &nullable);
    types.push_back(type);
  }
  const std::unique_ptr<Recordset> records = make_odbc_recordset(connection, stmt, fields, types, reading);
  std::vector<FieldValue> values;
  std::optional<EngineError> error;
  while (records->fetch(values, error)) {
    std::string row;
    for (const FieldValue& v : values) {
      // A value's number by its bits (a null's is whatever was there).
      std::uint64_t bits = 0;
      std::memcpy(&bits, &v.real, sizeof bits);
      row += std::to_string(v.code) + " " + format_value(v);
      if (v.code != kVtNull) row += " " + std::to_string(v.integer) + " " + std::to_string(bits);
      row += " | ";
    }
    out.push_back(row);
  }
  if (error) out.push_back("error: " + error->description);
  return out;
}

TEST(OdbcReading, NumbersFromTheDriversTextMatchItsOwnConversion) {
  const fs::path folder = fresh_folder("odbc_reading_numbers");
  const fs::path db = folder / "numbers.db";
  std::vector<std::string> statements = {
      "create table N(I integer, B bigint, D double, R real, F float, S smallint, Free)"};
  const char* values[] = {
      "0", "-0.0", "1", "-1", "7", "3.7", "-2.5", "9223372036854775807", "-9223372036854775808",
      "999999999999999999", "-999999999999999999", "1000000000000000000", "12345678901234567890",
      "0.125", "0.375", "2.675", "-1234.567", "1e15", "1000000000000000.5", "1.7976931348623157e308",
      "2.2250738585072014e-308", "4.9e-324", "9e999", "-9e999", "'007'", "'010'", "'-0'", "'+5'", "' 5'",
      "'5 '", "'10blurk'", "'blurk'", "''", "'1e5'", "'1E+05'", "'1.5e-3'", "'0x10'", "'inf'", "'nan'",
      "'1.'", "'.5'", "'-'", "'1e'", "'1e400'", "'1e-400'", "'123456789012345678901234567890123456789'",
      "x'3132'", "x''", "null"};
  for (const char* v : values) {
    std::string s = "insert into N values(";
    for (int i = 0; i < 7; ++i) s += std::string(i ? ", " : "") + v;
    statements.push_back(s + ")");
  }
  make_sqlite(db, statements);
  for (const char* options : {"", ";StepAPI=1"}) {
    const std::string connection = sqlite_connection(db) + options;
    const auto as_text = read_all(connection, "select * from N", {true, true});
    const auto converted = read_all(connection, "select * from N", {true, false});
    ASSERT_EQ(as_text.size(), std::size(values)) << options;
    ASSERT_EQ(converted.size(), std::size(values)) << options;
    for (std::size_t i = 0; i < std::size(values); ++i)
      EXPECT_EQ(as_text[i], converted[i]) << values[i] << options;
  }
}

}  // namespace
}  // namespace dabrix::test
