// [workview.add], [workview.del], [workview.list], the set option WORKVIEW
// and %WorkView.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/line_store.h"
#include "editor/core/host.h"
#include "editor/links/document_commands.h"
#include "editor/links/document_links.h"
#include "editor/workview/workview.h"
#include "editor/command/builtin_calls.h"
#include "editor/document/cursor_motion_commands.h"
#include "platform/codec.h"

namespace {

// The limit applies to listings alone: a longer label is cut to 1023 bytes in its row, while the
// tree keeps it whole.
constexpr std::size_t LABEL_LIMIT = 1023;

bool separator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The next word of text from p (words end at blanks and commas).
std::string next_word(std::string_view text, std::size_t& p) {
  while (p < text.size() && separator(text[p])) ++p;
  const std::size_t start = p;
  while (p < text.size() && !separator(text[p])) ++p;
  // p stays on the separator that ended the word, so the next call reads on from there. For
  // "Tools, Top" the first call returns "Tools" with p at 5, the second skips ", " and returns
  // "Top". At the end of the text the result is empty, which the callers take as a missing
  // argument.
  return std::string(text.substr(start, p - start));
}

// Sets the detail and the error number together and returns -1, so a command can refuse in one
// return statement.
int refuse(const std::string& detail) {
  set_error_detail(detail);
  error_number = ERR_BAD_COMMAND;
  return -1;
}

bool panel_on() { return work_view.exists && work_view.shown; }

void get_work_view(SystemVariable& r) { r.number = panel_on() ? 1 : 0; }

int setopt_WORKVIEW(OptionRow&, int, int state, int) {
  // A state other than 0 or 1 leaves the panel as it is.
  if (state == 1) show_workview_panel(true);
  else if (state == 0) show_workview_panel(false);
  return 0;
}

// Writes the item before its children, indented two blanks a level: at depth 1 an item "Src" with
// data "/src" becomes "  Src ==> /src".
void list_items(const WorkViewItem& item, int depth, std::vector<std::string>& lines) {
  std::string line(static_cast<std::size_t>(depth) * 2, ' ');
  line += item.label.substr(0, LABEL_LIMIT);
  if (!item.data.empty()) line += " ==> " + item.data;
  lines.push_back(line);
  for (const auto& child : item.children) list_items(*child, depth + 1, lines);
}

}  // namespace

int cmd_workview_add(const char*, int) {
  // With the panel hidden or absent the command does nothing and still returns 0, so it raises no
  // error.
  if (!panel_on()) return 0;
  const std::string_view rest = rest_of_command();
  std::size_t p = 0;
  const std::string parent_label = next_word(rest, p);
  const std::string label = next_word(rest, p);
  if (parent_label.empty() || label.empty()) return refuse("[workview.add]");
  if (parent_label == "ROOT") {
    auto item = std::make_unique<WorkViewItem>();
    item->label = label;
    // Appending leaves the indexes of the fixed top-level items alone, which root() in
    // workview_tree.cpp relies on.
    work_view.roots.push_back(std::move(item));
  } else {
    WorkViewItem* parent = find_workview_item(parent_label);
    if (!parent) return refuse("[workview.add] parent not found");
    // The data: the rest of the line after the label.
    while (p < rest.size() && (rest[p] == ' ' || rest[p] == '\t')) ++p;
    // Just one comma is dropped, so a second one belongs to the data. From "Tools, Top, [top]" the
    // data is "[top]".
    if (p < rest.size() && rest[p] == ',') ++p;
    std::string data(rest.substr(std::min(p, rest.size())));
    const std::size_t first = data.find_first_not_of(" \t");
    // Data of blanks alone becomes empty, since substr must not be given npos as its start.
    data = first == std::string::npos ? std::string() : data.substr(first, data.find_last_not_of(" \t") - first + 1);
    auto item = std::make_unique<WorkViewItem>();
    item->label = label;
    item->data = data;
    // A leading "[" decides that opening the item runs the data as a macro instead of treating it
    // as a path.
    item->macro = !data.empty() && data[0] == '[';
    item->parent = parent;
    parent->has_button = true;
    parent->children.push_back(std::move(item));
  }
  if (workview_window.changed) workview_window.changed();
  return 0;
}

int cmd_workview_del(const char*, int) {
  if (!panel_on()) return 0;
  const std::string_view rest = rest_of_command();
  std::size_t p = 0;
  const std::string parent_label = next_word(rest, p);
  const std::string name = next_word(rest, p);
  if (parent_label.empty() || name.empty()) return refuse("[workview.del]");
  std::vector<std::unique_ptr<WorkViewItem>>* siblings = &work_view.roots;
  if (parent_label != "ROOT") {
    WorkViewItem* parent = find_workview_item(parent_label);
    if (!parent) return refuse("[workview.del] parent not found");
    siblings = &parent->children;
  }
  const std::size_t before = siblings->size();
  // Removes each direct child of that label, not just the first, and everything below it. Deeper
  // descendants with the same label elsewhere stay.
  std::erase_if(*siblings, [&](const std::unique_ptr<WorkViewItem>& i) { return i->label == name; });
  if (siblings->size() == before) return refuse("[workview.del] child not found");
  if (workview_window.changed) workview_window.changed();
  return 0;
}

// Unlike add and del, this also lists a tree whose panel is hidden. The rows are collected before
// the document opens, so they show the tree as it was when the command ran.
int cmd_workview_list(const char*, int) {
  std::size_t p = 0;
  const std::string wanted = next_word(rest_of_command(), p);
  std::vector<std::string> lines;
  if (wanted.empty() || wanted == "ROOT") {
    for (const auto& root : work_view.roots) list_items(*root, 0, lines);
  } else {
    const WorkViewItem* item = find_workview_item(wanted);
    if (!item) return refuse("[workview.list] " + platform::utf8_to_big5("找不到指定項目"));
    list_items(*item, 0, lines);
  }
  commit_current_line();
  Document* doc = open_fresh_document(".WorkView");
  if (!doc) return -1;
  seek_line(*doc, 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The fresh document is taken to hold one line already: the first row replaces it and the
    // others follow, so no blank line is left at the top.
    if (i == 0) replace_line(*doc, lines[i].data(), static_cast<int>(lines[i].size()));
    else append_line(*doc, lines[i].data(), static_cast<int>(lines[i].size()));
  }
  seek_line(*doc, 0);
  load_current_line(*doc);
  call_builtin_quietly(cmd_top, "top");
  return 0;
}

void register_workview_commands() {
  set_option_handler("WORKVIEW", setopt_WORKVIEW);
  set_system_variable_getter("WorkView", get_work_view);
}
