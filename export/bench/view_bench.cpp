// The exporter's window on a table whose values are megabytes long (a memo
// field of whole documents): opening it (the columns sized by the rows'
// values) and painting its rows. Only the start of a value can show, so
// neither should take longer than reading the values. The database is
// written below TMPDIR and removed at exit.
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <cstdlib>
#include <sstream>

#include "export/app/dabrix_view.h"
#include "export/app/main_frame.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kRows = 20;
constexpr int kValueBytes = 2 << 20;

const fs::path& database() {
  static const fs::path db = [] {
    const fs::path path = bench::scratch_folder() / "memos.db";
    std::ostringstream sql;
    sql << "create table Memos(Id integer, Body text);"
           "with recursive n(i) as (select 1 union all select i + 1 from n where i < "
        << kRows << ") insert into Memos select i, printf('%." << kValueBytes << "c', 'x') from n;";
    std::string program = "sqlite3", file = path.string(), statements = sql.str();
    char* argv[] = {program.data(), file.data(), statements.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
    return path;
  }();
  return db;
}

QApplication& app() {
  static int argc = 1;
  static char name[] = "dabrix_view_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = [] {
    // Settings the window keeps go to the scratch folder, never the user's.
    ::setenv("SCRIVANE_HOME", bench::scratch_folder().c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *instance;
}

void BM_OpenAndPaintMegabyteValues(benchmark::State& state) {
  app();
  const std::string connection = std::string("DRIVER=") + DABRIX_SQLITE_DRIVER + ";Database=" + database().string();
  for (auto _ : state) {
    dabrix::DabrixSettings settings;
    settings.query = "select * from [Memos]";
    dabrix::CMainFrame frame(settings);
    frame.show();
    frame.OpenDocument(connection);
    dabrix::CChildFrame* child = frame.active_child();
    if (!child || child->document().row_count() != kRows + 1) {
      state.SkipWithError("the table did not open");
      return;
    }
    child->view().viewport()->repaint();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OpenAndPaintMegabyteValues)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
