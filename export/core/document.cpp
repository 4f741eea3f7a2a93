#include "export/core/document.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "export/core/biff_sniff.h"
#include "export/core/connection_string.h"
#include "export/core/driver_reports.h"
#include "export/core/odbc_source.h"
#include "export/core/query_text.h"
#include "export/core/sheet_source.h"
#include "export/core/sqlite_file_check.h"
#include "export/core/text_encoding.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace dabrix {

namespace fs = std::filesystem;

std::string describe(const EngineError& e) {
  return "DAO error " + std::to_string(e.code) + ", SOURCE = " + e.source + ", DESCR = " + e.description;
}

SourceKind source_kind_of(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  if (platform::equals_ignore_case(ext, ".mdb")) return kAccessFile;
  if (platform::equals_ignore_case(ext, ".xls")) return kSpreadsheet;
  return kOdbcSource;
}

namespace {

constexpr char kWhatToName[] = "name an Access database (.mdb), an Excel workbook (.xls) or an ODBC data source";

// A folder or a device given as the source: refused as what it is, with
// what may be named instead.
EngineError not_a_file(const std::string& path, const fs::file_status& status) {
  const std::string what = fs::is_directory(status) ? "a folder" : "a device, pipe or socket";
  return {3044, "Dabrix", "'" + path + "' is " + what + ", not a file: " + kWhatToName + "."};
}

// A file the engine is to open: it must be there and be a file, or the
// driver would report something less clear (or nothing).
std::optional<EngineError> check_source_file(const std::string& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return EngineError{3024, "Dabrix", "Could not find file '" + path + "'."};
  if (!fs::is_regular_file(status)) return not_a_file(path, status);
  return std::nullopt;
}

bool names_database_file(const std::string& key) {
  return platform::equals_ignore_case(key, "Database") || platform::equals_ignore_case(key, "DBQ");
}

// Keys by which a data source names the server it reaches: there Database=
// names a database the server keeps, not a file.
constexpr const char* kServerKeys[] = {"Server", "Servername", "Host", "Hostname", "Port"};

bool names_server(const std::string& key) {
  return std::any_of(std::begin(kServerKeys), std::end(kServerKeys),
                     [&](const char* server) { return platform::equals_ignore_case(key, server); });
}

// A Database= or DBQ= value as the file a file-based driver opens: a
// relative one from the current folder, as the driver reads it. SQLite's
// in-memory database and its URIs name no file of their own here.
std::string as_database_file(std::string_view value) {
  if (value.empty() || value.front() == ':' || value.starts_with("file:")) return {};
  std::error_code ec;
  const fs::path file = fs::absolute(fs::path(value), ec);
  return ec ? std::string(value) : file.string();
}

// The database file a connection string names (Database= or DBQ=), itself
// or through the definition of the data source it names (DSN=), or empty.
// File-based drivers such as SQLite's make an empty database where none
// is, and the exporter only reads; an export must not take the database's
// place either. A source that names a server (Server=, Host=, ...) names
// a database on it, not a file.
std::string database_file_of(std::string_view connection) {
  std::string dsn, database;
  bool server = false;
  for (const std::string_view part : connection_parts(connection)) {
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = connection_key(part);
    const std::string_view value = part.substr(eq + 1);
    if (names_database_file(key) && database.empty()) database = value;
    if (platform::equals_ignore_case(key, "DSN")) dsn = value;
    server = server || (names_server(key) && !value.empty());
  }
  if (!dsn.empty()) {
    for (const char* key : {"Database", "DBQ"})
      if (database.empty()) database = data_source_setting(dsn, key);
    for (const char* key : kServerKeys) server = server || !data_source_setting(dsn, key).empty();
  }
  if (server) return {};
  return as_database_file(database);
}

// Access files begin with a page whose bytes 4 to 18 name the engine; the
// driver opens anything else as an empty database, so check first.
bool has_jet_signature(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[19] = {0};
  if (!in.read(head, sizeof head)) return false;
  const std::string_view name(head + 4, 15);
  return name == "Standard Jet DB" || name == "Standard ACE DB";
}

// A Jet file is whole pages (2048 bytes for Jet 3, 4096 from Jet 4 on,
// told by the version byte at 0x14). One that ends inside a page was cut
// short, and the driver reads the missing part of that page as empty rows
// without a word.
bool ends_inside_a_page(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  char version = 0;
  if (size < 0x15 || !in.seekg(0x14) || !in.get(version)) return false;
  const std::streamoff page = version == 0 ? 2048 : 4096;
  return size % page != 0;
}

// Excel 97 and later workbooks, like other Office files, are compound
// documents, told by their first eight bytes.
bool is_compound_document(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[8] = {0};
  return in.read(head, sizeof head) && std::string_view(head, 8) == "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
}

bool is_defined_data_source(const std::string& name) {
  const std::vector<std::string> sources = list_odbc_data_sources();
  return std::any_of(sources.begin(), sources.end(),
                     [&](const std::string& source) { return platform::equals_ignore_case(source, name); });
}

}  // namespace

CDabrixDoc::CDabrixDoc(const DabrixSettings& app, DocumentHost& host)
    : host_(host),
      query_(text_to_utf8(app.query)),
      table_list_mode_(app.table_list_mode),
      batch_(app.batch),
      comma_(app.comma),
      field_name_line_(app.field_name_line) {}

CDabrixDoc::~CDabrixDoc() = default;

bool CDabrixDoc::OnOpenDocument(const std::string& path) {
  source_kind_ = source_kind_of(path);
  path_ = path_to_system(path);
  source_file_ = path_;
  given_connection_.clear();
  host_.ShowQueryInBar(query_);
  switch (source_kind_) {
    case kAccessFile: return OpenAccessFile();
    case kSpreadsheet: return OpenSpreadsheet();
    default:
      connect_ = connection_to_system(path);
      return OpenNamedSource();
  }
}

// A bare source name is a data source name, unless it names something on
// disk that no data source of the driver manager is called: then it is
// that file, opened as what its first bytes say, and a folder or device is
// refused as one (the driver manager would only say no such source).
bool CDabrixDoc::OpenNamedSource() {
  std::error_code ec;
  const fs::file_status status = fs::status(path_, ec);
  if (connect_.find('=') != std::string::npos || ec || !fs::exists(status) || is_defined_data_source(connect_))
    return OpenOdbcSource();
  if (!fs::is_regular_file(status)) {
    host_.ShowDaoError(not_a_file(path_, status));
    return false;
  }
  if (has_jet_signature(path_)) {
    source_kind_ = kAccessFile;
    return OpenAccessFile();
  }
  if (is_compound_document(path_)) {
    source_kind_ = kSpreadsheet;
    return OpenSpreadsheet();
  }
  host_.ShowDaoError({3343, "Dabrix",
                      "'" + path_ + "' is a file but neither an Access database nor an Excel workbook, and no ODBC "
                      "data source has that name: " + kWhatToName +
                      ", or give a connection string naming the file's driver (\"Driver=...;Database=" + path_ + "\")."});
  return false;
}

void CDabrixDoc::close_database() {
  rows_.reset();
  recordset_.reset();
  database_.reset();
  connected_ = false;
  database_open_ = false;
  row_count_ = 0;
}

void CDabrixDoc::OnCloseDocument() {
  query_.clear();
  host_.ShowQueryInBar(query_);
  close_database();
}

void CDabrixDoc::OnNewDocument() {
  close_database();
  path_.clear();
  connect_.clear();
  given_connection_.clear();
  query_.clear();
  source_kind_ = kNoSource;
  host_.RefreshViews();
}

void CDabrixDoc::OnDisconnect() {
  if (!connected_) return;
  close_database();
  host_.RefreshViews();
}

bool CDabrixDoc::finish_open(const EngineError& error, SourceKind kind) {
  if (!database_) {
    host_.ShowDaoError(error);
    database_open_ = false;
    return false;
  }
  database_open_ = true;
  connect_ = database_->connect();
  source_kind_ = kind;
  return OpenTableRecordset();
}

bool CDabrixDoc::OpenAccessFile() {
  if (auto missing = check_source_file(path_)) {
    host_.ShowDaoError(*missing);
    database_open_ = false;
    return false;
  }
  if (!has_jet_signature(path_)) {
    host_.ShowDaoError({3343, "Dabrix", "Unrecognized database format '" + path_ + "'."});
    database_open_ = false;
    return false;
  }
  if (ends_inside_a_page(path_)) {
    host_.ShowDaoError({3049, "Dabrix", "The file '" + path_ + "' is damaged: it ends inside a page (cut short)."});
    database_open_ = false;
    return false;
  }
  // The driver's connection string cannot quote a ";", so a path holding
  // one is reached through a link in the private temp folder while the
  // driver opens the file.
  std::string target = fs::absolute(path_).string();
  fs::path link;
  if (target.find(';') != std::string::npos) {
    std::error_code ec;
    link = platform::temp_folder() / ("dabrix-" + std::to_string(::getpid()) + ".mdb");
    fs::remove(link, ec);
    fs::create_symlink(target, link, ec);
    if (!ec) target = link.string();
  }
  // An Access 97 file made on a Traditional-Chinese system keeps its texts
  // in Big5, which the driver would read as CP1252 unless the user set
  // MDB_JET3_CHARSET.
  const bool big5 = jet3_code_page(target) == 950 && !std::getenv("MDB_JET3_CHARSET");
  EngineError error;
  database_ = open_odbc(access_connection_string(target), error, big5);
  if (!link.empty()) {
    std::error_code ec;
    fs::remove(link, ec);
  }
  // The driver often gives no diagnostic for a file it cannot read.
  if (!database_ && error.code == -1)
    error = {3343, error.source, "'" + path_ + "' is not a readable Access database."};
  return finish_open(error, kAccessFile);
}

bool CDabrixDoc::OpenOdbcSource() {
  // A bare name is a data source name; text holding "=" is a whole
  // connection string.
  std::string connection = connect_;
  // No source, or the bare "ODBC;": the user chooses one of the data
  // sources the driver manager knows.
  if (connection.empty() || platform::equals_ignore_case(connection, "ODBC;") ||
      platform::equals_ignore_case(connection, "ODBC")) {
    const std::optional<std::string> chosen = host_.ChooseDataSource(list_odbc_data_sources());
    if (!chosen) {
      host_.ShowDaoError({3151, "Dabrix", "No ODBC data source named."});
      return false;
    }
    connection = "DSN=" + *chosen;
  }
  given_connection_ = connection;
  if (connection.find('=') == std::string::npos) connection = "DSN=" + connection;
  source_file_ = database_file_of(connection);
  // Some drivers name a folder of files there, so anything on disk will do.
  if (!source_file_.empty()) {
    std::error_code ec;
    const fs::file_status status = fs::status(source_file_, ec);
    if (ec || !fs::exists(status)) {
      host_.ShowDaoError({3024, "Dabrix", "Could not find file '" + source_file_ + "'."});
      return false;
    }
    if (auto fault = sqlite_database_fault(connection, status)) {
      host_.ShowDaoError(*fault);
      return false;
    }
  }
  EngineError error;
  database_ = open_odbc(connection, error);
  // The driver's own words seldom say which file it could not open.
  if (!database_ && !source_file_.empty()) error.description += " (the database file '" + source_file_ + "')";
  return finish_open(error, kOdbcSource);
}

// SQLite's driver makes a database of any file: one of other bytes or cut
// short would be listed and exported as one with fewer tables or rows,
// often none.
std::optional<EngineError> CDabrixDoc::sqlite_database_fault(const std::string& connection,
                                                             const fs::file_status& status) const {
  if (!uses_sqlite_driver(connection)) return std::nullopt;
  if (!fs::is_regular_file(status)) {
    const std::string what = fs::is_directory(status) ? "a folder" : "a device, pipe or socket";
    return EngineError{3044, "Dabrix", "'" + source_file_ + "' is " + what + ", not a SQLite database file."};
  }
  const std::optional<SqliteFileFault> fault = sqlite_file_fault(source_file_);
  if (!fault) return std::nullopt;
  if (fault->not_a_database)
    return EngineError{3343, "Dabrix", "'" + source_file_ + "' is not a SQLite database (" + fault->what + ")."};
  return EngineError{3049, "Dabrix", "The file '" + source_file_ + "' is damaged: " + fault->what + "."};
}

bool CDabrixDoc::OpenSpreadsheet() {
  if (auto missing = check_source_file(path_)) {
    host_.ShowDaoError(*missing);
    return false;
  }
  const int code = SniffBiffVersion(path_);
  if (code == 4) {
    host_.ShowDaoError({3274, "Dabrix", "'" + path_ + "' is an Excel 2.x (BIFF2) workbook, which cannot be opened."});
    return false;
  }
  EngineError error;
  database_ = open_sheet_file(path_, excel_format_name(code), error);
  return finish_open(error, kSpreadsheet);
}

std::optional<std::vector<std::string>> CDabrixDoc::TableNames() {
  if (!database_) return std::nullopt;
  EngineError error;
  auto names = database_->list_tables(error);
  if (!names) host_.ShowDaoError(error);
  return names;
}

std::unique_ptr<Recordset> CDabrixDoc::open_recordset(EngineError& error) {
  if (auto table = table_of_query(query_)) {
    // A table name is only used once the source has listed it.
    auto names = database_->list_tables(error);
    if (!names) return nullptr;
    auto listed = find_table(*names, *table);
    if (!listed) {
      error = {3078, "Dabrix", "The table '" + *table + "' does not exist in the source."};
      return nullptr;
    }
    return database_->open_table(*listed, error);
  }
  if (!is_single_select(query_)) {
    error = {3129, "Dabrix", "The query must be one SELECT statement."};
    return nullptr;
  }
  return database_->open_query(query_, error);
}

bool CDabrixDoc::OpenTableRecordset() {
  if (table_list_mode_) return true;
  query_ = text_to_utf8(host_.ReadQueryFromBar());
  if (query_.empty()) {
    auto names = TableNames();
    if (!names) {
      close_database();
      return false;
    }
    std::vector<std::string> offered;
    std::copy_if(names->begin(), names->end(), std::back_inserter(offered),
                 [](const std::string& n) { return !is_system_table(n); });
    std::optional<std::string> chosen = names->empty() ? std::optional<std::string>("") : host_.ChooseTable(offered);
    if (!chosen) {
      close_database();
      return false;
    }
    std::string table = *chosen;
    if (table.empty()) table = fs::path(path_).stem().string() + "$";
    query_ = table_query(table);
    host_.ShowQueryInBar(query_);
  }
  EngineError error;
  recordset_ = open_recordset(error);
  if (!recordset_) {
    host_.ShowDaoError(error);
    host_.RefreshViews();
    connected_ = false;
    return false;
  }
  LoadFieldLayout();
  if (batch_) {
    row_count_ = 0;
  } else {
    const std::optional<long> rows = CountRows();
    if (!rows) {
      drop_result();
      return false;
    }
    row_count_ = *rows;
  }
  connected_ = true;
  if (!batch_) start_rows();
  host_.RefreshViews();
  return true;
}

void CDabrixDoc::drop_result() {
  recordset_.reset();
  rows_.reset();
  row_count_ = 0;
  connected_ = false;
  host_.RefreshViews();
}

const char* CDabrixDoc::say(const char* english, const char* chinese) const {
  return host_.ChineseMessages() ? chinese : english;
}

bool CDabrixDoc::OnRequery() {
  if (!database_) return false;
  query_ = text_to_utf8(host_.ReadQueryFromBar());
  recordset_.reset();
  rows_.reset();
  // The old result is gone: the views show nothing while the new one is
  // counted.
  connected_ = false;
  EngineError error;
  recordset_ = open_recordset(error);
  if (!recordset_) {
    host_.ShowDaoError(error);
    row_count_ = 0;
    connected_ = false;
    host_.RefreshViews();
    return false;
  }
  LoadFieldLayout();
  const std::optional<long> rows = CountRows();
  if (!rows) {
    drop_result();
    return false;
  }
  row_count_ = *rows;
  connected_ = true;
  start_rows();
  host_.RefreshViews();
  return true;
}

void CDabrixDoc::LoadFieldLayout() {
  field_names_.clear();
  field_widths_.clear();
  if (!recordset_) return;
  for (const auto& f : recordset_->fields()) {
    field_names_.push_back(f.name);
    const long size = std::min<long>(std::max<long>(f.declared_size, 0), 50);
    const long name_length = static_cast<long>(f.name.size());
    field_widths_.push_back(static_cast<std::int16_t>(std::min<long>(std::max(name_length, size), 32767)));
  }
  field_count_ = static_cast<int>(field_names_.size());
}

void CDabrixDoc::release_statements() {
  // A driver that hands out one statement's rows as it steps (SQLite's,
  // with StepAPI) reads the whole rest of every other open statement of
  // its connection into memory before it runs a new one: a result left
  // open halfway would be copied whole, however large.
  recordset_.reset();
  if (rows_) rows_->ReleaseCursor();
}

std::optional<long> CDabrixDoc::CountRows() {
  if (!database_) return 0;
  release_statements();
  // Counting reads every record. Where the Access driver could not read
  // part of the file it says so only on the error stream and ends the
  // table there: the window says it too, over the rows that were read.
  std::optional<DriverReports> reports;
  if (source_kind_ == kAccessFile) reports.emplace();
  EngineError error;
  auto counting = open_recordset(error);
  if (!counting) return 0;
  std::vector<FieldValue> values;
  std::optional<EngineError> failure;
  long rows = 1;
  WorkProgress progress;
  host_.RunLong(LongWork::kQuery, {}, progress, [&] {
    while (!progress.stopped() && counting->fetch(values, failure)) progress.count(static_cast<std::uint64_t>(rows++));
    counting.reset();
  });
  if (progress.stopped()) return std::nullopt;
  if (reports) {
    const std::optional<EngineError> damage = reports->Damage(path_);
    reports.reset();
    if (damage) host_.ShowDaoError(*damage);
  }
  return rows;
}

void CDabrixDoc::start_rows() {
  rows_ = std::make_unique<RecordRows>([this](EngineError& error) { return open_recordset(error); });
}

RecordRow CDabrixDoc::ReadRecordRow(std::int64_t index) {
  if (!connected_ || !rows_ || !database_) return {};
  // Another thread uses the engine: only what was read already shows.
  if (host_.EngineBusy()) return rows_->Kept(index).value_or(RecordRow{});
  RecordRow row = rows_->Read(index);
  if (row.status == RecordRow::kFailed) row_count_ = static_cast<long>(row.readable_records) + 1;
  return row;
}

bool CDabrixDoc::is_source_file(const std::string& output_path) const {
  std::error_code ec;
  return !source_file_.empty() && fs::equivalent(path_to_system(output_path), source_file_, ec);
}

ExportResult CDabrixDoc::ExportRecords(const std::string& output_path) {
  ExportResult result;
  if (!connected_ || !database_) {
    result.write_error = say("No table or query is open.", "沒有開啟的表格或查詢。");
    host_.ShowMessage(result.write_error);
    return result;
  }
  // The export would take the place of the database or workbook it reads.
  if (is_source_file(output_path)) {
    result.write_error = say("it is the source being exported", "它就是正在匯出的來源檔");
    host_.ShowMessage(CannotWrite(output_path, result.write_error));
    return result;
  }
  // Each export reads the result afresh; the first of a batch run uses the
  // recordset that the open left unread.
  if (rows_) rows_->ReleaseCursor();
  if (!recordset_) {
    EngineError error;
    recordset_ = open_recordset(error);
    if (!recordset_) {
      result.engine_error = error;
      host_.ShowDaoError(error);
      return result;
    }
  }
  std::unique_ptr<Recordset> records = std::move(recordset_);
  // The Access driver says on the error stream only that it could not
  // read part of the file.
  std::optional<DriverReports> reports;
  if (source_kind_ == kAccessFile) reports.emplace();
  WorkProgress progress;
  host_.RunLong(LongWork::kExport, output_path, progress, [&] {
    result = dabrix::ExportRecords(*records, path_to_system(output_path), {comma_, field_name_line_, &progress},
                                   [&]() -> std::optional<EngineError> {
                                     if (!reports) return std::nullopt;
                                     return reports->Damage(path_);
                                   });
  });
  reports.reset();
  if (result.stopped) return result;  // the user knows: nothing to say
  if (result.engine_error) host_.ShowDaoError(*result.engine_error);
  else if (!result.written) host_.ShowMessage(CannotWrite(output_path, result.write_error));
  return result;
}

ExportResult CDabrixDoc::ExportTableNames(const std::string& output_path) {
  ExportResult result;
  if (!database_open_ || !database_) {
    result.write_error = say("No database is open.", "沒有開啟的資料庫。");
    host_.ShowMessage(result.write_error);
    return result;
  }
  if (is_source_file(output_path)) {
    result.write_error = say("it is the source being listed", "它就是正在列出表格的來源檔");
    host_.ShowMessage(CannotWrite(output_path, result.write_error));
    return result;
  }
  EngineError error;
  auto names = database_->list_tables(error);
  if (!names) {
    result.engine_error = error;
    host_.ShowDaoError(error);
    return result;
  }
  result = dabrix::ExportTableNames(*names, path_to_system(output_path));
  if (!result.written) host_.ShowMessage(CannotWrite(output_path, result.write_error));
  return result;
}

std::string CDabrixDoc::CannotWrite(const std::string& output_path, const std::string& why) const {
  return say("Cannot write ", "無法寫入 ") + output_path + ": " + why;
}

}  // namespace dabrix
