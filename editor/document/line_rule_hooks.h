#pragma once
// LINE-type pair-colour rules: lines they match are stepped over by the
// vertical cursor moves. The rules come with the pair colours; until then
// no line matches.

// 1 when the current line matches a LINE rule (direction -1 up, 1 down,
// as the caller moves).
inline int current_line_matches_line_rule(int) { return 0; }
