// restart_engine between runs, as the fuzz targets use it: what one input
// leaves behind (documents, variables, macros, keys, marks, options, the
// interpreter's state) must not reach the next, or an input found to fail in
// a long run would not fail again alone. Each seed of the fuzz targets
// gives the same outcome whatever ran before it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "editor/command/key_table.h"
#include "editor/command/macro_files.h"
#include "editor/core/messages.h"
#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "editor/tests/fuzz/fuzz_engine.h"
#include "editor/tests/macro_run.h"
#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> seeds(const char* folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(SCRIVANE_EDITOR_TESTS_DIR) / "fuzz" / folder))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> macros;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    macros.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return macros;
}

// Every key's binding and where it was defined.
std::string key_bindings() {
  std::string out = key_definitions_listing();
  for (int i = 0; i < key_table_size(); ++i) {
    const KeyDefinition& d = key_rows()[i];
    if (d.origin != 0 || !d.place.path.empty())
      out += std::string(d.name) + " from " + d.place.path + " line " + std::to_string(d.place.line) + "\n";
  }
  return out;
}

class RestartEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seeds open documents by name in the current folder.
    home_ = fs::current_path();
    work_ = fs::temp_directory_path() / "restart-engine";
    fs::create_directories(work_);
    ASSERT_EQ(::chdir(work_.c_str()), 0);
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    set_editor_host(&host_.emplace());
    ASSERT_EQ(init_engine('E'), 0);
  }
  void TearDown() override {
    reset_interpreter_state();
    shutdown_engine();
    set_editor_host(nullptr);
    ASSERT_EQ(::chdir(home_.c_str()), 0);
  }

  // The engine as the fuzz targets leave it for an input: restarted, with
  // a new host and its command table narrowed.
  void restart() {
    reset_interpreter_state();
    set_editor_host(&host_.emplace());
    EXPECT_EQ(restart_engine('E'), 0);
    fuzzing::restrict_command_table();
  }
  std::string outcome(int error) {
    return "error " + std::to_string(error) + "\n" + engine_report() + "message " + host_->message_line + "\n";
  }
  std::string run_after_restart(const std::string& macro) {
    restart();
    return outcome(run_macro_as_key(macro));
  }
  // As the macro-file target runs an input: loaded as the profile, then
  // its autoexec run.
  std::string load_after_restart(const std::string& profile) {
    restart();
    const fs::path path = work_ / "FUZZ.PRO";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << profile;
    free_macro_files();
    const int error = load_profile(path.string());
    const std::string loaded = "load " + std::to_string(error) + "\n" + key_bindings();
    return loaded + outcome(run_macro_as_key("[autoexec]")) + key_bindings();
  }

  fs::path home_, work_;
  std::optional<HeadlessHost> host_;
};

TEST_F(RestartEngine, EachSeedGivesTheSameOutcomeWhateverRanBefore) {
  const std::vector<std::string> macros = seeds("macros");
  ASSERT_GT(macros.size(), 10u);
  std::vector<std::string> forward;
  for (const std::string& macro : macros) forward.push_back(run_after_restart(macro));
  // Backwards, each after a different predecessor, and each also right
  // after itself.
  for (std::size_t i = macros.size(); i-- > 0;) {
    EXPECT_EQ(run_after_restart(macros[i]), forward[i]) << "seed " << i << " after seed " << i + 1;
    EXPECT_EQ(run_after_restart(macros[i]), forward[i]) << "seed " << i << " run twice";
  }
}

// The same for the profiles of the macro-file target, with every key's
// binding and its place: no binding a profile made outlives its input.
TEST_F(RestartEngine, EachProfileSeedGivesTheSameBindingsWhateverRanBefore) {
  const std::vector<std::string> profiles = seeds("macro_files");
  ASSERT_GT(profiles.size(), 3u);
  const std::string untouched = load_after_restart("");
  std::vector<std::string> forward;
  for (const std::string& profile : profiles) forward.push_back(load_after_restart(profile));
  for (std::size_t i = profiles.size(); i-- > 0;) {
    EXPECT_EQ(load_after_restart(profiles[i]), forward[i]) << "seed " << i << " after seed " << i + 1;
    EXPECT_EQ(load_after_restart(profiles[i]), forward[i]) << "seed " << i << " run twice";
  }
  EXPECT_EQ(load_after_restart(""), untouched);
}

// A restart keeps what the first start found on disk (the message file,
// the user characters' folder) but never what an input made of it: after
// an input that loads the other language's messages or names another
// folder, the next input sees those of a fresh start.
TEST_F(RestartEngine, WhatAnInputChangesOfTheKeptFilesIsUndone) {
  const auto messages = [] {
    std::string all;
    for (int n = 0; n < 400; ++n) all += std::string(message_file_text(n)) + "\n";
    return all;
  };
  run_after_restart("");
  const std::string english = messages();
  ASSERT_EQ(load_message_file('C'), 0);  // as [set language C] does
  ASSERT_NE(messages(), english);
  run_after_restart("");
  EXPECT_EQ(messages(), english);

  const std::string probe = "[set dosuserfont on][%f=%DosUserFont]";
  const std::string fresh = run_after_restart(probe);
  EXPECT_NE(run_after_restart("[set dosuserfont /elsewhere/]" + probe), fresh);
  run_after_restart("[set dosuserfont /elsewhere/]");
  EXPECT_EQ(run_after_restart(probe), fresh);
}

}  // namespace
