#pragma once
// [treeview file [title] [/expand] [/W=x,y[,w,h]]]: a text file whose
// lines are indented into a tree, shown in a modeless tree dialog; the
// line the user picks becomes %String ("NULL" when cancelled).
#include <string>
#include <vector>

constexpr int TREE_LEVEL_LIMIT = 31;  // levels below the top level
constexpr std::size_t TREE_TEXT_LIMIT = 1024;

struct TreeItem {
  std::string text;  // Big5, without its indentation
  int parent = -1;   // index of the parent item, -1 at the top level
  int level = 0;     // 0 at the top level
  int indent = 0;    // leading blanks of its line
};

struct TreeFile {
  std::string caption;  // from a "TITLE=" line
  std::vector<TreeItem> items;
  int widest_line = 0;  // bytes of the longest item line, indentation included
};

// The tree of the lines of a tree file (Big5 bytes).
TreeFile parse_tree_text(const std::string& bytes);

struct TreeViewRequest {
  std::string path;      // Big5
  std::string caption;   // from the command; the file's TITLE= wins when this is empty
  bool expand = false;
  bool centred = false;  // /WC=
  int x = -1, y = -1, width = -1, height = -1;
  TreeFile tree;
  bool file_missing = false;
};

int cmd_treeview(const char* text, int length);
// The dialog's outcome: the chosen item's text, or "NULL" when cancelled.
void treeview_chosen(const std::string& text);
void treeview_cancelled();

// The modeless window, installed by the front end; a new request replaces
// an open dialog. Unset (no window), the tree is read and nothing is shown.
extern void (*treeview_window)(const TreeViewRequest& request);
