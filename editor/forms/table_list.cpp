/*
 * Keeps a text list that pairs template names with table shapes. A shape comes from one scan that
 * notes the corner glyphs and adds up the kinds of the others. The same five numbers are written
 * when a table is entered and compared for equality when the table at the cursor is looked up, so
 * a change to the scan or to the order of the numbers makes existing entries stop matching. Saving
 * a definition updates the list first and only then redirects the target and the document's name.
 */
#include "editor/forms/table_list.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "common/box_style.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/shell/prompts.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/journal_line_edits.h"
#include "editor/forms/form_scan.h"
#include "editor/links/document_links.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

constexpr const char* TABLE_LIST = "TABLE.LST";
constexpr int MSG_SAVE_TABLE_QUESTION = 95;
constexpr int MSG_TABLE_LIST_FAILED = 161;
constexpr int MSG_TABLE_RENAMED = 162;

struct Corner {
  bool set = false;
  int line = 0, column = 0;
  void put(int l, int c) {
    set = true;
    line = l;
    column = c;
  }
};

// The widths only pad and never cut: five numbers of up to 11 characters, the blanks, the newline
// and the NUL need 62 bytes at most. A.TAB with 4, 18, 4, 18, 30 gives "A.TAB   4  18   4  18
// 30".
std::string format_list_line(const std::string& name, const TableSignature& s) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %3d %3d %3d %3d %4d\n", s[0], s[1], s[2], s[3], s[4]);
  return name + numbers;
}

// A list line's name and numbers; false when it has fewer than six words.
bool parse_list_line(const std::string& line, std::string& name, TableSignature& s) {
  std::istringstream in(line);
  if (!(in >> name)) return false;
  for (int& n : s)
    if (!(in >> n)) return false;
  return true;
}

// Cuts after the last slash of either kind; a path without one is returned whole.
std::string file_part(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace

std::optional<TableSignature> table_signature(Document& doc, int first, int last) {
  const box::BoxStyleTable& table = box::BoxStyleTable::standard();
  Corner top_left, top_right, bottom_left, bottom_right;
  int sum = 0;
  for (int n = first; n < doc.line_count; ++n) {
    if (last != 0 && n > last) break;
    const std::string text = read_line_text(doc, n);
    bool glyphs = false;
    for (std::size_t c = 0; c < text.size();) {
      const box::BoxGlyph g = table.classify_at(text, c);
      // A high byte with a successor is stepped over as a pair, so its second byte is never
      // classified on its own.
      const std::size_t w = static_cast<unsigned char>(text[c]) >= 0x80 && c + 1 < text.size() ? 2 : 1;
      const int column = static_cast<int>(c);
      c += w;
      if (!g.found()) continue;
      glyphs = true;
      switch (g.kind) {
        case box::kTopLeft:
          // The first top-left corner stays, while the other three corners are overwritten by
          // later ones and so end at the last seen.
          if (!top_left.set) top_left.put(n, column);
          break;
        case box::kLeftT:
          // On the first scanned line a left T stands in for the top-left corner; further down it
          // is a provisional bottom-left that a later T or corner replaces.
          if (n == first) top_left.put(n, column);
          else bottom_left.put(n, column);
          break;
        case box::kRightT:
          if (n == first) top_right.put(n, column);
          else bottom_right.put(n, column);
          break;
        case box::kBottomLeft: bottom_left.put(n, column); break;
        case box::kBottomRight: bottom_right.put(n, column); break;
        case box::kTopRight: top_right.put(n, column); break;
        default: break;
      }
      if (!box::is_corner_kind(g.kind)) sum += g.kind;
    }
    const bool corner_seen = top_left.set || top_right.set || bottom_left.set || bottom_right.set;
    // Lines without glyphs are passed over until a corner has turned up; after that the first such
    // line ends the table.
    if (!glyphs && corner_seen) break;
  }
  if (!top_left.set || !top_right.set || !bottom_left.set || !bottom_right.set) return std::nullopt;
  return TableSignature{bottom_right.line - top_left.line, bottom_right.column - top_left.column,
                        bottom_left.line - top_right.line, top_right.column - bottom_left.column, sum};
}

int lookup_table_list(std::string& name) {
  const int top = find_table_top();
  if (top == -1) return -2;
  if (top == 0) return -1;
  Document& doc = *current_document;
  // find_table_top has moved the cursor to the table's first line, so the scan starts there.
  const std::optional<TableSignature> wanted = table_signature(doc, doc.current_line, 0);
  if (!wanted) return -2;
  const std::filesystem::path list = platform::find_data_file(TABLE_LIST);
  std::string bytes;
  if (list.empty() || !platform::read_whole_file(list, bytes)) return 0;
  std::istringstream in(bytes);
  std::string line, listed;
  TableSignature s{};
  while (std::getline(in, line)) {
    // The first entry with an equal shape wins, and name is left untouched unless one matches.
    if (parse_list_line(line, listed, s) && s == *wanted) {
      name = listed;
      return 1;
    }
  }
  return 0;
}

int update_table_list(Document& doc, std::string_view path) {
  // The line being edited must be back in the document before the scan reads it.
  commit_current_line();
  const std::optional<TableSignature> s = table_signature(doc, 0, doc.line_count - 1);
  if (!s) return -1;
  const std::string name = file_part(path);
  const std::string entry = format_list_line(name, *s);
  // The line of this very name is replaced (another name that merely
  // begins with it keeps its own line); a new name is added at the end.
  const bool written = platform::update_file_atomically(platform::writable_data_file(TABLE_LIST), [&](std::string& bytes) {
    std::string out;
    bool replaced = false;
    std::istringstream in(bytes);
    std::string line, listed;
    while (std::getline(in, line)) {
      // Without this a carriage return would be copied into the rewritten line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::istringstream words(line);
      if (!replaced && words >> listed && listed == name) {
        out += entry;
        replaced = true;
      } else {
        out += line + "\n";
      }
    }
    if (!replaced) out += entry;
    // An unchanged list is reported as false, with bytes left alone.
    if (out == bytes) return false;
    bytes = out;
    return true;
  });
  return written ? 0 : -1;
}

int save_table_definition(Document& doc, std::string& target) {
  const int answer = ask_choice_key(MSG_SAVE_TABLE_QUESTION, "YN", 'Y');
  if (answer == 0) return -1;
  if (answer != 'Y') return 0;
  std::error_code ec;
  const std::filesystem::path folder = platform::settings_folder() / "table";
  // With the error code a failure does not throw, and a folder that already exists is no error.
  std::filesystem::create_directories(folder, ec);
  const std::string place = platform::name_from_system((folder / platform::name_to_system(file_part(target))).string());
  // On failure target and the document's name are still the old ones, so the save goes on to the
  // place first asked for.
  if (update_table_list(doc, place) != 0) {
    set_pending_message(MSG_TABLE_LIST_FAILED);
    return 0;
  }
  set_pending_message(MSG_TABLE_RENAMED);
  target = place;
  doc.name = place;
  return 0;
}
