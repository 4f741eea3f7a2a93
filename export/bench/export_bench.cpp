// Export of a 1,000,000-row table to CSV: Dabrix's export through the
// SQLite ODBC driver next to "sqlite3 -csv" on the same database, in one
// run. Both report rows per second (items_per_second); the ratio is printed
// after the table. The database and both outputs are written below TMPDIR
// and removed at exit.
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "export/core/document.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kRows = 1000000;

int run(std::vector<std::string> args, const fs::path& stdout_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdout_file.empty())
    posix_spawn_file_actions_addopen(&actions, 1, stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

const fs::path& database() {
  static const fs::path db = [] {
    const fs::path path = bench::scratch_folder() / "million.db";
    {
      std::ostringstream sql;
      sql << "create table Items(Id integer, Name text, Price double, Note text);"
             "with recursive n(i) as (select 1 union all select i + 1 from n where i < "
          << kRows
          << ") insert into Items select i, 'item ' || i, i * 0.25, "
             "case when i % 10 = 0 then 'with, comma' else 'plain' end from n;";
      run({"sqlite3", path.string(), sql.str()}, {});
    }
    return path;
  }();
  return db;
}

class SilentHost : public dabrix::DocumentHost {
 public:
  void ShowDaoError(const dabrix::EngineError&) override {}
  void ShowMessage(const std::string&) override {}
  std::optional<std::string> ChooseTable(const std::vector<std::string>&) override { return std::nullopt; }
};

void BM_DabrixExportCsv(benchmark::State& state) {
  const fs::path out = database().parent_path() / "dabrix.csv";
  for (auto _ : state) {
    dabrix::DabrixSettings settings;
    settings.query = "select * from [Items]";
    settings.comma = true;
    settings.batch = true;
    SilentHost host;
    dabrix::CDabrixDoc doc(settings, host);
    const std::string connection = std::string("DRIVER=") + DABRIX_SQLITE_DRIVER + ";Database=" + database().string();
    if (!doc.OnOpenDocument(connection) || !doc.ExportRecords(out.string()).written) {
      state.SkipWithError("export failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DabrixExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Sqlite3Csv(benchmark::State& state) {
  const fs::path out = database().parent_path() / "sqlite3.csv";
  for (auto _ : state) {
    if (run({"sqlite3", "-csv", database().string(), "select * from Items"}, out) != 0) {
      state.SkipWithError("sqlite3 failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Sqlite3Csv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_ratios(argc, argv,
                                {{"CSV export rows/s / sqlite3 -csv", "BM_DabrixExportCsv/iterations:3",
                                  "BM_Sqlite3Csv/iterations:3", "items_per_second"}});
}
