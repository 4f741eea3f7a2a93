// The locate and change shorthands: [/text/], [l/text/options] and
// [c/old/new/options] fill the search record and run [find next].
#include <string>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/editing/search_commands.h"
#include "editor/search/search_state.h"

namespace {

// The text up to the next delimiter from at (moved past it); in Chinese mode
// a Big5 character stays whole, also when its second byte equals the
// delimiter.
std::string take_field(const std::string& text, std::size_t& at, char delimiter) {
  // Big5 pairs are kept whole only when the language is "C"; otherwise each byte is compared with
  // the delimiter.
  const bool chinese = command_results.language == "C";
  std::string field;
  while (at < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // A high byte that ends the text has no partner and is taken as a plain byte, so at cannot run
    // past the end.
    if (chinese && c >= 0x80 && at + 1 < text.size()) {
      field.append(text, at, 2);
      at += 2;
      continue;
    }
    if (text[at] == delimiter) {
      ++at;
      return field;
    }
    field += text[at++];
  }
  // Without a closing delimiter the rest of the text is the field: "/abc" searches for "abc" and
  // leaves nothing for a later field.
  return field;
}

std::string cut_to_limit(const std::string& text) {
  if (text.size() <= SEARCH_TEXT_LIMIT) return text;
  return text.substr(0, big5::safe_cut(text, SEARCH_TEXT_LIMIT));
}

}  // namespace

void run_locate_command(const char* text, int length) {
  if (!text || length <= 0) return;
  const bool change = text[0] == 'c' || text[0] == 'C';
  const char delimiter = text[0] == '/' ? '/' : text[1];
  std::string command(text, static_cast<std::size_t>(length));
  // Arguments are expanded only outside typed commands, and not when the delimiter is "!" or the
  // first field starts with a blank. The size test keeps the index inside the command.
  const bool expand = !interpreter_flags.typed_command && delimiter != '!' &&
                      command.size() > (text[0] == '/' ? 1u : 2u) && command[text[0] == '/' ? 1 : 2] != ' ';
  bool pushed = false;
  if (expand) {
    // A failed push returns before the search record is cleared, so the previous search survives.
    // A pushed frame has to be popped at the end.
    if (!push_argument_frame(command.data(), static_cast<int>(command.size()), EXPAND_ALL)) return;
    pushed = true;
    command.assign(current_arguments->text, static_cast<std::size_t>(current_arguments->text_length));
  }
  std::size_t at = command[0] == '/' ? 1 : 2;
  SearchState& s = search_state;
  clear_search_state();
  s.search_string = cut_to_limit(take_field(command, at, delimiter));
  enable_progress_line(false);
  if (change) {
    s.replacement = cut_to_limit(take_field(command, at, delimiter));
    // Blanks before the options of a change are skipped; a locate keeps them.
    std::size_t first = command.find_first_not_of(' ', at);
    s.option_text = first == std::string::npos ? std::string() : command.substr(first);
    parse_search_options(s.option_text.c_str());
    s.mode = 2;
    s.pattern_source = 255;
    cmd_find_next(nullptr, -1);
  } else {
    // A command of one letter leaves at on 2 with a size of 1; the minimum keeps substr from
    // throwing.
    s.option_text = command.substr(std::min(at, command.size()));
    s.mode = 1;
    // A "<" sends the search to files. In "<ew *.txt" the letters e and w set the two flags, the
    // blank stops the loop at 3 and " *.txt" is passed on.
    if (!s.option_text.empty() && s.option_text[0] == '<') {
      std::size_t i = 1;
      for (; i < s.option_text.size(); ++i) {
        const char c = s.option_text[i];
        if (c == 'e' || c == 'E') s.exact_case = 1;
        else if (c == 'w' || c == 'W') s.whole_word = 1;
        else break;
      }
      // This branch calls neither parse_search_options nor cmd_find_next, so the pattern and its
      // length are filled in here.
      s.pattern = s.search_string;
      s.pattern_length = static_cast<std::int32_t>(s.search_string.size());
      search_files(s.option_text.substr(i));
    } else {
      parse_search_options(s.option_text.c_str());
      s.pattern_source = 255;
      cmd_find_next(nullptr, -1);
    }
  }
  enable_progress_line(true);
  if (pushed) pop_argument_frame();
}
