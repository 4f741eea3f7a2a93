// Outside text becomes macro text only as one quoted word that cannot end
// its command.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editor/command/macro_quote.h"
#include "editor/document/document_ring.h"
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
  EXPECT_EQ(result.error_number, ERR_BAD_FILE_NAME);  // the second name cannot be carried
  ASSERT_NE(current_document, nullptr);
  EXPECT_EQ(current_document->name, name);
  EXPECT_EQ(current_document->line_count, 1);
  std::filesystem::remove_all(folder);
}

}  // namespace
