#include "editor/command/mark_total_hooks.h"

namespace {
bool no_mark() { return false; }
bool nothing_saved(const std::string&) { return false; }
}  // namespace

bool (*mark_is_set_hook)() = no_mark;
bool (*save_marked_text_hook)(const std::string& path) = nothing_saved;
