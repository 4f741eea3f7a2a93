#include "export/core/odbc_recordset.h"

#include "export/core/text_encoding.h"

#include <sqlext.h>

#include <charconv>
#include <cstring>
#include <utility>

namespace dabrix {

bool odbc_ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

OdbcConnection::~OdbcConnection() {
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

EngineError odbc_diagnose(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  EngineError e;
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR text[1024] = {0};
  SQLSMALLINT len = 0;
  if (handle != SQL_NULL_HANDLE &&
      odbc_ok(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &len))) {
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

std::string odbc_text_to_utf8(const OdbcConnection& connection, std::string_view text) {
  return connection.big5_as_latin1 ? big5_from_latin1(text) : text_to_utf8(text);
}

namespace {

// How one column is read, by its SQL type.
struct ColumnPlan {
  int code = kVtEmpty;
  SQLSMALLINT c_type = SQL_C_CHAR;
  // A number bound as the driver's text of it (OdbcReading).
  bool number_as_text = false;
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

// Room for one bound value. Texts up to this many bytes come with the
// fetch; the driver fills the whole buffer on every fetch, so a larger one
// costs every row, and the rare longer text is read again whole.
constexpr SQLLEN kBoundText = 256;
// Binary values are only told apart from null.
constexpr SQLLEN kBoundProbe = 16;
// The text of a plain number, which is far shorter.
constexpr SQLLEN kBoundNumber = 32;

// The number a plain text of digits gives: an integer without a sign of
// plus, spaces or leading zeros (which a driver might read as octal) that
// fits, or a decimal number with an optional exponent. What strtoll and
// strtod give such texts, exactly (both round correctly); false for any
// other text, which the driver is then asked to convert itself.
bool plain_integer(std::string_view text, std::int64_t& out) {
  const std::size_t digits = text.size() - (!text.empty() && text[0] == '-');
  if (digits == 0 || digits > 18) return false;
  const char* first = text.data() + (text.size() - digits);
  if (first[0] == '0' && (digits > 1 || text[0] == '-')) return false;
  std::int64_t value = 0;  // 18 digits always fit
  for (const char* c = first; c != text.data() + text.size(); ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
  }
  out = text[0] == '-' ? -value : value;
  return true;
}

bool plain_decimal(std::string_view text, double& out) {
  std::size_t i = !text.empty() && text[0] == '-';
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.' && (++i, !digits())) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  if (i != text.size()) return false;
  // Out of range (an overflow, or an underflow strtod would flag) is left
  // to the driver too.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

struct BoundColumn {
  SQLINTEGER int32 = 0;
  SQLBIGINT int64 = 0;
  SQLDOUBLE real = 0;
  SQL_TIMESTAMP_STRUCT stamp{};
  SQL_TIME_STRUCT time{};
  char bytes[kBoundText] = {};
  SQLLEN ind = 0;
};

// Where a value of the given C type goes in a column's buffer, and its room.
std::pair<SQLPOINTER, SQLLEN> buffer_for(SQLSMALLINT c_type, BoundColumn& b) {
  switch (c_type) {
    case SQL_C_SLONG: return {&b.int32, 0};
    case SQL_C_SBIGINT: return {&b.int64, 0};
    case SQL_C_DOUBLE: return {&b.real, 0};
    case SQL_C_TYPE_TIMESTAMP: return {&b.stamp, sizeof b.stamp};
    case SQL_C_TYPE_TIME: return {&b.time, sizeof b.time};
    case SQL_C_CHAR: return {b.bytes, kBoundText};
    default: return {b.bytes, kBoundProbe};
  }
}

class OdbcRecordset final : public Recordset {
 public:
  OdbcRecordset(std::shared_ptr<OdbcConnection> connection, SQLHSTMT stmt, std::vector<FieldInfo> fields,
                std::vector<ColumnPlan> plans, OdbcReading reading)
      : connection_(std::move(connection)), stmt_(stmt), fields_(std::move(fields)), plans_(std::move(plans)) {
    if (reading.bound_rereads && !bind_all(reading.numbers_from_text)) {
      SQLFreeStmt(stmt_, SQL_UNBIND);
      bound_.clear();
      for (ColumnPlan& plan : plans_) plan.number_as_text = false;
    }
  }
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
    if (!odbc_ok(r)) return fail(error, "SQLFetch failed");
    values.resize(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const auto col = static_cast<SQLUSMALLINT>(i + 1);
      const bool read = bound_.empty() ? this->read(col, plans_[i], values[i], error)
                                       : take(col, plans_[i], bound_[i], values[i], error);
      if (!read) return false;
      if (!text_step_deferred_) finish_text(values[i]);
    }
    return true;
  }

  void defer_text_step() override { text_step_deferred_ = true; }

  // A store may hold Big5 bytes in its text columns; they are made UTF-8
  // like the rest, so that they reach the file as they were.
  void finish_text(FieldValue& v) const override {
    if (v.code == kVtString && (connection_->big5_as_latin1 || !is_valid_utf8(v.text)))
      v.text = odbc_text_to_utf8(*connection_, v.text);
  }

 private:
  // Binds every column for a row at a time. False when the driver refuses
  // a binding; the values are then read one by one.
  bool bind_all(bool numbers_from_text) {
    bound_.resize(plans_.size());  // never resized again: the driver keeps the addresses
    for (std::size_t i = 0; i < plans_.size(); ++i) {
      const auto col = static_cast<SQLUSMALLINT>(i + 1);
      ColumnPlan& plan = plans_[i];
      BoundColumn& b = bound_[i];
      if (numbers_from_text && (plan.c_type == SQL_C_SBIGINT || plan.c_type == SQL_C_DOUBLE)) {
        plan.number_as_text = true;
        if (odbc_ok(SQLBindCol(stmt_, col, SQL_C_CHAR, b.bytes, kBoundNumber, &b.ind))) continue;
        plan.number_as_text = false;
      }
      const auto [target, size] = buffer_for(plan.c_type, b);
      if (odbc_ok(SQLBindCol(stmt_, col, plan.c_type, target, size, &b.ind))) continue;
      // A driver without 64-bit conversion still gives 32-bit INTEGERs.
      if (plan.code != kVtInt32 || !odbc_ok(SQLBindCol(stmt_, col, SQL_C_SLONG, &b.int32, 0, &b.ind))) return false;
      plan.c_type = SQL_C_SLONG;
    }
    return true;
  }

  bool fail(std::optional<EngineError>& error, const char* what) {
    error = odbc_diagnose(SQL_HANDLE_STMT, stmt_, what);
    done_ = true;
    return false;
  }

  // A value the fetch (or SQLGetData) left in its buffer.
  bool take(SQLUSMALLINT col, ColumnPlan& plan, const BoundColumn& b, FieldValue& v,
            std::optional<EngineError>& error) {
    if (b.ind == SQL_NULL_DATA) {
      v.code = kVtNull;
      return true;
    }
    if (plan.number_as_text) {
      const std::string_view text(b.bytes, b.ind >= 0 && b.ind < kBoundNumber ? static_cast<std::size_t>(b.ind) : 0);
      v.code = plan.code;
      if (plan.c_type == SQL_C_DOUBLE ? plain_decimal(text, v.real) : plain_integer(text, v.integer)) return true;
      // Any other text (an empty one, a word, a blob, infinity) becomes
      // what the driver makes of it.
      return read(col, plan, v, error);
    }
    v.code = plan.code;
    switch (plan.c_type) {
      case SQL_C_SLONG: v.integer = b.int32; break;
      case SQL_C_SBIGINT: v.integer = b.int64; break;
      case SQL_C_DOUBLE: v.real = b.real; break;
      case SQL_C_TYPE_TIMESTAMP: {
        const auto& t = b.stamp;
        v.date = {t.year, t.month, t.day, t.hour, t.minute, t.second};
        break;
      }
      case SQL_C_TYPE_TIME: v.date = {0, 0, 0, b.time.hour, b.time.minute, b.time.second}; break;
      case SQL_C_CHAR: {
        if (b.ind == SQL_NO_TOTAL || b.ind >= kBoundText) {
          // Longer than the buffer: read again from its start.
          SQLLEN ind = 0;
          if (!read_text(col, v.text, ind, error)) return false;
          if (ind == SQL_NULL_DATA) v.code = kVtNull;
        } else {
          v.text.assign(b.bytes, static_cast<std::size_t>(b.ind));
        }
        if (v.code == kVtCurrency && !parse_currency(v.text, v.integer)) v.code = kVtString;
        break;
      }
      default: break;  // only whether the value is null matters
    }
    return true;
  }

  bool read(SQLUSMALLINT col, ColumnPlan& plan, FieldValue& v, std::optional<EngineError>& error) {
    if (plan.c_type == SQL_C_CHAR) {
      v.code = plan.code;
      SQLLEN ind = 0;
      if (!read_text(col, v.text, ind, error)) return false;
      if (ind == SQL_NULL_DATA) v.code = kVtNull;
      // A decimal the currency cannot hold is shown as the engine wrote it.
      else if (plan.code == kVtCurrency && !parse_currency(v.text, v.integer)) v.code = kVtString;
      return true;
    }
    BoundColumn& b = scratch_;
    b.ind = 0;
    const auto [target, size] = buffer_for(plan.c_type, b);
    const SQLRETURN r = SQLGetData(stmt_, col, plan.c_type, target, size, &b.ind);
    ColumnPlan typed = plan;
    typed.number_as_text = false;
    if (!odbc_ok(r)) {
      // Some stores (SQLite) keep 64-bit values in INTEGER columns, so
      // those are read whole where the driver can; not every driver
      // converts to 64 bits, so the narrower types ask for 32.
      if (plan.c_type == SQL_C_SBIGINT && plan.code != kVtInt64) {
        plan.c_type = SQL_C_SLONG;
        return read(col, plan, v, error);
      }
      // Of binary values only whether they are null matters: none left is
      // no value.
      if (plan.c_type != SQL_C_BINARY || r != SQL_NO_DATA) return fail(error, "SQLGetData failed");
    }
    return take(col, typed, b, v, error);
  }

  bool read_text(SQLUSMALLINT col, std::string& out, SQLLEN& ind, std::optional<EngineError>& error) {
    out.clear();
    for (;;) {
      const SQLRETURN r = SQLGetData(stmt_, col, SQL_C_CHAR, buffer_, sizeof buffer_, &ind);
      if (r == SQL_NO_DATA) return true;  // the rest was read by the previous call
      if (!odbc_ok(r)) return fail(error, "SQLGetData failed");
      if (ind == SQL_NULL_DATA) return true;
      if (r == SQL_SUCCESS) {
        out.append(buffer_, static_cast<std::size_t>(ind));
        return true;
      }
      // Truncated: the buffer holds a full chunk less its terminator.
      const std::size_t got = std::strlen(buffer_);
      out.append(buffer_, got);
      // The rest in one piece where the driver says how long it is: a
      // driver may measure what is left at every call, so a value of many
      // megabytes read a chunk at a time would take minutes.
      if (ind != SQL_NO_TOTAL && ind > static_cast<SQLLEN>(got)) {
        const std::size_t at = out.size();
        const std::size_t rest = static_cast<std::size_t>(ind) - got;
        out.resize(at + rest + 1);
        const SQLRETURN whole =
            SQLGetData(stmt_, col, SQL_C_CHAR, out.data() + at, static_cast<SQLLEN>(rest + 1), &ind);
        if (whole == SQL_NO_DATA) {
          out.resize(at);
          return true;
        }
        if (!odbc_ok(whole)) return fail(error, "SQLGetData failed");
        if (whole == SQL_SUCCESS) {
          out.resize(at + std::min(rest, static_cast<std::size_t>(std::max<SQLLEN>(ind, 0))));
          return true;
        }
        // Still more than was said: keep what came and go on by chunks.
        out.resize(at + std::strlen(out.data() + at));
      }
    }
  }

  std::shared_ptr<OdbcConnection> connection_;  // outlives stmt_
  SQLHSTMT stmt_;
  std::vector<FieldInfo> fields_;
  std::vector<ColumnPlan> plans_;
  std::vector<BoundColumn> bound_;  // empty: read value by value
  BoundColumn scratch_;             // a value read by itself
  bool done_ = false;
  bool text_step_deferred_ = false;  // finish_text is left to the caller
  char buffer_[8192];
};

}  // namespace

std::unique_ptr<Recordset> make_odbc_recordset(std::shared_ptr<OdbcConnection> connection, SQLHSTMT stmt,
                                               std::vector<FieldInfo> fields,
                                               const std::vector<SQLSMALLINT>& sql_types, OdbcReading reading) {
  std::vector<ColumnPlan> plans;
  for (SQLSMALLINT type : sql_types) plans.push_back(plan_for(type));
  return std::make_unique<OdbcRecordset>(std::move(connection), stmt, std::move(fields), std::move(plans), reading);
}

}  // namespace dabrix
