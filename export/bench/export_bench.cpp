// Export of a 1,000,000-row table to CSV, two of its four columns lines of
// real Traditional Chinese text: Dabrix's export through the
// SQLite ODBC driver next to "sqlite3 -csv" on the same database, in one
// run, in process; then both as whole processes on tables of 250,000,
// 1,000,000 and 3,000,000 rows with their peak memory (peak_MiB) and their
// rows per second of processor time. All report rows per second
// (items_per_second); the ratios are printed after the table. The databases and the outputs are written below TMPDIR and
// removed at exit.
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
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

// The manual's lines (bench/zh_tw_text.h) as UTF-8, as SQLite holds text,
// in a table of their own, numbered from 0; their count.
long write_manual_lines(const fs::path& db) {
  const fs::path sql = db.parent_path() / "manual-lines.sql";
  long count = 0;
  {
    std::ofstream f(sql, std::ios::binary);
    f << "create table Lines(N integer primary key, T text);\nbegin;\n";
    for (const bench::TextLine& line : bench::zh_tw_lines()) {
      if (line.traditional.empty()) continue;
      std::string quoted;
      for (const char c : line.traditional) quoted += c == '\'' ? std::string("''") : std::string(1, c);
      f << "insert into Lines values(" << count++ << ", '" << quoted << "');\n";
    }
    f << "commit;\n";
  }
  run({"sqlite3", db.string(), ".read " + sql.string()}, {});
  fs::remove(sql);
  return count;
}

// The table of the given rows, made once a run: a number, two lines of the
// zh_TW manual (its prose, tables and commands, some with commas and
// quotes to be quoted in CSV) and a price.
const fs::path& database(long rows = kRows) {
  static std::map<long, fs::path> made;
  fs::path& path = made[rows];
  if (path.empty()) {
    path = bench::scratch_folder() / ("items" + std::to_string(rows) + ".db");
    const long lines = write_manual_lines(path);
    std::ostringstream sql;
    sql << "create table Items(Id integer, Name text, Price double, Note text);"
           "with recursive n(i) as (select 1 union all select i + 1 from n where i < "
        << rows
        << ") insert into Items select i, (select T from Lines where N = i % " << lines
        << "), i * 0.25, (select T from Lines where N = (i * 7 + 3) % " << lines
        << ") from n; drop table Lines; vacuum;";
    run({"sqlite3", path.string(), sql.str()}, {});
  }
  return path;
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

// What any client of the driver pays before it reads a value: the query
// run and every row fetched, nothing bound, nothing written. Without
// StepAPI the driver copies the whole result as text inside SQLExecDirect;
// with it, each SQLFetch steps and copies one row. This is the bound on
// the export's rows per second through this ODBC source.
void driver_only(benchmark::State& state, const char* options) {
  const std::string connection =
      std::string("DRIVER=") + DABRIX_SQLITE_DRIVER + ";Database=" + database().string() + options;
  for (auto _ : state) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string in = connection;
    SQLCHAR out[1024];
    SQLSMALLINT out_len = 0;
    long rows = 0;
    if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                       static_cast<SQLSMALLINT>(in.size()), out, sizeof out, &out_len,
                                       SQL_DRIVER_NOPROMPT)) &&
        SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
      SQLCHAR query[] = "select * from [Items]";
      if (SQL_SUCCEEDED(SQLExecDirect(stmt, query, SQL_NTS)))
        while (SQL_SUCCEEDED(SQLFetch(stmt))) ++rows;
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    if (rows != kRows) {
      state.SkipWithError("the driver did not give the table");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_DriverOnly(benchmark::State& state) { driver_only(state, ""); }
void BM_DriverOnly_StepAPI(benchmark::State& state) { driver_only(state, ";StepAPI=1"); }
BENCHMARK(BM_DriverOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DriverOnly_StepAPI)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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

// The whole programs: dabrix in batch mode and sqlite3 -csv, each writing
// its file.
fs::path dabrix_program() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "dabrix";
}

// One program run an iteration, writing its file: wall time, peak memory
// (peak_MiB) and the rows per second of its processor time (user and
// system), which moves much less than the wall time when the machine is
// busy.
void measure_process(benchmark::State& state, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const fs::path& out) {
  const long rows = state.range(0);
  double peak = 0, cpu = 0;
  for (auto _ : state) {
    const bench::ProcessRun r = bench::run_measured(args, env, out.string());
    if (r.status != 0) {
      state.SkipWithError(("failed: " + args[0]).c_str());
      return;
    }
    state.SetIterationTime(r.seconds);
    peak = std::max(peak, r.peak_mib);
    cpu += r.cpu_seconds;
  }
  state.counters["peak_MiB"] = peak;
  if (cpu > 0) state.counters["processor_rows_per_second"] = static_cast<double>(state.iterations() * rows) / cpu;
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_DabrixProcess(benchmark::State& state) {
  const fs::path out = bench::scratch_folder() / "dabrix-process.csv";
  measure_process(state,
                  {dabrix_program().string(),
                   std::string("DRIVER=") + DABRIX_SQLITE_DRIVER + ";Database=" + database(state.range(0)).string(),
                   "/S='select * from [Items]'", "/C", "/O='" + out.string() + "'"},
                  {"PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=offscreen",
                   "SCRIVANE_HOME=" + (bench::scratch_folder() / "home").string()},
                  "/dev/null");
}

void BM_Sqlite3Process(benchmark::State& state) {
  measure_process(state, {"sqlite3", "-csv", database(state.range(0)).string(), "select * from Items"}, {},
                  bench::scratch_folder() / "sqlite3-process.csv");
}

BENCHMARK(BM_DabrixProcess)->Arg(250000)->Arg(1000000)->Arg(3000000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Process)->Arg(250000)->Arg(1000000)->Arg(3000000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One text of 32 MB (a memo holding a whole document): the driver is asked
// for it in two calls, not in thousands of chunks each of which makes it
// measure what is left.
void BM_DabrixExportLongValue(benchmark::State& state) {
  constexpr int kBytes = 32 << 20;
  const fs::path db = bench::scratch_folder() / "long.db";
  const fs::path out = bench::scratch_folder() / "long.txt";
  run({"sqlite3", db.string(),
       "create table Memo(Body text); insert into Memo values(printf('%." + std::to_string(kBytes) + "c', 'x'));"},
      {});
  for (auto _ : state) {
    dabrix::DabrixSettings settings;
    settings.query = "select * from [Memo]";
    settings.batch = true;
    SilentHost host;
    dabrix::CDabrixDoc doc(settings, host);
    if (!doc.OnOpenDocument(std::string("DRIVER=") + DABRIX_SQLITE_DRIVER + ";Database=" + db.string()) ||
        !doc.ExportRecords(out.string()).written || fs::file_size(out) != kBytes + 2) {
      state.SkipWithError("export failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_DabrixExportLongValue)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Pair> pairs;
  for (const long rows : {250000L, 1000000L, 3000000L}) {
    const std::string tail = "/" + std::to_string(rows) + "/iterations:3";
    pairs.push_back({"dabrix process / sqlite3 -csv, " + std::to_string(rows) + " rows", "BM_DabrixProcess" + tail,
                     "BM_Sqlite3Process" + tail, "items_per_second",
                     "Dabrix CSV export through ODBC (SQLite driver), batch mode",
                     bench::fixed(rows / 1e6, 2) + " M rows of 4 columns, two of them zh_TW manual lines", "whole process", "`sqlite3 -csv`",
                     "peak_MiB"});
    pairs.push_back({"the same, rows per second of processor time", "BM_DabrixProcess" + tail,
                     "BM_Sqlite3Process" + tail, "processor_rows_per_second",
                     "the same, counted in processor time (user and system)",
                     bench::fixed(rows / 1e6, 2) + " M rows of 4 columns, two of them zh_TW manual lines", "whole process", "`sqlite3 -csv`"});
  }
  pairs.insert(pairs.end(), {{"CSV export rows/s / sqlite3 -csv", "BM_DabrixExportCsv/iterations:3",
                                  "BM_Sqlite3Csv/iterations:3", "items_per_second"},
                                 {"the driver alone (query, fetch) / sqlite3 -csv", "BM_DriverOnly/iterations:3",
                                  "BM_Sqlite3Csv/iterations:3", "items_per_second"},
                                 {"the driver alone with StepAPI / sqlite3 -csv",
                                  "BM_DriverOnly_StepAPI/iterations:3", "BM_Sqlite3Csv/iterations:3",
                                  "items_per_second"}});
  return bench::run_with_ratios(argc, argv, std::move(pairs));
}
