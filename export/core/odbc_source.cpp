#include "export/core/odbc_source.h"

#include <algorithm>

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <cstring>

namespace dabrix {

namespace {

bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

EngineError diagnose(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  EngineError e;
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR text[1024] = {0};
  SQLSMALLINT len = 0;
  if (handle != SQL_NULL_HANDLE &&
      ok(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &len))) {
    e.code = native;
    e.source = std::string("ODBC ") + reinterpret_cast<const char*>(state);
    e.description = reinterpret_cast<const char*>(text);
  } else {
    e.code = -1;
    e.source = "ODBC";
  }
  if (e.description.empty()) e.description = what;
  return e;
}

// How one column is read with SQLGetData, by its SQL type.
struct ColumnPlan {
  int code = kVtEmpty;
  SQLSMALLINT c_type = SQL_C_CHAR;
};

ColumnPlan plan_for(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_SMALLINT: return {kVtInt16, SQL_C_SLONG};
    case SQL_INTEGER: return {kVtInt32, SQL_C_SBIGINT};
    case SQL_BIGINT: return {kVtInt64, SQL_C_SBIGINT};
    case SQL_TINYINT: return {kVtByte, SQL_C_SLONG};
    case SQL_REAL: return {kVtSingle, SQL_C_DOUBLE};
    case SQL_FLOAT:
    case SQL_DOUBLE: return {kVtDouble, SQL_C_DOUBLE};
    case SQL_DECIMAL:
    case SQL_NUMERIC: return {kVtCurrency, SQL_C_CHAR};
    case SQL_TYPE_DATE:
    case SQL_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return {kVtDate, SQL_C_TYPE_TIMESTAMP};
    case SQL_TYPE_TIME:
    case SQL_TIME: return {kVtDate, SQL_C_TYPE_TIME};
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GUID: return {kVtString, SQL_C_CHAR};
    case SQL_BIT: return {kVtBool, SQL_C_SLONG};
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return {kVtByteArray, SQL_C_BINARY};
    default: return {kVtEmpty, SQL_C_BINARY};
  }
}

class OdbcRecordset final : public Recordset {
 public:
  OdbcRecordset(SQLHSTMT stmt, std::vector<FieldInfo> fields, std::vector<ColumnPlan> plans)
      : stmt_(stmt), fields_(std::move(fields)), plans_(std::move(plans)) {}
  ~OdbcRecordset() override {
    SQLFreeStmt(stmt_, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
  }
  const std::vector<FieldInfo>& fields() const override { return fields_; }

  bool fetch(std::vector<FieldValue>& values, std::optional<EngineError>& error) override {
    if (done_) return false;
    const SQLRETURN r = SQLFetch(stmt_);
    if (r == SQL_NO_DATA) {
      done_ = true;
      return false;
    }
    if (!ok(r)) return fail(error, "SQLFetch failed");
    values.resize(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (!read(static_cast<SQLUSMALLINT>(i + 1), plans_[i], values[i], error)) return false;
    return true;
  }

 private:
  bool fail(std::optional<EngineError>& error, const char* what) {
    error = diagnose(SQL_HANDLE_STMT, stmt_, what);
    done_ = true;
    return false;
  }

  bool read(SQLUSMALLINT col, ColumnPlan& plan, FieldValue& v, std::optional<EngineError>& error) {
    SQLLEN ind = 0;
    v.code = plan.code;
    switch (plan.c_type) {
      case SQL_C_SLONG: {
        // Not every driver converts to 64 bits, so the narrower types ask
        // for 32.
        SQLINTEGER n = 0;
        if (!ok(SQLGetData(stmt_, col, SQL_C_SLONG, &n, 0, &ind))) return fail(error, "SQLGetData failed");
        v.integer = n;
        break;
      }
      case SQL_C_SBIGINT: {
        // Some stores (SQLite) keep 64-bit values in INTEGER columns, so
        // those are read whole where the driver can.
        SQLBIGINT n = 0;
        if (!ok(SQLGetData(stmt_, col, SQL_C_SBIGINT, &n, 0, &ind))) {
          if (plan.code == kVtInt64) return fail(error, "SQLGetData failed");
          plan.c_type = SQL_C_SLONG;
          return read(col, plan, v, error);
        }
        v.integer = n;
        break;
      }
      case SQL_C_DOUBLE: {
        SQLDOUBLE d = 0;
        if (!ok(SQLGetData(stmt_, col, SQL_C_DOUBLE, &d, 0, &ind))) return fail(error, "SQLGetData failed");
        v.real = d;
        break;
      }
      case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT t{};
        if (!ok(SQLGetData(stmt_, col, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &ind)))
          return fail(error, "SQLGetData failed");
        v.date = {t.year, t.month, t.day, t.hour, t.minute, t.second};
        break;
      }
      case SQL_C_TYPE_TIME: {
        SQL_TIME_STRUCT t{};
        if (!ok(SQLGetData(stmt_, col, SQL_C_TYPE_TIME, &t, sizeof t, &ind))) return fail(error, "SQLGetData failed");
        v.date = {0, 0, 0, t.hour, t.minute, t.second};
        break;
      }
      case SQL_C_CHAR: {
        if (!read_text(col, v.text, ind, error)) return false;
        if (ind != SQL_NULL_DATA && plan.code == kVtCurrency) {
          // A decimal the currency cannot hold is shown as the engine wrote it.
          if (!parse_currency(v.text, v.integer)) v.code = kVtString;
        }
        break;
      }
      default: {
        // Only whether the value is null matters for these types.
        unsigned char probe[16];
        const SQLRETURN r = SQLGetData(stmt_, col, SQL_C_BINARY, probe, sizeof probe, &ind);
        if (!ok(r) && r != SQL_NO_DATA) return fail(error, "SQLGetData failed");
        break;
      }
    }
    if (ind == SQL_NULL_DATA) v.code = kVtNull;
    return true;
  }

  bool read_text(SQLUSMALLINT col, std::string& out, SQLLEN& ind, std::optional<EngineError>& error) {
    out.clear();
    for (;;) {
      const SQLRETURN r = SQLGetData(stmt_, col, SQL_C_CHAR, buffer_, sizeof buffer_, &ind);
      if (r == SQL_NO_DATA) return true;  // the rest was read by the previous call
      if (!ok(r)) return fail(error, "SQLGetData failed");
      if (ind == SQL_NULL_DATA) return true;
      if (r == SQL_SUCCESS) {
        out.append(buffer_, static_cast<std::size_t>(ind));
        return true;
      }
      // Truncated: the buffer holds a full chunk less its terminator.
      out.append(buffer_, std::strlen(buffer_));
    }
  }

  SQLHSTMT stmt_;
  std::vector<FieldInfo> fields_;
  std::vector<ColumnPlan> plans_;
  bool done_ = false;
  char buffer_[8192];
};

class OdbcSource final : public DataSource {
 public:
  OdbcSource(SQLHENV env, SQLHDBC dbc, std::string connect) : env_(env), dbc_(dbc), connect_(std::move(connect)) {
    SQLCHAR q[8] = {0};
    SQLSMALLINT len = 0;
    if (ok(SQLGetInfo(dbc_, SQL_IDENTIFIER_QUOTE_CHAR, q, sizeof q, &len)) && len == 1 && q[0] != ' ')
      quote_ = static_cast<char>(q[0]);
  }
  ~OdbcSource() override {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }

  std::optional<std::vector<std::string>> list_tables(EngineError& error) override {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
      error = diagnose(SQL_HANDLE_DBC, dbc_, "cannot allocate a statement");
      return std::nullopt;
    }
    std::vector<std::string> names;
    SQLCHAR types[] = "TABLE";
    SQLRETURN r = SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, types, SQL_NTS);
    if (ok(r)) {
      SQLCHAR name[1024];
      SQLLEN ind = 0;
      while (ok(r = SQLFetch(stmt))) {
        if (!ok(SQLGetData(stmt, 3, SQL_C_CHAR, name, sizeof name, &ind))) {
          r = SQL_ERROR;
          break;
        }
        if (ind != SQL_NULL_DATA) names.emplace_back(reinterpret_cast<const char*>(name));
      }
    }
    if (r != SQL_NO_DATA) {
      error = diagnose(SQL_HANDLE_STMT, stmt, "cannot list the tables");
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      return std::nullopt;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return names;
  }

  std::unique_ptr<Recordset> open_table(const std::string& table, EngineError& error) override {
    std::string sql = "select * from ";
    if (quote_) {
      sql += quote_;
      for (char c : table) {
        sql += c;
        if (c == quote_) sql += c;
      }
      sql += quote_;
    } else {
      sql += table;
    }
    return open_query(sql, error);
  }

  std::unique_ptr<Recordset> open_query(const std::string& sql, EngineError& error) override {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
      error = diagnose(SQL_HANDLE_DBC, dbc_, "cannot allocate a statement");
      return nullptr;
    }
    auto fail = [&](const char* what) {
      error = diagnose(SQL_HANDLE_STMT, stmt, what);
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      return nullptr;
    };
    // Records are read once, front to back: drivers that would otherwise
    // keep a scrollable copy of the whole result can hand rows out as the
    // engine makes them.
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    std::string text = sql;
    if (!ok(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()))))
      return fail("the query failed");
    SQLSMALLINT columns = 0;
    if (!ok(SQLNumResultCols(stmt, &columns))) return fail("the query gave no columns");
    if (columns <= 0) {
      error = {-1, "ODBC", "the statement returns no records"};
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      return nullptr;
    }
    std::vector<FieldInfo> fields;
    std::vector<ColumnPlan> plans;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columns); ++i) {
      SQLCHAR name[512] = {0};
      SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      if (!ok(SQLDescribeCol(stmt, i, name, sizeof name, &name_len, &type, &size, &digits, &nullable)))
        return fail("cannot describe a column");
      fields.push_back({reinterpret_cast<const char*>(name), static_cast<long>(size)});
      plans.push_back(plan_for(type));
    }
    return std::make_unique<OdbcRecordset>(stmt, std::move(fields), std::move(plans));
  }

  std::string connect() const override { return connect_; }

 private:
  SQLHENV env_;
  SQLHDBC dbc_;
  std::string connect_;
  char quote_ = 0;
};

}  // namespace

std::unique_ptr<DataSource> open_odbc(const std::string& connection_string, EngineError& error) {
  SQLHENV env = SQL_NULL_HENV;
  if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    error = {-1, "ODBC", "the ODBC driver manager cannot be started"};
    return nullptr;
  }
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    error = diagnose(SQL_HANDLE_ENV, env, "cannot allocate a connection");
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return nullptr;
  }
  // The exporter only reads; drivers that honour this refuse any change.
  SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  std::string in = connection_string;
  SQLCHAR out[2048] = {0};
  SQLSMALLINT out_len = 0;
  const SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                       static_cast<SQLSMALLINT>(in.size()), out, sizeof out, &out_len,
                                       SQL_DRIVER_NOPROMPT);
  if (!ok(r)) {
    error = diagnose(SQL_HANDLE_DBC, dbc, "cannot connect to the data source");
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return nullptr;
  }
  std::string reported = out_len > 0 ? std::string(reinterpret_cast<const char*>(out)) : connection_string;
  return std::make_unique<OdbcSource>(env, dbc, "ODBC;" + reported);
}

std::vector<std::string> list_odbc_data_sources() {
  std::vector<std::string> names;
  SQLHENV env = SQL_NULL_HENV;
  if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return names;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
  SQLCHAR description[256];
  SQLSMALLINT name_len = 0, description_len = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (ok(SQLDataSources(env, direction, name, sizeof name, &name_len, description, sizeof description,
                           &description_len))) {
    direction = SQL_FETCH_NEXT;
    std::string n(reinterpret_cast<const char*>(name));
    if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(std::move(n));
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return names;
}

std::string mdb_driver() {
  if (const char* env = std::getenv("DABRIX_MDB_DRIVER"); env && *env) return env;
  return DABRIX_MDB_DRIVER_PATH;
}

std::string access_connection_string(const std::string& path) {
  return "DRIVER=" + mdb_driver() + ";DBQ=" + path;
}

}  // namespace dabrix
