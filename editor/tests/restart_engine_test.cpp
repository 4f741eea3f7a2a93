// restart_engine between runs, as the fuzz targets use it: what one macro
// leaves behind (documents, variables, macros, keys, marks, options, the
// interpreter's state) must not reach the next, or an input found to fail in
// a long run would not fail again alone. Each seed macro of the fuzz target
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

#include "editor/core/messages.h"
#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "editor/tests/fuzz/fuzz_engine.h"
#include "editor/tests/macro_run.h"
#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> seed_macros() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(SCRIVANE_EDITOR_TESTS_DIR) / "fuzz" / "macros"))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> macros;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    macros.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return macros;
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

  // The engine as the fuzz target leaves it for an input: restarted, with
  // a new host and its command table narrowed.
  std::string run_after_restart(const std::string& macro) {
    reset_interpreter_state();
    set_editor_host(&host_.emplace());
    EXPECT_EQ(restart_engine('E'), 0);
    fuzzing::restrict_command_table();
    const int error = run_macro_as_key(macro);
    return "error " + std::to_string(error) + "\n" + engine_report() + "message " + host_->message_line + "\n";
  }

  fs::path home_, work_;
  std::optional<HeadlessHost> host_;
};

TEST_F(RestartEngine, EachSeedGivesTheSameOutcomeWhateverRanBefore) {
  const std::vector<std::string> macros = seed_macros();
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
