// The search record, its option letters and anchor marks.
#include "editor/search/search_state.h"

#include <cctype>

#include "editor/core/system_variables.h"

SearchState search_state;

void clear_search_state() {
  SearchState& s = search_state;
  s.option_text.clear();
  s.file_pattern.clear();
  s.upward = s.repeat_flags = s.in_mark = s.exact_case = s.whole_word = 0;
  s.result_flags = s.query = 0;
  s.start_anchor = s.end_anchor = 0;
  s.pattern_source = 0;
}

// Letters can only switch fields on, so clear_search_state has to run before a new command's
// letters are parsed, or the last command's flags stay on. That call also empties option_text, so
// a caller parsing that string must fill it after the clear. Unknown letters are skipped.
void parse_search_options(const char* letters) {
  if (!letters) return;
  SearchState& s = search_state;
  for (const char* p = letters; *p; ++p) {
    // toupper is undefined for negative values other than EOF, hence the unsigned cast for bytes
    // above 0x7F. "*q" gives repeat_flags 1 and query 1.
    switch (std::toupper(static_cast<unsigned char>(*p))) {
      case '*': s.repeat_flags |= REPEAT_ALL; break;
      case '-': s.upward = 1; break;
      case 'A': s.repeat_flags |= REPEAT_FROM_TOP; break;
      case 'D': s.result_flags |= RESULT_DELETE_LINE; break;
      case 'E': s.exact_case = 1; break;
      case 'M': s.in_mark = 1; break;
      case 'Q': s.query = 1; break;
      case 'R': s.result_flags |= RESULT_RECORD; break;
      case 'W': s.whole_word = 1; break;
      default: break;
    }
  }
}

// The end mark comes off before the start is looked at: "^$" first becomes "^" with end_field 1,
// then "" with start_field 1.
void parse_pattern_anchors(std::string& copy, std::uint8_t& start_field, std::uint8_t& end_field) {
  start_field = end_field = 0;
  if (!copy.empty() && copy.back() == '$') {
    if (copy.size() >= 2 && copy[copy.size() - 2] == '\\') {
      copy.erase(copy.size() - 2, 1);  // "\$" is a plain "$"
    } else {
      copy.pop_back();
      end_field = 1;
    }
  }
  if (copy.size() >= 2 && copy[0] == '\\' && copy[1] == '^') {
    copy.erase(0, 1);  // "\^" is a plain "^"
  } else if (copy.size() >= 2 && copy[0] == '^' && copy[1] == '^') {
    // The double mark is tested before the single one, which would turn "^^abc" into "^abc" with
    // start_field 1.
    copy.erase(0, 2);
    start_field = 2;
  } else if (!copy.empty() && copy[0] == '^') {
    copy.erase(0, 1);
    start_field = 1;
  }
  // The length is in bytes and goes to the shared record, although copy belongs to the caller.
  search_state.pattern_length = static_cast<std::int32_t>(copy.size());
}

void forget_last_find() {
  search_state.last_find_line = -1;
  search_state.last_find_column = -1;
}

int is_word_punctuation(int ch) { return ch != ' ' && is_word_delimiter(ch) ? 1 : 0; }

void register_search_variables() {
  // Assigning in place keeps the record's address, so the field pointers bound below stay good
  // across restarts.
  search_state = SearchState{};
  forget_last_find();
  bind_system_variable("Count", &search_state.count);
  bind_system_variable("SearchString", &search_state.search_string);
  bind_system_variable("NewString", &search_state.replacement);
  bind_system_variable("SearchOption", &search_state.option_text);
}
