/*
 * Checks how a query's text is read: which table it selects from, whether that table is listed,
 * whether it is one select, and which names are system tables.
 */
#include <gtest/gtest.h>

#include "export/core/query_text.h"

namespace dabrix {
namespace {

TEST(QueryText, FindsTheTableOfASelectAll) {
  // The name runs from the first bracket to the last, so the final case gives one long odd name,
  // which a lookup with find_table then turns down.
  const std::pair<const char*, const char*> tables[] = {
      {"select * from [Orders]", "Orders"},
      {"  SELECT  *  FROM  [Sheet 1$] ; ", "Sheet 1$"},
      {"select * from Orders", "Orders"},
      {"select * from [a]; drop table b; select * from [c]", "a]; drop table b; select * from [c"},
  };
  for (const auto& [q, t] : tables) {
    auto table = table_of_query(q);
    ASSERT_TRUE(table) << q;
    EXPECT_EQ(*table, t);
  }
  for (const char* q : {"select a from [t]", "select * from t where x = 1", "select * from", "delete from [t]",
                        "select * from [t] x"})
    EXPECT_FALSE(table_of_query(q)) << q;
}

TEST(QueryText, TableNamesMustBeListed) {
  const std::vector<std::string> tables = {"Customers", "Order Details", "MSysObjects"};
  EXPECT_EQ(find_table(tables, "Order Details"), "Order Details");
  // Case is ignored, and the spelling returned is the list's.
  EXPECT_EQ(find_table(tables, "customers"), "Customers");
  EXPECT_FALSE(find_table(tables, "a]; drop table b; select * from [c"));
  EXPECT_FALSE(find_table(tables, ""));
}

TEST(QueryText, OnlyOneSelectStatementPasses) {
  // A semicolon inside quotes or brackets is plain text, and one may end the statement.
  for (const char* q : {"select a, b from t where c = 'x;y'", "SELECT 1;", "select [a;b] from t"})
    EXPECT_TRUE(is_single_select(q)) << q;
  // The word select must stand alone, and an unclosed quote is refused.
  for (const char* q : {"delete from t", "select 1; delete from t", "selection", "select 'open", "update t set a=1"})
    EXPECT_FALSE(is_single_select(q)) << q;
}

TEST(QueryText, SystemTablesByExactPrefix) {
  EXPECT_TRUE(is_system_table("MSysObjects"));
  EXPECT_TRUE(is_system_table("MSys"));
  // Unlike find_table, the prefix test minds case.
  EXPECT_FALSE(is_system_table("msysLocal"));
  EXPECT_FALSE(is_system_table("MSy"));
}

}  // namespace
}  // namespace dabrix
