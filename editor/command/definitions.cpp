/*
 * Walks a definition text once from left to right and keeps at most one body open, the text after
 * the "=" of the last "def" or "xdef". What closes that body is the next definition, a line end
 * that is not continued, or the end of the text; store_body then copies it to a key, a user macro
 * or an xdef slot. With no body open, quoted texts and bracket commands run at once, provided a
 * document is open. Errors met by the scan mostly go through a prompt that can let reading resume
 * on the next line. The alias lookup at the end hands xdef texts to the interpreter through a
 * hook.
 */
#include "editor/command/definitions.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/big5.h"
#include "editor/command/command_table.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/command/key_definitions.h"
#include "editor/command/message_commands.h"
#include "editor/core/messages.h"
#include "editor/command/open_macros.h"
#include "editor/command/timer_macros.h"
#include "editor/document/document_ring.h"
#include "platform/paths.h"

namespace {

bool begins_word(const char* p, const char* end, const char* word) {
  // Only the text is lower-cased, so word has to be given in lower case.
  const std::size_t n = std::strlen(word);
  if (static_cast<std::size_t>(end - p) < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(p[i])) != word[i]) return false;
  return true;
}

std::string_view trim(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
  return {p, static_cast<std::size_t>(end - p)};
}

// Where a body goes.
struct Target {
  DefinitionTable table = DefinitionTable::Keys;
  std::string name;
  int slot = -1;  // xdef table
};

// Resolves the name between the keyword and "="; false with error 79.
bool find_definition_target(DefinitionTable table, const char* text, const char* equals, Target& out) {
  // Both keywords arrive here as "def " and four bytes; the caller has checked them, so the "=" it
  // found lies at or after name_start and trim gets a valid range.
  const char* name_start = text + 4;
  const std::string_view name = trim(name_start, equals);
  // A name of 255 bytes passes and one of 256 is refused. An empty name shows the keyword itself
  // as the detail, "[def ]".
  if (name.empty() || name.size() > DEFINITION_NAME_LIMIT) {
    set_error_detail(name.empty() ? "[" + std::string(text, 4) + "]" : std::string("[def] name too long"));
    error_number = ERR_BAD_COMMAND;
    return false;
  }
  out.table = table;
  out.name.assign(name);
  out.slot = -1;
  if (table == DefinitionTable::Xdef) {
    // A name that already has a slot keeps it, so its text is replaced when the new body ends. A
    // new slot is marked 1 for a key name and 0 for an alias, and run_alias relies on that mark.
    out.slot = find_xdef_slot(name);
    if (out.slot < 0) {
      out.slot = new_xdef_slot();
      if (out.slot < 0) return false;
      xdef_table[out.slot]->name = out.name;
      xdef_table[out.slot]->key_code = is_key_name(name) ? 1 : 0;
    }
  }
  // A key binding or user macro is made when its body is stored, so a
  // definition that fails before then leaves nothing behind.
  return true;
}

// Stores an owned copy of the body.
void store_body(const Target& target, std::string_view body) {
  if (target.table == DefinitionTable::Xdef) {
    // The slot was chosen before the body was read, so the entry is tested again before it is
    // written.
    if (target.slot >= 0 && xdef_table[target.slot]) xdef_table[target.slot]->text.assign(body);
    return;
  }
  // The key table has the first say: a result of 0 ends the work, and any other result makes the
  // name a user macro.
  if (define_key(target.name, body) == 0) return;
  define_user_macro(target.name, body);
  // Two name patterns are registered a second time besides being user macros: "*.txt" gives the
  // open macro for "txt", and "*T5" or "*t5" gives timer macro 5.
  if (target.name.size() > 2 && target.name[0] == '*' && target.name[1] == '.')
    register_open_macro(std::string_view(target.name).substr(2), body);
  else if (target.name.size() > 2 && target.name[0] == '*' && (target.name[1] == 'T' || target.name[1] == 't'))
    register_timer_macro(std::atoi(target.name.c_str() + 2), body);
}

const char* line_end(const char* p, const char* end) {
  while (p < end && *p != '\n') ++p;
  return p;
}

}  // namespace

int load_definitions(DefinitionTable table, const char* text, int length) {
  if (!text || length <= 0) return 0;
  const char* const end = text + length;
  // State 1 means a body is open and starts at body; in state 0 body is not read.
  int state = 0;
  Target target;
  const char* body = nullptr;
  // The body runs up to at, exclusive. Calling this with no body open does nothing, so callers
  // need not test the state.
  auto end_body = [&](const char* at) {
    if (state == 1) store_body(target, std::string_view(body, static_cast<std::size_t>(at - body)));
    state = 0;
  };
  const char* p = text;
  // An error at place: 0 to go on after the next LF, -1 to stop.
  auto fail = [&](const char* place) {
    // A command can fail without setting a number, and the prompt needs one to show.
    if (error_number == 0) error_number = ERR_BAD_COMMAND;
    const std::string shown(place, line_end(place, end));
    // Reading goes on only if the prompt leaves error_number at 0; a number still set counts as a
    // stop.
    if (show_error_prompt(shown.c_str(), place) < 0 || error_number != 0) return -1;
    p = line_end(place, end);
    if (p < end) ++p;
    return 0;
  };
  while (p < end) {
    const char c = *p;
    // A trail byte can equal "[", "d" or another character tested below, so a Big5 pair is stepped
    // over whole.
    if (big5::is_lead(c)) {
      p += big5::pair_length(p, end);
      continue;
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == 'd' || lower == 'x') {
      const bool xdef = lower == 'x';
      if (!begins_word(p, end, xdef ? "xdef " : "def ")) {
        if (fail(p) < 0) return -1;
        continue;
      }
      // A definition may follow another on the same line: in "def F1=[a] def F2=[b]" the first
      // body is "[a] ", with its blank.
      end_body(p);
      const char* keyword = xdef ? p + 1 : p;  // "xdef" is read as " def" with its x dropped
      const int eq = scan_to_delimiter(keyword, end, '=');
      if (eq < 0 || keyword[eq] != '=') {
        set_error_detail(xdef ? "[xdef] keyname" : "[def] keyname");
        error_number = ERR_BAD_COMMAND;
        if (fail(p) < 0) return -1;
        continue;
      }
      // A refused name ends the whole read without a prompt, unlike the missing "=" above.
      if (!find_definition_target(xdef ? DefinitionTable::Xdef : table, keyword, keyword + eq, target)) return -1;
      body = keyword + eq + 1;
      state = 1;
      p = body;
      continue;
    }
    if (c == '\n') {
      // A line starting with a blank, a tab, ":" or ";" continues the body. In "def F1=[a]\r\n
      // [b]\r\n" the first LF is followed by a blank, so the body becomes "[a]\r\n [b]"; the last
      // CR is left out. The end of the text counts as a line end.
      const char next = p + 1 < end ? p[1] : '\n';
      if (state == 1 && next != ' ' && next != '\t' && next != ':' && next != ';')
        end_body(p > body && p[-1] == '\r' ? p - 1 : p);
      ++p;
      continue;
    }
    if (c == '"' || c == '\'') {
      const char* q = p + 1;
      while (q < end && *q != c) q += big5::pair_length(q, end);
      if (q >= end) {
        error_number = ERR_NO_CLOSING_QUOTE;
        if (fail(p) < 0) return -1;
        continue;
      }
      // Inside a body the quoted text is just stepped over, which keeps it in the body and hides
      // any "def" or bracket in it.
      if (state == 0 && document_count > 0) execute_macro_text(p, static_cast<int>(q + 1 - p));
      p = q + 1;
      continue;
    }
    if (c == '[') {
      // Both searches start after the "[", so 1 is added to make close the offset of the "]" from
      // p. For "[up]" close is 3 and the command is 4 bytes long.
      int close = run_locate_shorthand(p + 1, end, 0);
      if (close > 0) close += 1;
      else {
        const int m = match_bracket(p + 1, end, '[', ']');
        close = m < 0 ? -1 : m + 1;
      }
      if (close < 0) {
        error_number = ERR_NO_MATCHING_BRACKET;
        if (fail(p) < 0) return -1;
        continue;
      }
      if (state == 0 && document_count > 0) {
        interpreter_flags.definition_command = true;
        // Cleared first, so that the test after the call sees this command's error and not an
        // older one.
        error_number = 0;
        execute_macro_text(p, close + 1);
        if (error_number != 0) return -1;  // the flag stays up until the next command succeeds
        interpreter_flags.definition_command = false;
      }
      p += close + 1;
      continue;
    }
    if (c == '%') {
      const char* stop = p;
      while (stop < end && *stop != '\n' && !(stop + 1 < end && stop[0] == ';' && stop[1] == ';')) ++stop;
      // The CR of the line end or the blank before ";;" is not part of it.
      const char* command_end = stop;
      // At most one byte is dropped: "%a=5 ;;note" runs "%a=5".
      if (command_end > p && (command_end[-1] == '\r' || command_end[-1] == ' ')) --command_end;
      if (execute_bracket_command(p, static_cast<int>(command_end - p)) != 0 || error_number != 0) {
        if (fail(p) < 0) return -1;
        continue;
      }
      // p stays on the LF or the ";;", so the branches for those still handle them.
      p = stop;
      continue;
    }
    if (lower == 's') {
      if (!begins_word(p, end, "set ")) {
        if (fail(p) < 0) return -1;
        continue;
      }
      const char* lf = line_end(p, end);
      // A ";;" comment is still part of the text passed on; setopt_ENTRY, for one, cuts it off
      // itself.
      const char* command_end = lf < end && lf > p && lf[-1] == '\r' ? lf - 1 : lf;
      if (execute_bracket_command(p, static_cast<int>(command_end - p)) != 0 || error_number != 0) {
        if (fail(p) < 0) return -1;
        continue;
      }
      p = lf;
      continue;
    }
    if ((c == ';' && p + 1 < end && p[1] == ';') || (c == '\0' && p + 1 < end && p[1] == ';')) {
      p = line_end(p, end);
      continue;
    }
    if (c == ':') {
      const char* q = p;
      while (q < end && *q != ' ' && *q != '\n') ++q;
      // A label needs a blank after it on the same line; ":loop [down]" passes, a bare ":loop" at
      // a line end is an error.
      if (q >= end || *q == '\n') {
        if (fail(p) < 0) return -1;
        continue;
      }
      p = q;
      continue;
    }
    ++p;
  }
  // The last definition may lack a line end.
  end_body(end);
  return 0;
}

int cmd_def(const char* text, int length) {
  // Bodies are always copied, so no copy flag is needed for [execute].
  return load_definitions(DefinitionTable::Keys, text, length);
}

int cmd_xdef(const char* text, int length) {
  register_definition_reader();
  if (xdef_count >= XDEF_SLOTS) {
    error_number = ERR_XDEF_TABLE_FULL;
    return -1;
  }
  const char* end = text + length;
  // Checked before the reader starts, so a missing first "=" returns -1 directly instead of going
  // to the error prompt.
  const int eq = scan_to_delimiter(text, end, '=');
  if (eq < 0 || text[eq] != '=') {
    set_error_detail("[xdef] keyname");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  return load_definitions(DefinitionTable::Xdef, text, length);
}

void abort_running_macros() { interpreter_flags.abort_macros = true; }

namespace {

// An alias of the xdef table runs its text in place of the command.
int run_alias(const char* word, int word_length) {
  // Returns -2 when the word is no alias, which includes xdef names that are keys, 0 after a clean
  // run and -1 when an error number is set.
  const int i = find_xdef_slot(std::string_view(word, static_cast<std::size_t>(word_length)));
  if (i < 0 || xdef_table[i]->key_code != 0) return -2;
  const std::string text = xdef_table[i]->text;  // the alias may be redefined while it runs
  execute_macro_text(text.c_str(), static_cast<int>(text.size()));
  return error_number != 0 ? -1 : 0;
}

}  // namespace

void register_definition_reader() { xdef_alias_hook = run_alias; }
