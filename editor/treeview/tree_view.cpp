/*
 * Reads an indented text file into a flat list of items linked by parent index and hands it to
 * whatever window function is installed. cmd_treeview fills a TreeViewRequest from the command's
 * words, turns an XML file into a tree file by running two macros, then reads the file and passes
 * the bytes to parse_tree_text. The window outlives the command, so the user's pick comes back
 * later through treeview_chosen or treeview_cancelled, which store it in
 * command_results.string_value.
 */
#include "editor/treeview/tree_view.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/macro_quote.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/core/host.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

void (*treeview_window)(const TreeViewRequest&) = nullptr;

namespace {

// Only s is folded to upper case, so the prefix must be written in capitals: "/expand" matches
// "/EXPAND", but a prefix "/expand" would match nothing.
bool begins_with_ignoring_case(const std::string& s, const char* prefix) {
  for (std::size_t k = 0; prefix[k]; ++k)
    if (k >= s.size() || std::toupper(static_cast<unsigned char>(s[k])) != prefix[k]) return false;
  return true;
}

// "/W=w,h", "/W=x,y,w,h" or "/WC=w,h".
void take_geometry(const std::string& word, TreeViewRequest& r) {
  const bool centred = begins_with_ignoring_case(word, "/WC=");
  std::string numbers = word.substr(centred ? 4 : 3);
  std::vector<int> v;
  // The test is <= so that an empty last field still counts: "10," yields 10 and 0.
  for (std::size_t p = 0; p <= numbers.size();) {
    std::size_t comma = numbers.find(',', p);
    if (comma == std::string::npos) comma = numbers.size();
    v.push_back(std::atoi(numbers.substr(p, comma - p).c_str()));
    p = comma + 1;
  }
  if (centred && v.size() == 2) {
    r.centred = true;
    r.width = v[0];
    r.height = v[1];
  } else if (!centred && v.size() == 2) {
    r.width = v[0];
    r.height = v[1];
  } else if (!centred && v.size() == 4) {
    r.x = v[0];
    r.y = v[1];
    r.width = v[2];
    r.height = v[3];
  }
}

std::string word_at(int n) {
  if (n >= argument_count()) return {};
  const char* w = argument_text(n);
  return w ? w : "";
}

}  // namespace

// One pass over the lines, each placed by comparing its indentation with the item kept before it.
// A parent therefore stands earlier in items than its children.
TreeFile parse_tree_text(const std::string& bytes) {
  TreeFile tree;
  int previous = -1;
  for (std::size_t p = 0; p < bytes.size();) {
    std::size_t end = bytes.find('\n', p);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(p, end - p);
    p = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A single ";" makes a comment only in the first column; after a blank it is item text.
    // Further in, ";;" is needed.
    if (line.empty() || line[0] == ';') continue;
    const std::size_t comment = line.find(";;");
    if (comment != std::string::npos) line.resize(comment);
    std::size_t indent = 0;
    while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) ++indent;
    std::string text = line.substr(indent);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (text.empty()) continue;
    if (begins_with_ignoring_case(text, "TITLE=")) {
      tree.caption = text.substr(6);
      continue;
    }
    TreeItem item;
    item.text = text.substr(0, TREE_TEXT_LIMIT);
    item.indent = static_cast<int>(indent);
    if (previous >= 0) {
      const TreeItem& prev = tree.items[static_cast<std::size_t>(previous)];
      if (item.indent > prev.indent) {
        // previous stays on the last kept item, so the lines that follow are measured against that
        // one and not against the skipped line.
        if (prev.level + 1 > TREE_LEVEL_LIMIT) continue;  // no 32nd level: the line is skipped
        item.parent = previous;
        item.level = prev.level + 1;
      } else if (item.indent == prev.indent) {
        item.parent = prev.parent;
        item.level = prev.level;
      } else {
        // Outwards from the parent, to the first item indented no more.
        int a = prev.parent;
        // The ancestor found becomes a sibling, not the parent. With indents 0, 4, 2 the third
        // line passes no ancestor, stops at the first item (0 <= 2) and takes its parent -1 and
        // level 0.
        while (a >= 0 && tree.items[static_cast<std::size_t>(a)].indent > item.indent)
          a = tree.items[static_cast<std::size_t>(a)].parent;
        // None: the line joins the top level.
        item.parent = a >= 0 ? tree.items[static_cast<std::size_t>(a)].parent : -1;
        item.level = a >= 0 ? tree.items[static_cast<std::size_t>(a)].level : 0;
      }
    }
    tree.widest_line = std::max(tree.widest_line, static_cast<int>(line.size()));
    tree.items.push_back(std::move(item));
    previous = static_cast<int>(tree.items.size()) - 1;
  }
  return tree;
}

int cmd_treeview(const char*, int) {
  if (argument_count() < 2 || word_at(1).empty()) {
    set_error_detail("[treeview]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  editor_host().redraw_window();
  TreeViewRequest r;
  r.path = word_at(1);
  // An XML file is first turned into a tree file by the XML commands.
  if (r.path.size() > 4 && begins_with_ignoring_case(r.path.substr(r.path.size() - 4), ".XML")) {
    const std::string tree_file = platform::name_from_system((platform::temp_folder() / "tmp.tree").string());
    // Both the macro's result and error_number must be zero; otherwise the command ends here and
    // no window is called.
    if (run_macro(("[xml.load " + quote_macro_argument(r.path) + "]").c_str()) != 0 || error_number != 0) return -1;
    if (run_macro(("[xml.tree " + quote_macro_argument(tree_file) + " /HeadAsTitle]").c_str()) != 0 ||
        error_number != 0)
      return -1;
    r.path = tree_file;
  }
  int first_option = 0;
  const int words = argument_count();
  // Options may start at word 2 or, when word 2 is a title, at word 3. With first_option left at 0
  // the loop below does not run.
  if (words > 2 && word_at(2).rfind('/', 0) == 0) {
    first_option = 2;
  } else if (words > 3 && word_at(3).rfind('/', 0) == 0) {
    r.caption = word_at(2);
    first_option = 3;
  }
  for (int n = first_option; first_option > 0 && n < words && n < ARGUMENT_REST; ++n) {
    const std::string w = word_at(n);
    if (w.empty() || w[0] != '/') continue;
    if (begins_with_ignoring_case(w, "/EXPAND")) r.expand = true;
    else if (begins_with_ignoring_case(w, "/W")) take_geometry(w, r);
  }
  fs::path file(platform::name_to_system(r.path));
  std::string bytes;
  bool read = platform::read_whole_file(file, bytes);
  // A relative name not found as given is looked up once more in the program folder.
  if (!read && !file.is_absolute())
    if (const fs::path shipped = platform::find_in_folder(platform::program_folder(), file.string()); !shipped.empty())
      read = platform::read_whole_file(shipped, bytes);
  if (read) {
    r.tree = parse_tree_text(bytes);
    if (r.caption.empty()) r.caption = r.tree.caption;
  } else {
    r.file_missing = true;
    const char* format = message_file_text(1);
    // The path is put in by text replacement, so a percent sign in it is not read as a format.
    std::string detail = format && *format ? format : "%s";
    const std::size_t at = detail.find("%s");
    if (at != std::string::npos) detail.replace(at, 2, r.path);
    set_error_detail(detail);
    error_number = ERR_BAD_COMMAND;
    editor_host().message_box_ok(detail, "TREEVIEW");
  }
  // Also reached when the file could not be read: the window then gets an empty tree with
  // file_missing set.
  if (treeview_window) treeview_window(r);
  return read ? 0 : -1;
}

void treeview_chosen(const std::string& text) { command_results.string_value = text.substr(0, TREE_TEXT_LIMIT); }
void treeview_cancelled() { command_results.string_value = "NULL"; }
