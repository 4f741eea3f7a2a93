#include "export/core/batch.h"

#include <functional>
#include <ostream>

#include "export/core/document.h"
#include "export/core/query_text.h"

namespace dabrix {

namespace {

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
  BatchHost host(messages);
  CDabrixDoc doc(settings, host);
  doc.OnOpenDocument(settings.input_path);
  return run(doc);
}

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
    if (!names) return kExitSourceFailed;
    for (const std::string& name : *names)
      if (!is_system_table(name)) out << name << '\n';
    out.flush();
    return out ? kExitDone : kExitOutputFailed;
  });
}

}  // namespace dabrix
