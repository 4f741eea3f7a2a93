#pragma once
// What [mul], [sum] and [avg] need of the marks: whether a mark is set and
// the marked text written to a file (by [savemark]). Tests may install
// their own functions.
#include <string>

// True when a mark is active.
extern bool (*mark_is_set_hook)();
// Writes the marked text to path (as [savemark] does); false on failure.
extern bool (*save_marked_text_hook)(const std::string& path);
