/*
 * Runs an export or a table listing without a window and turns the outcome into an exit code.
 * run_without_window answers usage first, then parses the words and picks run_batch or
 * run_table_list. Both open the document through with_source and pass it a lambda that does the
 * work and chooses the code.
 */
#include "export/core/batch.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>

#include "export/core/document.h"
#include "export/core/query_text.h"
#include "platform/usage.h"

namespace dabrix {

namespace {

// Stands in for the user: errors and messages become lines on the stream, and both choices are
// answered with nullopt. The stream is only referenced, so it must outlive the host.
class BatchHost final : public DocumentHost {
 public:
  explicit BatchHost(std::ostream& out) : out_(out) {}
  void ShowDaoError(const EngineError& error) override { out_ << "dabrix: " << describe(error) << '\n'; }
  void ShowMessage(const std::string& text) override { out_ << "dabrix: " << text << '\n'; }
  std::optional<std::string> ChooseTable(const std::vector<std::string>&) override {
    // Nobody is there to choose.
    out_ << "dabrix: no table named; give /S='select * from [table]' or /T\n";
    return std::nullopt;
  }
  std::optional<std::string> ChooseDataSource(const std::vector<std::string>&) override {
    out_ << "dabrix: no ODBC data source named; give its name or a connection string\n";
    return std::nullopt;
  }

 private:
  std::ostream& out_;
};

// Opens the source the settings name, reporting to messages, and runs what
// is to be done with it; a missing source name is a usage error.
int with_source(const DabrixSettings& settings, std::ostream& messages,
                const std::function<int(CDabrixDoc&)>& run) {
  if (settings.input_path.empty()) {
    messages << "dabrix: no source named before the switches\n";
    return kExitUsage;
  }
  // Declared before the document that is given it, so it is destroyed after it.
  BatchHost host(messages);
  CDabrixDoc doc(settings, host);
  // The result is not looked at here: each lambda asks the document for the state it needs,
  // database_open() for table names or connected() for records.
  doc.OnOpenDocument(settings.input_path);
  return run(doc);
}

// The exit numbers in this text repeat the values of BatchExit; change them together.
constexpr char kUsage[] =
    "usage: dabrix [SOURCE] [/C] [/O='output'] [/R] [/S='query'] [/T]\n"
    "SOURCE is an Access .mdb file, an .xls workbook or an ODBC data source.\n"
    "  /C  fields separated by \",\" (default TAB)   /R  field names as the first line\n"
    "  /S='select * from [table]'  the table or query to export\n"
    "  /O='file'  write the export to file, without a window (exit 0 written, 1 source,\n"
    "             table or query unreadable, 2 output not written, 3 no source)\n"
    "  /T  the table names instead of records: into the /O file, else on standard output\n"
    "Without /O or /T the window shows the table.\n";

// An engine error comes first, so a result with both engine_error and written set gives 1, not 0.
int exit_code_of(const ExportResult& r) {
  if (r.engine_error) return kExitSourceFailed;
  return r.written ? kExitDone : kExitOutputFailed;
}

}  // namespace

int run_batch(const DabrixSettings& settings, std::ostream& messages) {
  return with_source(settings, messages, [&](CDabrixDoc& doc) -> int {
    if (settings.table_list_mode) {
      if (!doc.database_open()) return kExitSourceFailed;
      return exit_code_of(doc.ExportTableNames(settings.output_path));
    }
    if (!doc.connected()) return kExitSourceFailed;
    return exit_code_of(doc.ExportRecords(settings.output_path));
  });
}

int run_table_list(const DabrixSettings& settings, std::ostream& out, std::ostream& messages) {
  return with_source(settings, messages, [&](CDabrixDoc& doc) -> int {
    if (!doc.database_open()) return kExitSourceFailed;
    const auto names = doc.TableNames();
    // Only a missing list is a failure; an empty one prints nothing and ends with 0.
    if (!names) return kExitSourceFailed;
    // Cleared so that a value found after the writes does not stem from an earlier call.
    errno = 0;
    for (const std::string& name : *names)
      if (!is_system_table(name)) out << name << '\n';
    // Pushes buffered names out now, so that a failed write shows in the stream's state tested
    // next.
    out.flush();
    if (out) return kExitDone;
    // A full disk, a closed output or a file-size limit: the caller would
    // otherwise take a short list for the whole one.
    const int why = errno;
    messages << "dabrix: the table list could not be written to the standard output: "
             << (why != 0 ? std::strerror(why) : "write error") << '\n';
    return kExitOutputFailed;
  });
}

std::optional<int> run_without_window(const std::vector<std::string>& args, std::ostream& out,
                                      std::ostream& messages) {
  // A negative answer means the run goes on; 0 or more is the exit code.
  if (const int asked = platform::answer_usage(platform::check_usage_words(args), "dabrix", kUsage); asked >= 0)
    return asked;
  const DabrixSettings settings = ParseDabrixCommandLine(join_arguments(args));
  // Tested before the table list, so /T with /O reaches run_batch, which writes the names into the
  // file.
  if (settings.batch) return run_batch(settings, messages);
  if (settings.table_list_mode) return run_table_list(settings, out, messages);
  return std::nullopt;
}

}  // namespace dabrix
