// Outside text becomes macro text only as one quoted word that cannot end
// its command.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editor/core/macro_quote.h"
#include "editor/document/document_ring.h"
#include "editor/links/document_links.h"
#include "editor/tests/engine_fixture.h"

namespace {

TEST(MacroQuote, QuotesWhatItCanCarryAndRefusesTheRest) {
  const struct {
    std::string text;
    const char* quoted;  // null: refused
  } cases[] = {
      {"a.txt", "\"a.txt\""},
      {"my file.txt", "\"my file.txt\""},
      {"/tmp/x\\y 'q'", "\"/tmp/x\\y 'q'\""},
      {"\xA4\x5D.txt", "\"\xA4\x5D.txt\""},  // a Big5 character whose second byte is "]"
      {"a][delete line][", nullptr},
      {"say \"hi\"", nullptr},
      {"100%", nullptr},
      {"two\nlines", nullptr},
      {"half\xA4", nullptr},
      {"bad\xA4\x0Atrail", nullptr},
  };
  for (const auto& c : cases) {
    const auto q = quote_macro_word(c.text);
    if (c.quoted) {
      ASSERT_TRUE(q.has_value()) << c.text;
      EXPECT_EQ(*q, c.quoted);
    } else {
      EXPECT_FALSE(q.has_value()) << c.text;
      EXPECT_EQ(quote_macro_argument(c.text), "\"\"");
    }
  }
}

class QuotedNames : public EngineTest {};

TEST_F(QuotedNames, FileNamesReachTheEditCommandUnchanged) {
  const auto folder = std::filesystem::temp_directory_path() / ("scrivane_quote_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string name = (folder / "odd \xA4\x5D name.txt").string();
  std::ofstream(name) << "content\n";
  HeadlessRun run;
  run.files = {name, "x][delete line][e y"};
  const HeadlessResult result = run_headless(run);
  // Each name is opened as it stands: the second is a new file of exactly
  // that name, and nothing of it ran as a command on the first.
  EXPECT_EQ(result.error_number, 0);
  ASSERT_NE(current_document, nullptr);
  EXPECT_EQ(current_document->name, (std::filesystem::current_path() / "x][delete line][e y").string());
  const Document* first = find_document_by_name(name);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->line_count, 1);
  EXPECT_FALSE(std::filesystem::exists("x][delete line][e y"));  // not saved, so not made
  std::filesystem::remove_all(folder);
}

}  // namespace
