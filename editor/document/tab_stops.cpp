/*
 * Finds the tab stop after or before a 0-based column and parses the words that set the stops.
 * Words count columns from 1, the stored stops from 0. Multiples of 8 serve when tabs are off or
 * the list has run out.
 */
#include "editor/document/tab_stops.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "editor/core/errors.h"
#include "editor/document/current_line.h"

TabSettings tab_settings;

namespace {

constexpr int ERR_BAD_TAB_STOPS = 81;

}  // namespace

int next_tab_stop_from(int c) {
  const int fallback = c / 8 * 8 + 8;
  if (!tab_settings.on) return std::min(fallback, LINE_BUFFER_SIZE);
  if (tab_settings.increment) {
    const int f = tab_settings.first, m = std::max(tab_settings.step, 1);
    // With first 4 and step 5, column 9 gives 4 + (5 / 5 + 1) * 5 = 14.
    return std::min(c < f ? f : f + ((c - f) / m + 1) * m, LINE_BUFFER_SIZE);
  }
  for (int i = 0; i < tab_settings.stop_count; ++i)
    if (tab_settings.stops[i] > c) return tab_settings.stops[i];
  return std::min(fallback, LINE_BUFFER_SIZE);
}

int previous_tab_stop_from(int c) {
  // The minus 1 makes a cursor on a stop leave it: 16 gives 8, 17 gives 16.
  const int fallback = c <= 0 ? 0 : (c - 1) / 8 * 8;
  if (!tab_settings.on) return fallback;
  if (tab_settings.increment) {
    const int f = tab_settings.first, m = std::max(tab_settings.step, 1);
    if (f >= c) return 0;
    if (c <= f + m) return f;
    return f + ((c - f - 1) / m) * m;
  }
  if (tab_settings.stop_count == 0) return fallback;
  if (tab_settings.stops[0] >= c) return 0;
  int last = tab_settings.stops[0];
  for (int i = 0; i < tab_settings.stop_count && tab_settings.stops[i] < c; ++i) last = tab_settings.stops[i];
  // Past the list the nearer stop wins: with a last stop of 20, column 22 gives 20 and column 30
  // gives 24.
  if (c > tab_settings.stops[tab_settings.stop_count - 1]) return std::max(last, fallback);
  return last;
}

int setopt_TABS(const char* words) {
  std::istringstream in(words ? words : "");
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  auto fail = [] {
    // The stored stops survive a failure, so a later "on" uses them again.
    tab_settings.on = false;
    error_number = ERR_BAD_TAB_STOPS;
    return -1;
  };
  if (w.size() == 1 && strcasecmp(w[0].c_str(), "on") == 0) return tab_settings.on = true, 0;
  if (w.size() == 1 && strcasecmp(w[0].c_str(), "off") == 0) return tab_settings.on = false, 0;
  if (w.size() == 2 && w[1][0] == '+') {
    const int n = std::atoi(w[0].c_str()), m = std::atoi(w[1].c_str() + 1);
    if (n < 1 || m < 1) return fail();
    tab_settings = TabSettings{};
    tab_settings.on = tab_settings.increment = true;
    tab_settings.first = n - 1;
    tab_settings.step = m;
    return 0;
  }
  if (w.empty() || (w.size() == 1 && std::atoi(w[0].c_str()) < 1)) return fail();
  // Built aside, so a bad word leaves the old stops whole.
  TabSettings t;
  t.on = true;
  for (const std::string& s : w) {
    const int n = std::atoi(s.c_str());
    // Stops must rise strictly. This runs before the limit of 20, so a bad 21st word still fails,
    // while a good one ends the list.
    if (n < 1 || (t.stop_count > 0 && n - 1 <= t.stops[t.stop_count - 1])) return fail();
    if (t.stop_count == 20) break;
    t.stops[t.stop_count++] = n - 1;
  }
  tab_settings = t;
  return 0;
}
