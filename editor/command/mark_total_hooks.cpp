#include "editor/command/mark_total_hooks.h"

#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/macro_quote.h"
#include "editor/document/marks.h"

namespace {

bool mark_active() { return no_mark_set() == 0; }

// Through [savemark], so the text is written exactly as that command
// writes it (block columns, line ends as the file options say).
bool save_through_savemark(const std::string& path) {
  const std::optional<std::string> word = quote_macro_word(path);
  if (!word) return false;
  const std::string macro = "[savemark " + *word + "]";
  execute_macro_text(macro.data(), static_cast<int>(macro.size()));
  return error_number == 0;
}

}  // namespace

bool (*mark_is_set_hook)() = mark_active;
bool (*save_marked_text_hook)(const std::string& path) = save_through_savemark;
