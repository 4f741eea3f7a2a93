#pragma once
// Protected lines (the rules of [set protectword]): the vertical cursor
// moves step over them and paragraphs leave them out. The rules live with
// the pair colours (editor/shell), which answer through the hook.

// 1 when the current line is a protected line (direction -1 up, 1 down);
// installed at start, null protects nothing.
extern int (*line_rule_hook)(int direction);
inline int current_line_is_protected(int direction) { return line_rule_hook ? line_rule_hook(direction) : 0; }
