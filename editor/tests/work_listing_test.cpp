// The work documents that [e] fills: the key listing shows the definitions as
// they are when it is opened.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/document/document.h"
#include "editor/document/document_ring.h"
#include "editor/document/current_line.h"
#include "editor/document/line_store.h"
#include "editor/links/document_links.h"
#include "engine_fixture.h"

namespace {

class WorkListings : public EngineTest {
 protected:
  std::vector<std::string> lines(Document* doc) {
    std::vector<std::string> out;
    seek_line(*doc, 0);
    for (int n = 0; n < doc->line_count; ++n) {
      if (n > 0) next_line(*doc);
      const unsigned char* r = current_record(*doc);
      out.emplace_back(reinterpret_cast<const char*>(LineRecord::text(r)),
                       LineRecord::read(r).length);
    }
    return out;
  }
};

TEST_F(WorkListings, KeyListingIsRebuiltWithTheCurrentDefinitions) {
  ASSERT_EQ(run("[e .KEYDEFS]"), 0);
  Document* first = find_document_by_name(".KEYDEFS");
  ASSERT_NE(first, nullptr);
  const auto before = lines(first);
  EXPECT_GE(before.size(), 463u);  // one line for every key of the table
  EXPECT_EQ(std::count(before.begin(), before.end(), "def c-q=[top]"), 0);

  ASSERT_EQ(run("[def c-q=[top]][e .KEYDEFS]"), 0);
  Document* again = find_document_by_name(".KEYDEFS");
  ASSERT_NE(again, nullptr);
  const auto after = lines(again);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(std::count(after.begin(), after.end(), "def c-q=[top]"), 1);
}

// Besides the keys: the set options, the user macros and the user
// variables, and the cursor left at the bottom.
TEST_F(WorkListings, KeyListingHoldsOptionsMacrosAndVariables) {
  ASSERT_EQ(run("[e a.txt][set hscroll on][def greet=[%g=1]][%n=42][%t='two words'][e .KEYDEFS]"), 0);
  Document* doc = find_document_by_name(".KEYDEFS");
  ASSERT_NE(doc, nullptr);
  const auto text = lines(doc);
  const auto at = [&](const std::string& line) { return std::find(text.begin(), text.end(), line) - text.begin(); };
  const long first_key = std::find_if(text.begin(), text.end(), [](const std::string& l) { return l.rfind("def ", 0) == 0; }) - text.begin();
  EXPECT_LT(at("set HSCROLL on"), first_key);
  EXPECT_LT(first_key + 463, at("def greet=[%g=1]"));
  EXPECT_LT(at("def greet=[%g=1]"), at("%n=42"));
  EXPECT_LT(at("%n=42"), static_cast<long>(text.size()));
  EXPECT_LT(at("%t=\"two words\""), static_cast<long>(text.size()));
  EXPECT_EQ(doc->current_line, doc->line_count - 1);
  EXPECT_TRUE(doc->flags & DOC_IN_COMMAND_LINE);
}

}  // namespace
