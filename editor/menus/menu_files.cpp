// Reading MENU.LST, the .m2d files and the pop-up files. Each menu being
// filled is a level; a level remembers the indentation of the line that
// opened it and the menu that holds its items. A POPUP line opens a
// sub-menu whose items the next line's indentation starts.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/menus/menu_model.h"
#include "editor/shell/selection_menu.h"
#include "platform/folders.h"

namespace {

constexpr std::size_t LINE_LIMIT = 4095;
constexpr int MAX_DEPTH = 8;  // sub-menus below the top-level (or pop-up) menu

int char_bytes(const std::string& s, std::size_t i) {
  return static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size() ? 2 : 1;
}

struct Level {
  int indent = 0;
  MenuNode* menu = nullptr;  // the menu that holds this level's items
};

class Reader {
 public:
  Reader(bool bar_file, MenuNode& top, MenuBuilder& builder) : bar_(bar_file), top_(top), builder_(builder) {
    levels_[0].menu = bar_file ? nullptr : &top;
    current_ = bar_file ? nullptr : &top;
  }

  void line(std::string text) {
    if (text.size() > LINE_LIMIT) text.resize(LINE_LIMIT);
    if (!strip_list_comment(text)) return;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    if (text.empty()) return;
    const bool blank_first = text[0] == ' ' || text[0] == '\t';
    if (bar_ && !blank_first) {
      title(text);
      return;
    }
    if (!current_) return;  // items before any title have no menu
    item(text);
  }

 private:
  void title(const std::string& text) {
    auto menu = std::make_unique<MenuNode>();
    menu->kind = MenuNode::SUBMENU;
    menu->label = text;
    current_ = menu.get();
    top_.children.push_back(std::move(menu));
    level_ = 0;
    levels_[0].menu = current_;
    after_popup_ = false;
  }

  void item(const std::string& text) {
    int indent = 0;
    while (indent < static_cast<int>(text.size()) && (text[static_cast<std::size_t>(indent)] == ' ' || text[static_cast<std::size_t>(indent)] == '\t'))
      ++indent;
    // 1. The first item of a menu opens its level.
    if (level_ == 0 || after_popup_) {
      if (level_ < MAX_DEPTH + 1) ++level_;
      levels_[level_].indent = indent;
      levels_[level_].menu = current_;
    }
    // 2. The hint.
    std::string visible = text;
    std::string hint;
    bool has_hint = false;
    const std::size_t mark = text.find("#==>");
    if (mark != std::string::npos) {
      visible = text.substr(0, mark);
      std::size_t h = mark + 4;
      while (h < text.size() && (text[h] == ' ' || text[h] == '\t')) ++h;
      hint = text.substr(h);
      has_hint = true;
    }
    // 3. A sub-menu.
    if (visible.find("POPUP") != std::string::npos) {
      if (indent < levels_[level_].indent && level_ > 1) --level_;
      auto sub = std::make_unique<MenuNode>();
      sub->kind = MenuNode::SUBMENU;
      sub->label = item_label(visible, true);
      MenuNode* holder = levels_[level_].menu;
      MenuNode* made = sub.get();
      if (bar_ && has_hint && !builder_.full()) builder_.take_record(holder, made, "[null]", &hint);
      holder->children.push_back(std::move(sub));
      current_ = made;
      // Deeper than the level stack allows: the sub-menu's items go on at
      // this level's place.
      after_popup_ = level_ <= MAX_DEPTH;
      if (!after_popup_) levels_[level_].menu = made;
      return;
    }
    // 4. One level back when the line is indented less.
    if (indent < levels_[level_].indent && level_ > 1) {
      --level_;
      current_ = levels_[level_].menu;
    }
    // 5. A separator, an item, or nothing.
    std::size_t first = static_cast<std::size_t>(indent);
    if (first < visible.size() && visible[first] == '.') {
      auto sep = std::make_unique<MenuNode>();
      sep->kind = MenuNode::SEPARATOR;
      current_->children.push_back(std::move(sep));
      after_popup_ = false;
      return;
    }
    const std::size_t comma = visible.find(',');
    if (comma == std::string::npos) return;  // the POPUP state stays for the next line
    after_popup_ = false;
    if (builder_.full()) return;
    std::size_t m = comma + 1;
    while (m < visible.size() && (visible[m] == ' ' || visible[m] == '\t')) ++m;
    auto node = std::make_unique<MenuNode>();
    node->kind = MenuNode::ITEM;
    node->label = item_label(visible, false);
    MenuNode* made = node.get();
    current_->children.push_back(std::move(node));
    if (builder_.take_record(current_, made, visible.substr(m), has_hint ? &hint : nullptr) < 0)
      current_->children.pop_back();
  }

  bool bar_;
  MenuNode& top_;
  MenuBuilder& builder_;
  Level levels_[MAX_DEPTH + 2];
  int level_ = 0;
  MenuNode* current_ = nullptr;
  bool after_popup_ = false;
};

}  // namespace

std::string item_label(const std::string& visible, bool popup_line) {
  std::size_t i = 0;
  while (i < visible.size() && (visible[i] == ' ' || visible[i] == '\t')) ++i;
  if (i >= visible.size()) return "&";
  const std::size_t end = popup_line ? visible.rfind(',') : visible.find(',');
  std::string body = visible.substr(i, end == std::string::npos || end < i ? std::string::npos : end - i);
  if (popup_line && end == std::string::npos) {
    const std::size_t p = body.find("POPUP");
    if (p != std::string::npos) body.resize(p);
    while (!body.empty() && body.back() == ' ') body.pop_back();
  }
  if (body.empty()) return "&";
  const int letter = char_bytes(body, 0);
  std::string label = "&" + body.substr(0, static_cast<std::size_t>(letter));
  if (body.size() > static_cast<std::size_t>(letter)) {
    const int sep = char_bytes(body, static_cast<std::size_t>(letter));
    label += ' ';
    if (body.size() > static_cast<std::size_t>(letter + sep)) label += body.substr(static_cast<std::size_t>(letter + sep));
  }
  return label;
}

bool read_menu_file(const std::string& path, bool bar_file, MenuNode& top, MenuBuilder& builder) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  Reader reader(bar_file, top, builder);
  std::string line;
  while (std::getline(in, line)) {
    if (builder.full()) break;
    reader.line(line + "\n");
  }
  return true;
}

std::string find_menu_file(const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty()) return {};
  std::error_code ec;
  const fs::path given(name);
  if (given.is_absolute()) return fs::is_regular_file(given, ec) ? given.string() : std::string();
  // A name with a folder in it ("./my.pop") is the file the macro names.
  if (given.has_parent_path())
    return fs::is_regular_file(given, ec) ? fs::absolute(given, ec).lexically_normal().string() : std::string();
  // A bare name is one of the editor's own menus, looked for where the
  // profile is: never in the current folder, which may be any folder a
  // document was opened from, and whose edit.pop would run its macros at
  // a right click.
  const fs::path data = platform::find_data_file(name);
  return data.empty() ? std::string() : data.string();
}
