/*
 * Keeps the vocabulary in which command words are looked up: a sorted table of built-ins and a
 * linked list of user macros. The table is built by clear_command_rows, then add_command_rows for
 * each batch, then init_command_table, whose hashes and order the built-in lookups depend on.
 * Different words can share a hash, so lookups take the text along with the hash and let the text
 * decide. The list owns its macros from define_user_macro until free_user_macros.
 */
#include "editor/command/command_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string_view>

#include "editor/core/errors.h"
#include "platform/paths.h"

// Empty until the rooms that own built-in commands add their rows.
CommandEntry command_table[COMMAND_TABLE_SIZE + 1] = {};

int command_count = 0;
BlockKeywordHashes block_keyword_hashes;
UserMacro* user_macros = nullptr;
UserMacro* current_definition = nullptr;

namespace {

int rows_added = 0;

// An "=" ends the word for command_hash but not here, so "m=1" does not name the built-in "m".
bool ends_word(char c) { return c == '\0' || c == ' ' || c == ']'; }

int compare_command_entries(const void* a, const void* b) {
  const auto* x = static_cast<const CommandEntry*>(a);
  const auto* y = static_cast<const CommandEntry*>(b);
  const auto hx = static_cast<std::uint32_t>(x->hash), hy = static_cast<std::uint32_t>(y->hash);
  if (hx != hy) return hx < hy ? -1 : 1;
  // The longer keyword must be tried first: a row "next" would otherwise match the text "next
  // entry", which has the same hash.
  if (x->length != y->length) return x->length > y->length ? -1 : 1;
  return std::strcmp(x->keyword, y->keyword);  // a stable order for equal rows
}

}  // namespace

// Words under 7 bytes count their first three letters and, from four on, the last; longer ones
// count positions 0, 2, 4 and 6. "if" gives (105 + 102 * 2) * 105 = 32445, and an empty word gives
// 0.
std::int32_t command_hash(std::string_view word) {
  std::size_t n = 0;
  while (n < word.size() && word[n] != '\0' && word[n] != ' ' && word[n] != '=' && word[n] != ']') ++n;
  if (n == 0) return 0;
  auto at = [&](std::size_t j) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(word[j])));
  };
  std::uint32_t sum = 0;
  if (n < 7) {
    for (std::size_t j = 0; j < std::min<std::size_t>(3, n); ++j) sum += at(j) << j;
    if (n > 3) sum += at(n - 1) << 3;
  } else {
    sum = at(0) + (at(2) << 1) + (at(4) << 2) + (at(6) << 3);
  }
  return static_cast<std::int32_t>(sum * at(0));
}

std::int32_t command_hash(const char* text) {
  return command_hash(std::string_view(text, std::strlen(text)));
}

// A null keyword in row 0 is enough to end a walk of the table; old rows behind it are overwritten
// as new ones arrive.
void clear_command_rows() {
  rows_added = 0;
  command_table[0] = CommandEntry{};
}

void add_command_rows(std::span<const CommandEntry> rows) {
  for (const CommandEntry& row : rows) {
    // The array has one row beyond this limit, kept for the terminator written after each batch.
    if (rows_added == COMMAND_TABLE_SIZE) {
      // A row more than the table holds is a build fault, never input.
      std::fprintf(stderr, "command table full at \"%s\"\n", row.keyword);
      std::abort();
    }
    command_table[rows_added++] = row;
  }
  command_table[rows_added] = CommandEntry{};
}

void init_command_table() {
  // Every start of the engine installs the same rows: the table sorted
  // from them last time is used again (its keywords by content, as a
  // keyword's text is what its row is found by).
  static std::vector<CommandEntry> installed, sorted;
  static BlockKeywordHashes sorted_hashes;
  // Compares with the rows in the order they were added, so it has to run before the table is
  // sorted. The loop's extra turn checks that the table ends where the list does.
  const auto same_rows = [&] {
    for (std::size_t i = 0; i <= installed.size(); ++i) {
      const CommandEntry& row = command_table[i];
      if (i == installed.size()) return row.keyword == nullptr;
      const CommandEntry& was = installed[i];
      if (!row.keyword || row.handler != was.handler) return false;
      if (row.keyword != was.keyword && std::strcmp(row.keyword, was.keyword) != 0) return false;
    }
    return true;
  };
  if (!installed.empty() && same_rows()) {
    std::copy(sorted.begin(), sorted.end(), command_table);
    command_count = static_cast<int>(sorted.size());
    block_keyword_hashes = sorted_hashes;
    return;
  }
  installed.clear();
  for (const CommandEntry* row = command_table; row->keyword; ++row) installed.push_back(*row);
  int n = 0;
  for (CommandEntry* row = command_table; row->keyword; ++row, ++n) {
    row->length = static_cast<std::uint16_t>(std::strlen(row->keyword));
    row->hash = command_hash(row->keyword);
    const std::string_view k = row->keyword;
    if (k == "if") block_keyword_hashes.if_ = row->hash;
    else if (k == "elseif") block_keyword_hashes.elseif = row->hash;
    else if (k == "else") block_keyword_hashes.else_ = row->hash;
    else if (k == "end") block_keyword_hashes.end = row->hash;
    else if (k == "do") block_keyword_hashes.do_ = row->hash;
    else if (k == "repeat") block_keyword_hashes.repeat = row->hash;
    else if (k == "def") block_keyword_hashes.def = row->hash;
    else if (k == "xdef") block_keyword_hashes.xdef = row->hash;
    else if (k == "xml.repeat") block_keyword_hashes.xml_repeat = row->hash;
  }
  command_count = n;
  std::qsort(command_table, static_cast<std::size_t>(n), sizeof(CommandEntry), compare_command_entries);
  sorted.assign(command_table, command_table + n);
  sorted_hashes = block_keyword_hashes;
}

namespace {

// The first row of the sorted table with this hash, or -1.
int first_row_of(std::int32_t hash) {
  // The search may land on any row of the hash, so it then steps back to the first, where the
  // longest keyword stands. Comparing signed values agrees with the unsigned sort while keywords
  // are ASCII, whose hashes are small and positive.
  int lo = 0, hi = command_count - 1, found = -1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (command_table[mid].hash == hash) {
      found = mid;
      break;
    }
    if (command_table[mid].hash < hash) lo = mid + 1;
    else hi = mid - 1;
  }
  while (found > 0 && command_table[found - 1].hash == hash) --found;
  return found;
}

}  // namespace

int find_builtin_command(std::int32_t hash, const char* text) {
  const int found = first_row_of(hash);
  if (found < 0) return -1;
  for (int i = found; i < command_count && command_table[i].hash == hash; ++i) {
    const CommandEntry& row = command_table[i];
    // The byte after the keyword is read only once the keyword has matched, so a shorter
    // NUL-terminated text is not read past its end.
    if (std::strncmp(row.keyword, text, row.length) == 0 && ends_word(text[row.length]))
      return i;
  }
  return -1;
}

// Lets compile_call settle the built-in before references are expanded. With "next " known and
// more to come, the row "next entry" gives -2, since the bytes to come may complete it. Longer
// rows come first, so that doubt is raised before a shorter row can be chosen.
int find_builtin_command_by_prefix(std::int32_t hash, std::string_view known, bool whole) {
  const int found = first_row_of(hash);
  if (found < 0) return -1;
  for (int i = found; i < command_count && command_table[i].hash == hash; ++i) {
    const CommandEntry& row = command_table[i];
    const std::string_view keyword(row.keyword, row.length);
    // The row reads the text up to the byte after its keyword: past the
    // known bytes only when they all match.
    if (!whole && row.length >= known.size()) {
      if (keyword.substr(0, known.size()) == known) return -2;
      continue;
    }
    const char after = row.length < known.size() ? known[row.length] : '\0';
    if (known.substr(0, row.length) == keyword && ends_word(after)) return i;
  }
  return -1;
}

UserMacro* find_user_macro_row(std::int32_t hash, const char* text) {
  for (UserMacro* m = user_macros; m; m = m->next) {
    if (m->hash != hash) continue;
    if (std::strncmp(m->name.c_str(), text, static_cast<std::size_t>(m->name_length)) != 0) continue;
    if (ends_word(text[m->name_length])) return m;
  }
  return nullptr;
}

int defining_macro_file = 0;

UserMacro* define_user_macro(std::string_view name, std::string_view text) {
  UserMacro* m = user_macros;
  UserMacro** tail = &user_macros;
  // A redefinition keeps the macro's place in the list and the first spelling of its name. If none
  // matches, tail ends at the last link, where the new macro is hung.
  for (; m; tail = &m->next, m = m->next)
    if (platform::equals_ignore_case(m->name, name)) break;
  if (!m) {
    m = new UserMacro;
    m->name.assign(name);
    m->name_length = static_cast<int>(name.size());
    m->hash = command_hash(name);
    *tail = m;
  }
  m->owned.assign(text);
  m->place = loading_place_of(text.data());
  m->origin = defining_macro_file;
  // Taken after the assignment, which may move the buffer.
  m->text = m->owned.c_str();
  m->text_length = -static_cast<int>(m->owned.size());
  // The steps belong to the old text.
  m->steps.reset();
  current_definition = m;
  return m;
}

void free_user_macros() {
  while (user_macros) {
    UserMacro* m = user_macros;
    user_macros = m->next;
    delete m;
  }
  // It may point to a macro deleted above.
  current_definition = nullptr;
}

namespace {
bool starts_with(const char* text, int length, std::string_view prefix) {
  return static_cast<std::size_t>(length) >= prefix.size() &&
         std::memcmp(text, prefix.data(), prefix.size()) == 0;
}
}  // namespace

// The hash filters and the text confirms. The blank in "if " means that a bare "if" gives None,
// while "else" may stand alone.
BlockKeyword block_keyword_of(std::int32_t h, const char* text, int length) {
  const BlockKeywordHashes& k = block_keyword_hashes;
  if (h == k.if_ && starts_with(text, length, "if ")) return BlockKeyword::If;
  if (h == k.elseif && starts_with(text, length, "elseif ")) return BlockKeyword::Elseif;
  if (h == k.else_ && starts_with(text, length, "else")) return BlockKeyword::Else;
  if (h == k.end && starts_with(text, length, "end")) {
    // Only blanks may follow: "end  " closes a block, "end x" gives None.
    int i = 3;
    while (i < length && text[i] == ' ') ++i;
    if (i == length) return BlockKeyword::End;
  }
  if (h == k.do_ && starts_with(text, length, "do ")) return BlockKeyword::Do;
  // A text beginning with "repeat key" opens no block.
  if (h == k.repeat && starts_with(text, length, "repeat ") && !starts_with(text, length, "repeat key"))
    return BlockKeyword::Repeat;
  if (h == k.def && starts_with(text, length, "def ")) return BlockKeyword::Def;
  if (h == k.xdef && starts_with(text, length, "xdef ")) return BlockKeyword::Xdef;
  if (h == k.xml_repeat && starts_with(text, length, "xml.repeat ")) return BlockKeyword::XmlRepeat;
  return BlockKeyword::None;
}
