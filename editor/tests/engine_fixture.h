#pragma once
// A fresh engine with a headless host and the built message files for each
// test, torn down afterwards.
#include <gtest/gtest.h>

#include <string>

#include "editor/command/errors.h"
#include "editor/command/interpreter.h"
#include "editor/document/undo_journal.h"
#include "editor/host/engine_session.h"
#include "editor/host/headless_host.h"
#include "platform/folders.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    set_editor_host(&host);
    ASSERT_EQ(init_engine('E'), 0);
  }
  void TearDown() override {
    shutdown_engine();
    set_editor_host(nullptr);
  }
  // Runs macro text like one key; returns error_number before reporting.
  int run(const std::string& macro) {
    error_number = 0;
    raise_undo_boundary();  // as every dispatched key does
    execute_macro_text(macro.data(), static_cast<int>(macro.size()));
    const int e = error_number;
    if (e != 0) reset_interpreter_state();
    error_number = 0;
    return e;
  }

  HeadlessHost host;
};
