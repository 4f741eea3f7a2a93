// The tab-stop table: next and previous stops in each form, and the
// [set tabs] forms that are refused.
#include <gtest/gtest.h>

#include "editor/core/errors.h"
#include "editor/document/tab_stops.h"

namespace {

// Checks the tab-stop functions over a table of settings, each with a column and the stops
// expected after and before it. Settings count columns from 1 and the functions from 0, so "5 +4"
// means stops at 4, 8, 12 and so on. The settings are global and are reset around each case.
struct TabCase {
  const char* setting;  // null: the default (off)
  int column, next, previous;
};

class TabStops : public ::testing::TestWithParam<TabCase> {
 protected:
  void TearDown() override { tab_settings = TabSettings{}; }
};

TEST_P(TabStops, NextAndPrevious) {
  const TabCase& c = GetParam();
  tab_settings = TabSettings{};
  if (c.setting) {
    ASSERT_EQ(setopt_TABS(c.setting), 0);
  }
  // Both searches leave out the column itself. "3 10 20" gives stops 2, 9 and 19; past the last
  // one they fall on multiples of 8, so 40 lies between 32 and 48.
  EXPECT_EQ(next_tab_stop_from(c.column), c.next);
  EXPECT_EQ(previous_tab_stop_from(c.column), c.previous);
}

INSTANTIATE_TEST_SUITE_P(Forms, TabStops,
                         ::testing::Values(TabCase{nullptr, 5, 8, 0}, TabCase{nullptr, 8, 16, 0},
                                           TabCase{nullptr, 0, 8, 0}, TabCase{nullptr, 4095, 4096, 4088},
                                           TabCase{"5 +4", 2, 4, 0}, TabCase{"5 +4", 4, 8, 0},
                                           TabCase{"5 +4", 9, 12, 8}, TabCase{"5 +4", 7, 8, 4},
                                           TabCase{"3 10 20", 1, 2, 0}, TabCase{"3 10 20", 5, 9, 2},
                                           TabCase{"3 10 20", 19, 24, 9}, TabCase{"3 10 20", 40, 48, 32},
                                           TabCase{"3 10 20", 2, 9, 0}));

TEST(TabStopSettings, BadListsTurnTabsOffWithError81) {
  for (const char* bad : {"5 3", "0 4", "maybe", "4 4"}) {
    tab_settings = TabSettings{};
    // A valid list goes in first, so tabs found off afterwards were turned off by the bad one.
    ASSERT_EQ(setopt_TABS("10 20"), 0);
    error_number = 0;
    EXPECT_EQ(setopt_TABS(bad), -1) << bad;
    EXPECT_EQ(error_number, 81) << bad;
    EXPECT_FALSE(tab_settings.on) << bad;
  }
  EXPECT_EQ(setopt_TABS("ON"), 0);
  EXPECT_TRUE(tab_settings.on);
  error_number = 0;
  tab_settings = TabSettings{};
}

}  // namespace
