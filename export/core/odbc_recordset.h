#pragma once
// The records of an executed ODBC statement, one row per fetch. Where the
// driver lets a bound column be read again with SQLGetData, every column
// is bound once and a row costs one driver call; a text longer than its
// bound buffer is then read again whole. Other drivers are read value by
// value with SQLGetData.
#include <sql.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/core/recordset.h"

namespace dabrix {

bool odbc_ok(SQLRETURN r);

// The first diagnostic record of a handle as an engine error; `what` when
// the driver gives none.
EngineError odbc_diagnose(SQLSMALLINT type, SQLHANDLE handle, const char* what);

// An open connection and its environment, disconnected and freed when the
// last owner lets go: the source that opened it and every recordset of
// its statements, so that a statement is never freed after its connection,
// whichever of them a caller drops first.
struct OdbcConnection {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  // The driver hands Big5 texts over as ISO-8859-1, one character a byte
  // (an Access 97 file of code page 950, see open_odbc).
  bool big5_as_latin1 = false;
  OdbcConnection(SQLHENV e, SQLHDBC d) : env(e), dbc(d) {}
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;
  ~OdbcConnection();
};

// A text of the connection (a value, a field or table name) in UTF-8.
std::string odbc_text_to_utf8(const OdbcConnection& connection, std::string_view text);

// How a driver's values can be read.
struct OdbcReading {
  // The driver reports SQL_GD_BOUND: a bound column can be read again with
  // SQLGetData, so every column is bound.
  bool bound_rereads = false;
  // The driver holds each value of a row as text and makes a number from
  // that text when asked (the SQLite driver): a bound number then comes as
  // its text and is made a number here, which costs a fraction of the
  // driver's conversion; a text that is not a plain number is left to the
  // driver.
  bool numbers_from_text = false;
};

// Takes the statement (freed with the recordset) of the connection.
// sql_types holds the SQL type of each field.
std::unique_ptr<Recordset> make_odbc_recordset(std::shared_ptr<OdbcConnection> connection, SQLHSTMT stmt,
                                               std::vector<FieldInfo> fields,
                                               const std::vector<SQLSMALLINT>& sql_types, OdbcReading reading);

}  // namespace dabrix
