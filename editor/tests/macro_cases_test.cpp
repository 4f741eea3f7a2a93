// Runs every case folder under cases/: each holds the Big5 input files, the
// macro text ("macro") and the expected outcome ("expected": the line
// "error N", then every document of the ring with its lines, the current
// position and the user variables). A new case is a new folder.
// Optional parts of a case: "answers" (the keys given, one byte each, to the
// questions the run asks; the default answer when they run out), "home/"
// (files of the settings folder before the run), "after/" (files that must
// be on disk after the run with exactly these bytes; "after/home/" for the
// settings folder) and "absent" (names, one a line, that must not exist).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
    const fs::path folder = fs::path(SCRIVANE_CASES_DIR) / GetParam();
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name != "macro" && name != "expected" && name != "answers" && name != "absent")
        fs::copy_file(entry.path(), work_ / name);
    }
    fs::create_directories(work_ / "home");
    if (fs::is_directory(folder / "home"))
      fs::copy(folder / "home", work_ / "home", fs::copy_options::recursive);
    const char* home = std::getenv("SCRIVANE_HOME");
    old_home_ = home ? home : "";
    ::setenv("SCRIVANE_HOME", (work_ / "home").c_str(), 1);
    for (char key : read_file(folder / "answers")) host.key_answers.push_back(key);
    fs::current_path(work_);
  }
  void TearDown() override {
    EngineTest::TearDown();
    if (old_home_.empty()) ::unsetenv("SCRIVANE_HOME");
    else ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    fs::current_path(old_cwd_);
    fs::remove_all(work_);
  }
  fs::path old_cwd_, work_;
  std::string old_home_;
};

TEST_P(MacroCase, GivesExpectedDocumentsAndError) {
  const fs::path folder = fs::path(SCRIVANE_CASES_DIR) / GetParam();
  HeadlessRun run;
  run.macro = read_file(folder / "macro");
  const HeadlessResult result = run_headless(run);
  // Names are full paths; the case folder's own path is left out of them.
  std::string actual = "error " + std::to_string(result.error_number) + "\n" + result.report;
  const std::string folder_path = work_.string() + "/";
  for (std::size_t at; (at = actual.find(folder_path)) != std::string::npos;) actual.erase(at, folder_path.size());
  EXPECT_EQ(actual, read_file(folder / "expected"));
  EXPECT_EQ(block_level, 0) << "blocks left open after the run";
  if (fs::is_directory(folder / "after")) {
    for (const auto& entry : fs::recursive_directory_iterator(folder / "after")) {
      if (!entry.is_regular_file()) continue;
      const fs::path relative = fs::relative(entry.path(), folder / "after");
      ASSERT_TRUE(fs::exists(work_ / relative)) << relative << " was not written";
      EXPECT_EQ(read_file(work_ / relative), read_file(entry.path())) << relative;
    }
  }
  std::istringstream absent(read_file(folder / "absent"));
  for (std::string name; std::getline(absent, name);)
    if (!name.empty()) {
      EXPECT_FALSE(fs::exists(work_ / name)) << name << " should not exist";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MacroCase, ::testing::ValuesIn(case_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
