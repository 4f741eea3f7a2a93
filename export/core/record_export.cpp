#include "export/core/record_export.h"

#include "export/core/query_text.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"

namespace dabrix {

namespace {

// Text reaches the file in Big5. The text is built in UTF-8 and each new
// stretch is converted once it is complete; plain ASCII stays as it is.
void to_big5_from(std::string& text, std::size_t from) {
  bool ascii = true;
  for (std::size_t i = from; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return;
  std::string big5 = platform::convert(std::string_view(text).substr(from), platform::Codepage::Utf8,
                                       platform::Codepage::Big5, platform::Unconvertible::Replace)
                         .text;
  text.resize(from);
  text += big5;
}

constexpr std::size_t kBlock = 1 << 20;

ExportResult write_out(const std::string& path, const std::string& bytes, ExportResult result) {
  std::string error;
  if (!platform::write_file_atomically(path, bytes, &error)) {
    result.write_error = error.empty() ? "cannot write " + path : error;
    return result;
  }
  result.written = true;
  return result;
}

}  // namespace

void append_field(std::string& line, std::string_view text, char separator) {
  if (text.find_first_of("\"\r\n") == std::string_view::npos &&
      text.find(separator) == std::string_view::npos) {
    line += text;
    return;
  }
  line += '"';
  for (char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

void FormatRecordLine(std::string& out, const std::vector<FieldValue>& values, char separator) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += separator;
    if (values[i].code == kVtString) {
      append_field(out, values[i].text, separator);
    } else {
      text.clear();
      append_formatted(text, values[i]);
      append_field(out, text, separator);
    }
  }
  out += "\r\n";
}

std::string export_text(Recordset& records, const ExportOptions& options, ExportResult& result) {
  const char separator = options.comma ? ',' : '\t';
  std::string block;
  std::size_t converted = 0;
  std::vector<FieldValue> values;
  std::optional<EngineError> error;
  bool first = true;
  while (records.fetch(values, error)) {
    // The field-name line only comes with a first record: an empty result
    // gives an empty file.
    if (first && options.field_name_line) {
      const auto& fields = records.fields();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) block += separator;
        append_field(block, fields[i].name, separator);
      }
      block += "\r\n";
    }
    first = false;
    FormatRecordLine(block, values, separator);
    ++result.records;
    if (block.size() - converted >= kBlock) {
      to_big5_from(block, converted);
      converted = block.size();
    }
  }
  result.engine_error = error;
  to_big5_from(block, converted);
  return block;
}

ExportResult ExportRecords(Recordset& records, const std::string& output_path, const ExportOptions& options) {
  ExportResult result;
  std::string bytes = export_text(records, options, result);
  if (result.engine_error) return result;  // nothing is written from a broken read
  return write_out(output_path, bytes, result);
}

ExportResult ExportTableNames(const std::vector<std::string>& tables, const std::string& output_path) {
  std::string text;
  ExportResult result;
  for (const auto& name : tables) {
    if (is_system_table(name)) continue;
    text += name;
    text += "\r\n";
    ++result.records;
  }
  to_big5_from(text, 0);
  return write_out(output_path, text, result);
}

}  // namespace dabrix
