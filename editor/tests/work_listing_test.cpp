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

}  // namespace
