// Proofreading 1 MB of Big5 prose in the editor: the whole run of
// [proof.toggle] (joining the lines, the checker's pass with its progress
// reports, one mark per reported word) and switching it off again. The
// text is the first megabyte of the checker's training prose; its
// dictionaries are those of the build. Goal: under a second (Release).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/big5.h"
#include "editor/core/errors.h"
#include "editor/document/document_ring.h"
#include "editor/document/proof_marks.h"
#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "editor/links/document_links.h"
#include "editor/proof/speller_binding.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

std::string one_megabyte() {
  std::ifstream in(std::string(SCRIVANE_BIN_DIR) + "/ZEPHLINT/train_fortunes.txt", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  while (!text.empty() && text.size() < (1u << 20)) text += text;
  text.resize(big5::safe_cut(text, 1u << 20));
  return text;
}

void BM_ProofreadOneMegabyte(benchmark::State& state) {
  const std::string text = one_megabyte();
  const fs::path work = fs::temp_directory_path() / "scrivane_proof_bench";
  fs::create_directories(work / "home");
  ::setenv("SCRIVANE_HOME", (work / "home").c_str(), 1);
  const fs::path file = work / "prose.txt";
  std::ofstream(file, std::ios::binary) << text;
  platform::set_program_folder(SCRIVANE_BIN_DIR);
  HeadlessHost host;
  set_editor_host(&host);
  if (text.empty() || init_engine('E') != 0 || !load_document(file.string()) || load_speller() != 0) {
    state.SkipWithError("the build's dictionaries or the text are missing");
    set_editor_host(nullptr);
    return;
  }
  std::size_t marks = 0;
  for (auto _ : state) {
    run_spell_check();
    marks = proof_state.marks.size();
    stop_proofing(0);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["marks"] = static_cast<double>(marks);
  state.counters["lines"] = static_cast<double>(current_document->line_count);
  shutdown_engine();
  set_editor_host(nullptr);
  fs::remove_all(work);
}
BENCHMARK(BM_ProofreadOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
