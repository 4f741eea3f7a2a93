#include "export/core/odbc_source.h"

#include "export/core/connection_string.h"
#include "export/core/odbc_recordset.h"
#include "export/core/text_encoding.h"
#include "platform/paths.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace dabrix {

namespace {

// The MDB Tools driver reads Access 97 texts in the character set that
// MDB_JET3_CHARSET names when it opens the file and each statement. For a
// Big5 file it is ISO-8859-1 (one character a byte) while that happens:
// the driver's CP950 lacks the user-defined characters, and the bytes are
// read as Big5 here. The setting goes again, or it would hold for every
// file opened after.
class Big5AsLatin1 {
 public:
  explicit Big5AsLatin1(bool on) : on_(on) {
    if (on_) ::setenv(kName, "ISO-8859-1", 1);
  }
  ~Big5AsLatin1() {
    if (on_) ::unsetenv(kName);
  }
  Big5AsLatin1(const Big5AsLatin1&) = delete;
  Big5AsLatin1& operator=(const Big5AsLatin1&) = delete;

 private:
  static constexpr const char* kName = "MDB_JET3_CHARSET";
  bool on_;
};

// The SQLite library the SQLite ODBC driver runs on is shared with this
// process. By default it takes a mutex in every call of its API, of which
// the driver makes several for each value it fetches, and counts every
// allocation under another: some 30 lock pairs a row, a fifth of an
// export's time. Here no connection is ever used by two threads at once,
// so each connection can go without its mutex (multi-thread mode), and
// nothing reads the allocation counts. This only works before the library
// starts, so it is done before the first connection of the process; where
// the library has already started it stays as it is.
void configure_sqlite_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  });
}

// A read-only connection, or null with error set; `reported` takes the
// connection string the driver completed.
std::shared_ptr<OdbcConnection> connect_read_only(const std::string& connection_string, bool big5_as_latin1,
                                                  EngineError& error, std::string* reported) {
  SQLHENV env = SQL_NULL_HENV;
  if (!odbc_ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    error = {-1, "ODBC", "the ODBC driver manager cannot be started"};
    return nullptr;
  }
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!odbc_ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    error = odbc_diagnose(SQL_HANDLE_ENV, env, "cannot allocate a connection");
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return nullptr;
  }
  // The exporter only reads; drivers that honour this refuse any change.
  SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  const Big5AsLatin1 charset(big5_as_latin1);
  std::string in = connection_string;
  SQLCHAR out[2048] = {0};
  SQLSMALLINT out_len = 0;
  const SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                       static_cast<SQLSMALLINT>(in.size()), out, sizeof out, &out_len,
                                       SQL_DRIVER_NOPROMPT);
  if (!odbc_ok(r)) {
    error = odbc_diagnose(SQL_HANDLE_DBC, dbc, "cannot connect to the data source");
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return nullptr;
  }
  if (reported) *reported = out_len > 0 ? std::string(reinterpret_cast<const char*>(out)) : connection_string;
  auto connection = std::make_shared<OdbcConnection>(env, dbc);
  connection->big5_as_latin1 = big5_as_latin1;
  return connection;
}

// The value of a key of a connection string (the first of that name,
// without regard to case), or null when it has none.
std::optional<std::string> connection_value(std::string_view connection, std::string_view key) {
  for (const std::string_view part : connection_parts(connection)) {
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos && platform::equals_ignore_case(connection_key(part), key))
      return std::string(part.substr(eq + 1));
  }
  return std::nullopt;
}

// Whether the connection is the SQLite driver's.
bool is_sqlite_driver(SQLHDBC dbc) {
  SQLCHAR name[256] = {0};
  SQLSMALLINT len = 0;
  return odbc_ok(SQLGetInfo(dbc, SQL_DRIVER_NAME, name, sizeof name, &len)) &&
         std::string_view(reinterpret_cast<const char*>(name)).find("sqlite3odbc") != std::string_view::npos;
}

// The SQLite driver copies a whole result as text before the first row
// unless its StepAPI is on, and with it on it types a column without a
// declared type (an expression, avg()) as text instead of by its first
// value. For such a source, a result is read from a second connection
// with StepAPI on, a row at a time, and typed as the source's own
// connection types it: from the same statement stopped after its first
// row. The connection string of that second connection, or empty where
// the source's own connection streams already or is another driver's.
std::string stepping_connection_of(SQLHDBC dbc, const std::string& connection_string, const std::string& reported) {
  if (!is_sqlite_driver(dbc)) return {};
  // The user's own choice stands, and so does a step mode already on.
  if (connection_value(connection_string, "StepAPI")) return {};
  const std::optional<std::string> step = connection_value(reported, "StepAPI");
  if (!step || (!step->empty() && *step != "0")) return {};
  std::string stepping = connection_string;
  if (!stepping.empty() && stepping.back() != ';') stepping += ';';
  return stepping + "StepAPI=1";
}

class OdbcSource final : public DataSource {
 public:
  OdbcSource(std::shared_ptr<OdbcConnection> connection, std::string connect, std::string stepping)
      : connection_(std::move(connection)),
        dbc_(connection_->dbc),
        connect_(std::move(connect)),
        stepping_(std::move(stepping)) {
    SQLCHAR q[8] = {0};
    SQLSMALLINT len = 0;
    if (odbc_ok(SQLGetInfo(dbc_, SQL_IDENTIFIER_QUOTE_CHAR, q, sizeof q, &len)) && len == 1 && q[0] != ' ')
      quote_ = static_cast<char>(q[0]);
    // Bound columns are only used where a value longer than its buffer can
    // be read again whole.
    SQLUINTEGER getdata = 0;
    if (odbc_ok(SQLGetInfo(dbc_, SQL_GETDATA_EXTENSIONS, &getdata, sizeof getdata, nullptr)))
      reading_.bound_rereads = (getdata & SQL_GD_BOUND) != 0;
    reading_.numbers_from_text = is_sqlite_driver(dbc_);
  }

  std::optional<std::vector<std::string>> list_tables(EngineError& error) override {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!odbc_ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
      error = odbc_diagnose(SQL_HANDLE_DBC, dbc_, "cannot allocate a statement");
      return std::nullopt;
    }
    const Big5AsLatin1 charset(connection_->big5_as_latin1);
    std::vector<std::string> names;
    SQLCHAR types[] = "TABLE";
    SQLRETURN r = SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, types, SQL_NTS);
    if (odbc_ok(r)) {
      SQLCHAR name[1024];
      SQLLEN ind = 0;
      while (odbc_ok(r = SQLFetch(stmt))) {
        if (!odbc_ok(SQLGetData(stmt, 3, SQL_C_CHAR, name, sizeof name, &ind))) {
          r = SQL_ERROR;
          break;
        }
        if (ind == SQL_NULL_DATA) continue;
        // A name the store keeps in Big5 bytes is shown and asked for in
        // UTF-8 like any other; the query uses the store's own spelling.
        const std::string stored(reinterpret_cast<const char*>(name));
        names.push_back(odbc_text_to_utf8(*connection_, stored));
        if (names.back() != stored) stored_names_[names.back()] = stored;
      }
    }
    if (r != SQL_NO_DATA) {
      error = odbc_diagnose(SQL_HANDLE_STMT, stmt, "cannot list the tables");
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      return std::nullopt;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return names;
  }

  std::unique_ptr<Recordset> open_table(const std::string& listed, EngineError& error) override {
    const auto stored = stored_names_.find(listed);
    const std::string& table = stored == stored_names_.end() ? listed : stored->second;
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
    const Big5AsLatin1 charset(connection_->big5_as_latin1);
    if (!stepping_.empty()) {
      // Typed from the first row here, read from the stepping connection.
      Described first;
      SQLHSTMT stmt = execute(*connection_, sql, 1, error);
      if (!stmt || !describe(stmt, first, error)) return nullptr;
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      if (std::unique_ptr<Recordset> records = open_stepping(sql, first)) return records;
    }
    Described described;
    SQLHSTMT stmt = execute(*connection_, sql, 0, error);
    if (!stmt || !describe(stmt, described, error)) return nullptr;
    return make_odbc_recordset(connection_, stmt, std::move(described.fields), described.types, reading_);
  }

  std::string connect() const override { return connect_; }

 private:
  struct Described {
    std::vector<FieldInfo> fields;
    std::vector<SQLSMALLINT> types;
  };

  // The statement run on a connection (at most max_rows rows, 0: all),
  // or null with error set.
  static SQLHSTMT execute(const OdbcConnection& connection, const std::string& sql, SQLULEN max_rows,
                          EngineError& error) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!odbc_ok(SQLAllocHandle(SQL_HANDLE_STMT, connection.dbc, &stmt))) {
      error = odbc_diagnose(SQL_HANDLE_DBC, connection.dbc, "cannot allocate a statement");
      return SQL_NULL_HSTMT;
    }
    // Records are read once, front to back: drivers that would otherwise
    // keep a scrollable copy of the whole result can hand rows out as the
    // engine makes them.
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    if (max_rows > 0) SQLSetStmtAttr(stmt, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(max_rows), 0);
    std::string text = sql;
    if (!odbc_ok(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size())))) {
      fail(stmt, "the query failed", error);
      return SQL_NULL_HSTMT;
    }
    return stmt;
  }

  // The fields of an executed statement; false with error set (and the
  // statement freed) when it gives none.
  bool describe(SQLHSTMT stmt, Described& out, EngineError& error) const {
    SQLSMALLINT columns = 0;
    if (!odbc_ok(SQLNumResultCols(stmt, &columns))) return fail(stmt, "the query gave no columns", error);
    if (columns <= 0) {
      error = {-1, "ODBC", "the statement returns no records"};
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      return false;
    }
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columns); ++i) {
      SQLCHAR name[512] = {0};
      SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      if (!odbc_ok(SQLDescribeCol(stmt, i, name, sizeof name, &name_len, &type, &size, &digits, &nullable)))
        return fail(stmt, "cannot describe a column", error);
      out.fields.push_back(
          {odbc_text_to_utf8(*connection_, reinterpret_cast<const char*>(name)), static_cast<long>(size)});
      out.types.push_back(type);
    }
    return true;
  }

  static bool fail(SQLHSTMT stmt, const char* what, EngineError& error) {
    error = odbc_diagnose(SQL_HANDLE_STMT, stmt, what);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return false;
  }

  // The result from the stepping connection with the fields as typed
  // here; null when that connection cannot give it (the source's own
  // connection then reads it the usual way).
  std::unique_ptr<Recordset> open_stepping(const std::string& sql, Described& first) {
    EngineError ignored;
    if (!stepping_connection_) {
      stepping_connection_ = connect_read_only(stepping_, connection_->big5_as_latin1, ignored, nullptr);
      if (!stepping_connection_) {
        stepping_.clear();
        return nullptr;
      }
    }
    SQLHSTMT stmt = execute(*stepping_connection_, sql, 0, ignored);
    if (!stmt) return nullptr;
    SQLSMALLINT columns = 0;
    if (!odbc_ok(SQLNumResultCols(stmt, &columns)) || static_cast<std::size_t>(columns) != first.types.size()) {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      return nullptr;
    }
    return make_odbc_recordset(stepping_connection_, stmt, std::move(first.fields), first.types, reading_);
  }

  std::shared_ptr<OdbcConnection> connection_;
  SQLHDBC dbc_;
  std::string connect_;
  std::string stepping_;  // see stepping_connection_of; empty: none
  std::shared_ptr<OdbcConnection> stepping_connection_;
  char quote_ = 0;
  OdbcReading reading_;
  std::map<std::string, std::string> stored_names_;  // listed name -> the store's bytes, where they differ
};

}  // namespace

std::unique_ptr<DataSource> open_odbc(const std::string& connection_string, EngineError& error, bool big5_as_latin1) {
  configure_sqlite_once();
  std::string reported;
  std::shared_ptr<OdbcConnection> connection = connect_read_only(connection_string, big5_as_latin1, error, &reported);
  if (!connection) return nullptr;
  std::string stepping = stepping_connection_of(connection->dbc, connection_string, reported);
  return std::make_unique<OdbcSource>(std::move(connection), "ODBC;" + reported, std::move(stepping));
}

std::vector<std::string> list_odbc_data_sources() {
  std::vector<std::string> names;
  SQLHENV env = SQL_NULL_HENV;
  if (!odbc_ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return names;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
  SQLCHAR description[256];
  SQLSMALLINT name_len = 0, description_len = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (odbc_ok(SQLDataSources(env, direction, name, sizeof name, &name_len, description, sizeof description,
                           &description_len))) {
    direction = SQL_FETCH_NEXT;
    std::string n(reinterpret_cast<const char*>(name));
    if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(std::move(n));
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return names;
}

std::string data_source_setting(const std::string& dsn, const std::string& key) {
  char value[4096] = {0};
  const int n = SQLGetPrivateProfileString(dsn.c_str(), key.c_str(), "", value, sizeof value, "odbc.ini");
  return n > 0 ? std::string(value) : std::string();
}

std::string mdb_driver() {
  if (const char* env = std::getenv("DABRIX_MDB_DRIVER"); env && *env) return env;
  return DABRIX_MDB_DRIVER_PATH;
}

int jet3_code_page(const std::string& path) {
  // The header page: the Jet version at 0x14 (0 for Jet 3), then 126 bytes
  // from 0x18 that RC4 with a fixed key hides; the code page is at 0x3C.
  std::ifstream in(path, std::ios::binary);
  unsigned char head[0x18 + 126] = {0};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head) || head[0x14] != 0 || head[0x15] != 0 ||
      head[0x16] != 0 || head[0x17] != 0)
    return 0;
  const unsigned char key[4] = {0xC7, 0xDA, 0x39, 0x6B};
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % 4]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  unsigned char plain[0x3E - 0x18] = {0};
  for (int n = 0, i = 0, j = 0; n < static_cast<int>(sizeof plain); ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    plain[n] = head[0x18 + n] ^ s[(s[i] + s[j]) & 0xFF];
  }
  return plain[0x3C - 0x18] | plain[0x3C - 0x18 + 1] << 8;
}

std::string access_connection_string(const std::string& path) {
  return "DRIVER=" + mdb_driver() + ";DBQ=" + path;
}

std::string connection_title(const std::string& connection_string) {
  std::string title;
  for (const std::string_view part : connection_parts(connection_string)) {
    std::string key = connection_key(part);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (part.empty() || key == "PWD" || key == "PASSWORD") continue;
    if (!title.empty()) title += ';';
    title += part;
  }
  return title;
}

}  // namespace dabrix
