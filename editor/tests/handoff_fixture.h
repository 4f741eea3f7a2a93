#pragma once
// The engine with a private folder of its own and helpers for the hand-off
// tests: fake programs (small shell scripts made by the test) and reading
// what they left behind.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/command/external_programs.h"
#include "editor/core/system_variables.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/process.h"

class HandoffTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("scrivane_handoff_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Settings of earlier tests must not leak in.
    std::filesystem::remove_all(platform::settings_folder());
    std::filesystem::create_directories(platform::settings_folder());
  }
  void TearDown() override {
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    std::filesystem::remove_all(dir);
    EngineTest::TearDown();
  }

  // An executable shell script at dir/name.
  std::string script(const std::string& name, const std::string& body) {
    const std::filesystem::path p = dir / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    return p.string();
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }
  // Waits for the program last started without waiting.
  static void wait_for_launched() {
    if (last_launched_pid > 0) platform::wait_process(last_launched_pid, std::chrono::seconds(30));
    last_launched_pid = 0;
  }

  std::filesystem::path dir;
};
