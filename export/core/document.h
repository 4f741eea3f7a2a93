#pragma once
// The exporter's document: which kind of source a path names, opening it,
// the table or query it shows, and the field layout the view and the export
// use. It has no window of its own; whatever it needs to ask or tell the
// user goes through a DocumentHost (a window, or the batch run's stderr).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/core/command_line.h"
#include "export/core/record_export.h"
#include "export/core/record_rows.h"
#include "export/core/recordset.h"
#include "export/core/work_progress.h"

namespace dabrix {

enum SourceKind { kNoSource = 0, kAccessFile = 1, kSpreadsheet = 2, kOdbcSource = 3 };

// By extension, without regard to case: ".mdb" 1, ".xls" 2, anything else 3.
SourceKind source_kind_of(const std::string& path);

class DocumentHost {
 public:
  virtual ~DocumentHost() = default;
  // "DAO error %d, SOURCE = %s, DESCR = %s"
  virtual void ShowDaoError(const EngineError& error) = 0;
  // Any other failure (an output file that cannot be written).
  virtual void ShowMessage(const std::string& text) = 0;
  // The table chooser: the names to offer; nullopt on Cancel, "" for OK
  // with nothing chosen.
  virtual std::optional<std::string> ChooseTable(const std::vector<std::string>& tables) = 0;
  // No data source named: asks for one of the driver manager's data source
  // names; nullopt when nobody chooses (Cancel, or no one to ask).
  virtual std::optional<std::string> ChooseDataSource(const std::vector<std::string>& names) {
    (void)names;
    return std::nullopt;
  }
  // Work that may take long (a query read to its end, an export to file):
  // a window runs it on another thread and meanwhile shows progress.rows
  // and lets the user stop it (progress.stop); elsewhere it runs here.
  // work asks nothing of the host.
  virtual void RunLong(LongWork kind, const std::string& file, WorkProgress& progress,
                       const std::function<void()>& work) {
    (void)kind;
    (void)file;
    (void)progress;
    work();
  }
  // True while such work uses the engines: the views then draw only the
  // rows they have read already, and nothing else may use a connection.
  virtual bool EngineBusy() const { return false; }
  // Whether the document's own messages go to a Chinese window (the batch
  // run's standard error stream has them in English).
  virtual bool ChineseMessages() const { return false; }
  virtual void ShowQueryInBar(const std::string& query) { bar_ = query; }
  // A view of the document took the focus: the bar shows its query, unless
  // the user is typing one there for this same document.
  virtual void ShowQueryOnFocus(const std::string& query) { ShowQueryInBar(query); }
  virtual std::string ReadQueryFromBar() { return bar_; }
  virtual void RefreshViews() {}

 private:
  std::string bar_;
};

class CDabrixDoc {
 public:
  CDabrixDoc(const DabrixSettings& app, DocumentHost& host);
  ~CDabrixDoc();

  // Opens the source a path names; true when a database (and, unless in
  // table-list mode, a recordset) is open.
  bool OnOpenDocument(const std::string& path);
  void OnCloseDocument();
  // An empty document: no source, no query.
  void OnNewDocument();
  void OnDisconnect();
  // Reopens the recordset with the query bar's text.
  bool OnRequery();

  bool OpenAccessFile();
  bool OpenSpreadsheet();
  bool OpenNamedSource();
  bool OpenOdbcSource();
  bool OpenTableRecordset();
  void LoadFieldLayout();

  // The table names in the engine's order (system tables included).
  std::optional<std::vector<std::string>> TableNames();

  // Both writers report through the host and return the outcome; they do
  // nothing without an open database or recordset.
  ExportResult ExportRecords(const std::string& output_path);
  ExportResult ExportTableNames(const std::string& output_path);

  // Records + 1 (the field-name row); counted on demand, since that means
  // reading the whole result once (as long work: nothing when the user
  // stopped it).
  std::optional<long> CountRows();

  // Record `index` (0-based) for the row view; nothing without an open
  // table or query. When the engine fails on the way, the row count
  // becomes what could be read (+ 1).
  RecordRow ReadRecordRow(std::int64_t index);

  const std::vector<std::string>& field_names() const { return field_names_; }
  const std::vector<std::int16_t>& field_widths() const { return field_widths_; }
  int field_count() const { return field_count_; }
  long row_count() const { return row_count_; }
  const std::string& path() const { return path_; }
  // The file the source is read from (the workbook, the database file a
  // data source names), empty when not known.
  const std::string& source_file() const { return source_file_; }
  const std::string& connect() const { return connect_; }
  // The connection string the user gave or chose (not the driver's own
  // longer form of it); empty for a file opened as a file.
  const std::string& given_connection() const { return given_connection_; }
  const std::string& query() const { return query_; }
  bool connected() const { return connected_; }
  SourceKind source_kind() const { return source_kind_; }
  bool database_open() const { return database_open_; }
  bool comma() const { return comma_; }
  bool field_name_line() const { return field_name_line_; }
  void set_comma(bool on) { comma_ = on; }
  void set_field_name_line(bool on) { field_name_line_ = on; }
  // Whether output_path is the source's own file (a link to it or another
  // name of it): no output may take its place.
  bool is_source_file(const std::string& output_path) const;

 private:
  void close_database();
  // After open_odbc or open_sheet_file: shows why database_ did not open,
  // or keeps it as the source of that kind and opens the table on it.
  bool finish_open(const EngineError& error, SourceKind kind);
  std::unique_ptr<Recordset> open_recordset(EngineError& error);
  void start_rows();
  // Closes the statements left open on the engine (the unread recordset,
  // the view's cursor) before one that reads a whole result.
  void release_statements();
  // After the user stopped counting a new result: no result is shown.
  void drop_result();
  // The message in the host's language.
  const char* say(const char* english, const char* chinese) const;
  std::string CannotWrite(const std::string& output_path, const std::string& why) const;
  std::optional<EngineError> sqlite_database_fault(const std::string& connection,
                                                   const std::filesystem::file_status& status) const;

  DocumentHost& host_;
  std::unique_ptr<Recordset> recordset_;  // opened and not yet read
  std::unique_ptr<DataSource> database_;
  std::unique_ptr<RecordRows> rows_;  // what the view reads, by position
  std::vector<std::string> field_names_;
  std::vector<std::int16_t> field_widths_;
  int field_count_ = 0;
  long row_count_ = 0;
  std::string path_;
  std::string source_file_;  // the file the source is read from, when known
  std::string connect_;
  std::string given_connection_;
  std::string query_;
  bool connected_ = false;
  SourceKind source_kind_ = kNoSource;
  bool database_open_ = false;
  bool table_list_mode_ = false;
  bool batch_ = false;
  bool comma_ = false;
  bool field_name_line_ = false;
};

}  // namespace dabrix
