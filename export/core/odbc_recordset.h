#pragma once
// The records of an executed ODBC statement, one row per fetch. Where the
// driver lets a bound column be read again with SQLGetData, every column
// is bound once and a row costs one driver call; a text longer than its
// bound buffer is then read again whole. Other drivers are read value by
// value with SQLGetData.
#include <sql.h>

#include <memory>
#include <vector>

#include "export/core/recordset.h"

namespace dabrix {

bool odbc_ok(SQLRETURN r);

// The first diagnostic record of a handle as an engine error; `what` when
// the driver gives none.
EngineError odbc_diagnose(SQLSMALLINT type, SQLHANDLE handle, const char* what);

// Takes the statement (freed with the recordset). sql_types holds the SQL
// type of each field; bound_rereads says the driver reports SQL_GD_BOUND.
std::unique_ptr<Recordset> make_odbc_recordset(SQLHSTMT stmt, std::vector<FieldInfo> fields,
                                               const std::vector<SQLSMALLINT>& sql_types, bool bound_rereads);

}  // namespace dabrix
