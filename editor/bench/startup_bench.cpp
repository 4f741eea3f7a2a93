// What every start of the editor pays in process, without the window: the
// engine started (as a restarted engine starts: the page memory, message
// file and folders found once), then the shipped profile SCRIVANE.PRO read
// and its definitions bound, as at start-up.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/command/macro_files.h"
#include "editor/core/errors.h"
#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "platform/folders.h"

namespace {

void BM_StartAndLoadShippedProfile(benchmark::State& state) {
  HeadlessHost host;
  set_editor_host(&host);
  platform::set_program_folder(SCRIVANE_BIN_DIR);  // the message file and the profile
  if (init_engine('E') != 0) state.SkipWithError("the engine did not start");
  const std::string profile = (platform::program_folder() / "SCRIVANE.PRO").string();
  for (auto _ : state) {
    if (restart_engine('E') != 0 || load_profile(profile) != 0) {
      state.SkipWithError("the engine did not start or the profile did not load");
      break;
    }
  }
  shutdown_engine();
  set_editor_host(nullptr);
}
BENCHMARK(BM_StartAndLoadShippedProfile)->Unit(benchmark::kMicrosecond);

}  // namespace
