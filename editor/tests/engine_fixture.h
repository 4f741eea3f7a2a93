#pragma once
// A fresh engine with a headless host and the built message files for each
// test, torn down afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/errors.h"
#include "editor/core/set_options.h"
#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/undo_journal.h"
#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "editor/links/document_links.h"
#include "editor/tests/macro_run.h"
#include "platform/folders.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    set_editor_host(&host);
    reset_set_options();  // what an earlier test set stays in the process
    ASSERT_EQ(init_engine('E'), 0);
  }
  void TearDown() override {
    shutdown_engine();
    set_editor_host(nullptr);
  }
  // Runs macro text like one key; returns error_number before reporting.
  int run(const std::string& macro) {
    raise_undo_boundary();  // as every dispatched key does
    return run_macro_as_key(macro);
  }

  // A new document holding the given lines, cursor on the first line in
  // the text (not the command line).
  static Document* open_document_lines(const char* name, const std::vector<std::string>& lines) {
    Document* doc = load_document(name);
    EXPECT_NE(doc, nullptr);
    if (!doc) return nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int length = static_cast<int>(lines[i].size());
      if (i == 0) replace_line(*doc, lines[i].data(), length);
      else append_line(*doc, lines[i].data(), length);
    }
    seek_line(*doc, 0);
    doc->flags &= ~DOC_IN_COMMAND_LINE;
    load_current_line(*doc);
    return doc;
  }
  // Every line of the document, one per entry; the current line keeps its
  // place.
  static std::vector<std::string> document_text(Document* doc) {
    if (doc == current_document) commit_current_line();
    const int keep = doc->current_line;
    std::vector<std::string> out;
    seek_line(*doc, 0);
    for (int n = 0; n < doc->line_count; ++n) {
      if (n > 0) next_line(*doc);
      const unsigned char* r = current_record(*doc);
      out.emplace_back(reinterpret_cast<const char*>(LineRecord::text(r)), LineRecord::read(r).length);
    }
    seek_line(*doc, keep);
    if (doc == current_document) load_current_line(*doc);
    return out;
  }

  HeadlessHost host;
};
