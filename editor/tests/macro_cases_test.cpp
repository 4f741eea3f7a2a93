// Runs every case folder under cases/: each holds the Big5 input files, the
// macro text ("macro") and the expected outcome ("expected": the line
// "error N", then every document of the ring with its lines, the current
// position and the user variables). A new case is a new folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/tests/engine_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(SCRIVANE_CASES_DIR))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class MacroCase : public EngineTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    old_cwd_ = fs::current_path();
    work_ = fs::temp_directory_path() / ("scrivane_case_" + std::to_string(::getpid()) + "_" + GetParam());
    fs::remove_all(work_);
    fs::create_directories(work_);
    for (const auto& entry : fs::directory_iterator(fs::path(SCRIVANE_CASES_DIR) / GetParam())) {
      const std::string name = entry.path().filename().string();
      if (name != "macro" && name != "expected") fs::copy_file(entry.path(), work_ / name);
    }
    fs::current_path(work_);
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::current_path(old_cwd_);
    fs::remove_all(work_);
  }
  fs::path old_cwd_, work_;
};

TEST_P(MacroCase, GivesExpectedDocumentsAndError) {
  const fs::path folder = fs::path(SCRIVANE_CASES_DIR) / GetParam();
  HeadlessRun run;
  run.macro = read_file(folder / "macro");
  const HeadlessResult result = run_headless(run);
  const std::string actual = "error " + std::to_string(result.error_number) + "\n" + result.report;
  EXPECT_EQ(actual, read_file(folder / "expected"));
  EXPECT_EQ(block_level, 0) << "blocks left open after the run";
}

INSTANTIATE_TEST_SUITE_P(Cases, MacroCase, ::testing::ValuesIn(case_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
