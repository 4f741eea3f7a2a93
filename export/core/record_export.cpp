#include "export/core/record_export.h"

#include "export/core/big5_output.h"
#include "export/core/query_text.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
#include "platform/others_file.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace dabrix {

namespace {

// Text reaches the file in Big5. The text is built in UTF-8 and each
// stretch is converted once it is complete, into big5 (whose room is kept
// for the next); plain ASCII stays as it is. The stretch to write.
std::string_view to_big5(const std::string& text, std::string& big5) {
  bool ascii = true;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return text;
  // The lossless mapping: the Private Use Area goes back to the user-defined
  // codes, which the system's code page lacks.
  utf8_to_big5_into(text, big5);
  return big5;
}

// The text converted and written at a time. While the writing thread is
// at a block it gives no batch back, so a block converts in less time than
// the reading thread takes to fill the batches in flight, which then need
// not wait.
constexpr std::size_t kBlock = 256 << 10;

// One pass over the text: a find_first_of over a set of characters would
// search the set once for every character of the text.
bool needs_quotes(std::string_view text, char separator) {
  for (char c : text)
    if (c == '"' || c == '\r' || c == '\n' || c == separator) return true;
  return false;
}

// A file the user made read-only is kept as it is, not replaced through
// the folder; another user's file in a folder others may write is not
// written either (the export would be theirs).
bool refuse_read_only(const std::string& path, ExportResult& result) {
  if (std::string others = platform::others_file_problem(path); !others.empty()) {
    result.write_error = std::move(others);
    return true;
  }
  if (!platform::is_write_protected(path)) return false;
  result.write_error = path + " is read-only";
  return true;
}

ExportResult write_out(const std::string& path, std::string_view bytes, ExportResult result) {
  if (refuse_read_only(path, result)) return result;
  platform::AtomicFileWriter file(path);
  if (!file.refuse_others_file() || !file.write(bytes) || !file.commit()) {
    result.write_error = file.error().empty() ? "cannot write " + path : file.error();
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

// Records travel from the reading thread to the writing one in batches:
// a batch is handed over once it holds this many records or this many
// bytes of text, and only a few are ever in flight, so memory does not
// grow with the rows.
constexpr std::size_t kBatchRecords = 512;
constexpr std::size_t kBatchBytes = 256 << 10;
constexpr std::size_t kBatchesInFlight = 3;
// A text buffer kept for the next batch stays no larger than this.
constexpr std::size_t kKeptText = 64 << 10;

struct RecordBatch {
  std::vector<std::vector<FieldValue>> records;
  std::size_t count = 0;
};

// The batches between the two threads: filled ones go to the writer,
// written ones come back to be filled again.
class BatchQueue {
 public:
  BatchQueue() {
    for (std::size_t i = 0; i < kBatchesInFlight; ++i) free_.push_back(std::make_unique<RecordBatch>());
  }
  // A batch to fill; null once the writer has stopped.
  std::unique_ptr<RecordBatch> take_free() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !free_.empty() || writer_stopped_; });
    if (writer_stopped_) return nullptr;
    auto batch = std::move(free_.front());
    free_.pop_front();
    return batch;
  }
  void hand_over(std::unique_ptr<RecordBatch> batch) {
    std::lock_guard lock(mutex_);
    full_.push_back(std::move(batch));
    changed_.notify_all();
  }
  void finish_reading() {
    std::lock_guard lock(mutex_);
    reading_done_ = true;
    changed_.notify_all();
  }
  // The next filled batch; null once reading is done and all are written.
  std::unique_ptr<RecordBatch> take_full() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !full_.empty() || reading_done_; });
    if (full_.empty()) return nullptr;
    auto batch = std::move(full_.front());
    full_.pop_front();
    return batch;
  }
  void give_back(std::unique_ptr<RecordBatch> batch) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(batch));
    changed_.notify_all();
  }
  void stop_writer() {
    std::lock_guard lock(mutex_);
    writer_stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<RecordBatch>> free_, full_;
  bool reading_done_ = false;
  bool writer_stopped_ = false;
};

// Formats the records a block at a time: each block, once it holds about
// kBlock bytes of whole lines, goes to Big5 and then to put (which says
// whether it took it). Stops with result.engine_error set when the
// recordset fails; returns false when put refused a block.
//
// The recordset is read on the calling thread, the only one that ever
// calls its engine (a driver may keep per-thread state); the texts are
// finished, the lines formatted, converted and put on a second thread
// meanwhile, so that an export takes about as long as the engine takes to
// hand out its records.
template <class Put>
bool export_blocks(Recordset& records, const ExportOptions& options, ExportResult& result, Put put) {
  const char separator = options.comma ? ',' : '\t';
  std::vector<std::string> names;
  if (options.field_name_line)
    for (const auto& field : records.fields()) names.push_back(field.name);

  // The reading thread only reads: what can wait goes to the second one.
  records.defer_text_step();
  BatchQueue queue;
  bool taken = true;
  std::exception_ptr writer_failure;
  std::thread writer([&] {
    try {
      std::string block, big5;
      block.reserve(kBlock + kBlock / 4);
      // The field-name line only comes with a first record: an empty result
      // gives an empty file.
      bool first = true;
      while (std::unique_ptr<RecordBatch> batch = queue.take_full()) {
        for (std::size_t r = 0; r < batch->count; ++r) {
          if (first && options.field_name_line) {
            for (std::size_t i = 0; i < names.size(); ++i) {
              if (i > 0) block += separator;
              append_field(block, names[i], separator);
            }
            block += "\r\n";
          }
          first = false;
          std::vector<FieldValue>& values = batch->records[r];
          for (FieldValue& v : values) records.finish_text(v);
          FormatRecordLine(block, values, separator);
          for (FieldValue& v : values)
            if (v.text.capacity() > kKeptText) std::string().swap(v.text);
          if (block.size() >= kBlock) {
            if (!put(to_big5(block, big5))) {
              taken = false;
              queue.stop_writer();
              return;
            }
            block.clear();
          }
        }
        queue.give_back(std::move(batch));
      }
      // Nothing is written after a failed or stopped read.
      if (result.engine_error || result.stopped) return;
      taken = block.empty() || put(to_big5(block, big5));
    } catch (...) {
      writer_failure = std::current_exception();
      taken = false;
    }
    queue.stop_writer();
  });

  std::optional<EngineError> error;
  try {
    std::unique_ptr<RecordBatch> batch;
    std::size_t bytes = 0;
    for (;;) {
      if (!batch) {
        if (!(batch = queue.take_free())) break;  // the writer stopped
        batch->count = 0;
        bytes = 0;
      }
      if (batch->records.size() <= batch->count) batch->records.emplace_back();
      std::vector<FieldValue>& values = batch->records[batch->count];
      if (!records.fetch(values, error)) break;
      ++batch->count;
      ++result.records;
      if (WorkProgress* progress = options.progress) {
        progress->count(result.records);
        if (progress->stopped()) {
          result.stopped = true;
          break;
        }
      }
      for (const FieldValue& v : values) bytes += v.text.size();
      if (batch->count == kBatchRecords || bytes >= kBatchBytes) queue.hand_over(std::move(batch));
    }
    // The writer reads result.engine_error and result.stopped only once
    // reading is done.
    result.engine_error = error;
    if (batch && batch->count > 0) queue.hand_over(std::move(batch));
  } catch (...) {
    queue.finish_reading();
    writer.join();
    throw;
  }
  queue.finish_reading();
  writer.join();
  if (writer_failure) std::rethrow_exception(writer_failure);
  return taken;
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
  file.refuse_others_file();
  const bool taken = export_blocks(records, options, result, [&](std::string_view block) { return file.write(block); });
  if (result.stopped) return result;  // the temporary file goes with the writer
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
  std::string big5;
  return write_out(output_path, to_big5(text, big5), result);
}

}  // namespace dabrix
