#include "export/core/record_export.h"

#include "export/core/query_text.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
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
  // The lossless mapping: the Private Use Area goes back to the user-defined
  // codes, which the system's code page lacks.
  std::string big5 = platform::utf8_to_big5(std::string_view(text).substr(from));
  text.resize(from);
  text += big5;
}

constexpr std::size_t kBlock = 1 << 20;

// One pass over the text: a find_first_of over a set of characters would
// search the set once for every character of the text.
bool needs_quotes(std::string_view text, char separator) {
  for (char c : text)
    if (c == '"' || c == '\r' || c == '\n' || c == separator) return true;
  return false;
}

// A file the user made read-only is kept as it is, not replaced through
// the folder.
bool refuse_read_only(const std::string& path, ExportResult& result) {
  if (!platform::is_write_protected(path)) return false;
  result.write_error = path + " is read-only";
  return true;
}

ExportResult write_out(const std::string& path, const std::string& bytes, ExportResult result) {
  if (refuse_read_only(path, result)) return result;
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
  if (!needs_quotes(text, separator)) {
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

namespace {

// Formats the records a block at a time: each block, once it holds about
// kBlock bytes of whole lines, goes to Big5 and then to put (which says
// whether it took it). Stops with result.engine_error set when the
// recordset fails; returns false when put refused a block.
template <class Put>
bool export_blocks(Recordset& records, const ExportOptions& options, ExportResult& result, Put put) {
  const char separator = options.comma ? ',' : '\t';
  std::string block;
  block.reserve(kBlock + kBlock / 4);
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
    if (block.size() >= kBlock) {
      to_big5_from(block, 0);
      if (!put(block)) return false;
      block.clear();
    }
  }
  result.engine_error = error;
  if (error) return true;
  to_big5_from(block, 0);
  return block.empty() || put(block);
}

}  // namespace

void FormatRecordLine(std::string& out, const std::vector<FieldValue>& values, char separator) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += separator;
    if (values[i].code == kVtString) {
      append_field(out, values[i].text, separator);
      continue;
    }
    // Formatted in place; only a value that needs quotes is moved.
    const std::size_t start = out.size();
    append_formatted(out, values[i]);
    if (needs_quotes(std::string_view(out).substr(start), separator)) {
      const std::string text = out.substr(start);
      out.resize(start);
      append_field(out, text, separator);
    }
  }
  out += "\r\n";
}

std::string export_text(Recordset& records, const ExportOptions& options, ExportResult& result) {
  std::string text;
  export_blocks(records, options, result, [&](std::string_view block) {
    text += block;
    return true;
  });
  return text;
}

ExportResult ExportRecords(Recordset& records, const std::string& output_path, const ExportOptions& options,
                           const std::function<std::optional<EngineError>()>& reader_damage) {
  ExportResult result;
  if (refuse_read_only(output_path, result)) return result;
  // Written as it is read, through a temporary file that takes the
  // target's place only once every record is in it.
  platform::AtomicFileWriter file(output_path);
  const bool taken = export_blocks(records, options, result, [&](std::string_view block) { return file.write(block); });
  if (!result.engine_error && reader_damage) result.engine_error = reader_damage();
  if (result.engine_error) return result;  // nothing is written from a broken read
  if (!taken || !file.commit()) {
    result.write_error = file.error().empty() ? "cannot write " + output_path : file.error();
    return result;
  }
  result.written = true;
  return result;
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
