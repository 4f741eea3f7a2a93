#include "export/core/batch.h"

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

}  // namespace

int run_batch(const DabrixSettings& settings, std::ostream& messages) {
  if (settings.input_path.empty()) {
    messages << "dabrix: no source named before the switches\n";
    return kExitUsage;
  }
  BatchHost host(messages);
  CDabrixDoc doc(settings, host);
  doc.OnOpenDocument(settings.input_path);
  if (settings.table_list_mode) {
    if (!doc.database_open()) return kExitSourceFailed;
    const ExportResult r = doc.ExportTableNames(settings.output_path);
    if (r.engine_error) return kExitSourceFailed;
    return r.written ? kExitDone : kExitOutputFailed;
  }
  if (!doc.connected()) return kExitSourceFailed;
  const ExportResult r = doc.ExportRecords(settings.output_path);
  if (r.engine_error) return kExitSourceFailed;
  return r.written ? kExitDone : kExitOutputFailed;
}

int run_table_list(const DabrixSettings& settings, std::ostream& out, std::ostream& messages) {
  if (settings.input_path.empty()) {
    messages << "dabrix: no source named before the switches\n";
    return kExitUsage;
  }
  BatchHost host(messages);
  CDabrixDoc doc(settings, host);
  doc.OnOpenDocument(settings.input_path);
  if (!doc.database_open()) return kExitSourceFailed;
  const auto names = doc.TableNames();
  if (!names) return kExitSourceFailed;
  for (const std::string& name : *names)
    if (!is_system_table(name)) out << name << '\n';
  out.flush();
  return out ? kExitDone : kExitOutputFailed;
}

}  // namespace dabrix
