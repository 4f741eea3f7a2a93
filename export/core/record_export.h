#pragma once
// Writing what a document has opened: the records of a recordset as comma-
// or TAB-separated lines, or the names of the tables (the TableListFile).
// Lines end with CR LF; text is written in Big5 like every text file of the
// suite. A file is written whole or not at all: a failure leaves any
// earlier file of that name as it was.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/core/recordset.h"
#include "export/core/work_progress.h"

namespace dabrix {

struct ExportOptions {
  bool comma = false;            // "," instead of TAB
  bool field_name_line = false;  // the field names as the first line
  // When given: the records read so far go there, and a stop asked for
  // there ends the reading (nothing is written then).
  WorkProgress* progress = nullptr;
};

struct ExportResult {
  bool written = false;
  std::uint64_t records = 0;
  std::optional<EngineError> engine_error;  // reading stopped on this
  std::string write_error;                  // the file could not be written
  bool stopped = false;                     // the user stopped it: nothing was written
};

// Appends one value, quoted the way CSV readers expect when it holds the
// separator, a quote, CR or LF (quotes inside doubled).
void append_field(std::string& line, std::string_view text, char separator);

// Appends the record as one line: the values formatted, joined by the
// separator, then CR LF.
void FormatRecordLine(std::string& out, const std::vector<FieldValue>& values, char separator);

// The whole text of an export, as UTF-8, without writing it. Stops with
// result.engine_error set when the recordset fails.
std::string export_text(Recordset& records, const ExportOptions& options, ExportResult& result);

// reader_damage, when given, is asked once every record has been read and
// before the file takes its place: an error it returns fails the export
// as a failing read does. A stopped export leaves the file as it was.
ExportResult ExportRecords(Recordset& records, const std::string& output_path, const ExportOptions& options,
                           const std::function<std::optional<EngineError>()>& reader_damage = {});

// The TableListFile: one name a line, system tables left out.
ExportResult ExportTableNames(const std::vector<std::string>& tables, const std::string& output_path);

}  // namespace dabrix
