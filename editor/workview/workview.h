#pragma once
// The work view: an explorer tree beside the edit window with the open
// documents, the recently opened files, the desktop and documents folders,
// the mounted file systems, the network (empty here) and the favourites.
// Expanding an item lists what it holds; opening one opens the file, lists
// the folder or runs the item's macro. Macros add, delete and list items
// with [workview.add], [workview.del] and [workview.list]. The tree is kept
// here; the front end shows it in a dock.
#include <memory>
#include <string>
#include <vector>

constexpr int WORKVIEW_FOLDER = 2;

struct WorkViewItem {
  std::string label;        // Big5
  std::string data;         // a path, a macro text, or empty
  bool macro = false;       // data is a macro a [workview.add] gave
  int flags = 0;            // WORKVIEW_FOLDER for a folder
  bool has_button = false;  // can be expanded
  bool expanded = false;
  WorkViewItem* parent = nullptr;
  std::vector<std::unique_ptr<WorkViewItem>> children;
};

struct WorkView {
  bool exists = false;  // created by the first WORKVIEW ON, until closed
  bool shown = false;
  std::vector<std::unique_ptr<WorkViewItem>> roots;
};
extern WorkView work_view;

// What the front end does with the panel: show or hide its window, and
// rebuild what it shows after the tree changed.
struct WorkViewWindow {
  void (*show)(bool on) = nullptr;
  void (*changed)() = nullptr;
};
extern WorkViewWindow workview_window;

// The seven top-level items.
enum WorkViewRoot { OPEN_DOCUMENTS, RECENT_FILES, DESKTOP, DOCUMENTS, COMPUTER, NETWORK, FAVOURITES };
const std::string& workview_root_label(WorkViewRoot root);

// Creates the panel's tree when it does not exist yet.
void create_workview_panel();
// Shows (WORKVIEW ON) or hides (OFF) the panel.
void show_workview_panel(bool on);
// The user closed the panel: the first time asks whether it is to start
// closed; then the tree goes.
void close_workview_panel();
// Fills an item being opened (the open documents and recent files afresh,
// other items once) and marks it expanded.
void expand_workview_item(WorkViewItem* item);
void collapse_workview_item(WorkViewItem* item);
// Opens an item: a folder is listed, a macro run, a file opened. -1 when the
// item has nothing to open.
int open_workview_item(WorkViewItem* item);
// The first item of that label, depth first from the first top-level item.
WorkViewItem* find_workview_item(const std::string& label);

int cmd_workview_add(const char* text, int length);
int cmd_workview_del(const char* text, int length);
int cmd_workview_list(const char* text, int length);

// Where the mounts are read from (tests point it at a table of their own).
extern std::string workview_mount_table;
// Installs the set option WORKVIEW and %WorkView (init_workview calls it).
void register_workview_commands();
// Start state: no panel; the set option WORKVIEW, %WorkView and the
// document hooks installed.
void init_workview();
