// The list of open documents ".MEMORY_DIR", and [dir.load] and
// [dir.delete], which act on it or on a folder listing.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/links/file_hooks.h"
#include "editor/command/big5_strings.h"
#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/list_documents.h"
#include "editor/links/document_commands.h"
#include "editor/links/document_links.h"
#include "editor/links/save_quit.h"
#include "editor/listings/listing_state.h"
#include "editor/listings/listings.h"

// Neither listing header declares this; the folder-listing branch of [dir.delete] hands over to it
// and returns its result.
int delete_marked_entries();

namespace {

constexpr int MSG_NAME_HEADING = 126;
constexpr int MSG_COUNTS_HEADING = 127;

bool in_memory_dir() { return current_document && current_document->name == ".MEMORY_DIR"; }

// Overwrites rather than inserts: no more bytes are replaced than text has, and the string grows
// only where text runs past its end. With s "ab", column 4 and text "xy" the result is "ab  xy".
void put_at(std::string& s, std::size_t column, const std::string& text) {
  if (s.size() < column) s.append(column - s.size(), ' ');
  s.replace(column, std::min(text.size(), s.size() - column), text);
}

// The document named on line n of the list: the name column (its width
// read from the "=" run of line 1), without the modified mark.
std::string listed_name(int n) {
  Document& doc = *current_document;
  if (n < 2) return std::string();
  const std::string rule = document_line(doc, 1);
  const std::size_t run = rule.find(' ');
  // With a longest name of 10 bytes the rule starts with 12 "=", so run is 12 and width 11.
  // Columns 0 to 10 are taken and the modified mark in column 11 stays out. A rule without a
  // usable blank counts as name column over its whole length.
  const std::size_t width = run == std::string::npos || run < 2 ? rule.size() : run - 1;
  std::string name = document_line(doc, n).substr(0, width);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (!name.empty() && name.back() == '*') name.pop_back();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  return name;
}

// The leading blank and the ten-wide fields put both numbers under the two runs of ten "=" in the
// rule.
std::string counts(std::int64_t bytes, std::int64_t lines) {
  char out[64];
  format_text(out, sizeof out, " %-10l %-10l", {bytes, lines});
  return out;
}

}  // namespace

int cmd_mdir(const char*, int) {
  commit_current_line();
  Document* list = open_fresh_document(".MEMORY_DIR");
  if (!list) return -1;
  // P is the length of the longest name, the list's own included, and fixes every column: mark at
  // P + 1, counts from P + 2. listed_name gets the width back from the rule, so the rule and these
  // offsets must change together.
  std::size_t P = 0;
  for (Document* d = list->next; d && d != list; d = d->next) P = std::max(P, d->name.size());
  P = std::max(P, list->name.size());
  std::vector<std::string> lines;
  std::string heading = message_file_text(MSG_NAME_HEADING);
  put_at(heading, P + 4, message_file_text(MSG_COUNTS_HEADING));
  lines.push_back(heading);
  const std::string rule = std::string(P + 2, '=') + " ========== ==========";
  lines.push_back(rule);
  // The walk starts behind the list and goes round the ring, so the list's own row comes last and
  // ends the loop.
  for (Document* d = list->next; d; d = d->next) {
    std::string line = d->name;
    if (d != list && is_document_modified(d)) put_at(line, P + 1, "*");
    const std::int64_t bytes = d == list ? list->total_bytes + static_cast<std::int64_t>(rule.size()) - 2
                                         : static_cast<std::int64_t>(d->total_bytes) - 2;
    put_at(line, P + 2, counts(bytes, d->line_count));
    lines.push_back(line);
    if (d == list) break;
  }
  fill_document(*list, lines, 2);
  clear_message_line();
  return 0;
}

// Only the name column of the row is read, so a row that [dir.delete] marked as QUIT still works:
// its document is no longer found open, and edit_document opens it by name.
int cmd_dir_load(const char*, int) {
  if (in_memory_dir()) {
    commit_current_line();
    const std::string name = listed_name(current_document->current_line);
    if (name.empty()) return 0;
    if (Document* open = find_document_by_name(name)) {
      switch_document(open);
      return 0;
    }
    return edit_document(name) ? 0 : -1;
  }
  if (current_listing_info()) open_listing_entry();
  return 0;
}

int cmd_dir_delete(const char*, int) {
  if (in_memory_dir()) {
    commit_current_line();
    Document& list = *current_document;
    const int n = list.current_line;
    const std::string name = listed_name(n);
    Document* doc = name.empty() ? nullptr : find_document_by_name(name);
    // A row whose document is already closed finds nothing here, and the list never closes itself;
    // both count as success.
    if (!doc || doc == current_document) return 0;
    // A document with unsaved changes is asked about as [q] asks; it
    // closes only when the answer lets it.
    const int answer = ask_quit_modified(*doc);
    if (answer == 0 || answer == 'N') return 0;
    if (answer == 'S') {
      // cmd_save works on the current document, so the document takes the list's place for the
      // save. The list comes back before the result is looked at, so a failed save leaves the user
      // in the list with the document still open.
      switch_document(doc);
      const int saved = cmd_save(nullptr, -1);
      switch_document(&list);
      if (saved != 0) return -1;
    }
    // Read while doc still exists, and after a possible save, so the hook below hears only of
    // documents that close with changes unsaved.
    const bool modified = is_document_modified(doc) != 0;
    listing_document_closing(doc);
    free_document(doc);
    switch_document(&list);
    if (modified && file_hooks.note_modified_document_closed) file_hooks.note_modified_document_closed();
    // The row is marked, not removed, so the rows below keep their line numbers.
    set_document_line(list, n, document_line(list, n) + " <<=== QUIT");
    return 0;
  }
  if (current_listing_info()) return delete_marked_entries();
  return 0;
}
