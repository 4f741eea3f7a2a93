// The work view's tree: its top-level items, what expanding an item lists,
// opening an item, and the panel's life.
#include <mntent.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/command/variables.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/links/file_log.h"
#include "editor/links/main_ini.h"
#include "editor/listings/listings.h"
#include "editor/menus/toolbar.h"
#include "editor/shell/status_line.h"
#include "editor/weblinks/favourites.h"
#include "editor/workview/workview.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

WorkView work_view;
WorkViewWindow workview_window;
std::string workview_mount_table = "/proc/self/mounts";

namespace {

// The order must match WorkViewRoot, whose values index this table once it is converted to Big5.
const char* const ROOT_LABELS[] = {"目前編輯的檔案", "最近開啟的檔案", "桌面", "我的文件夾", "我的電腦", "網路上的芳鄰", "我的最愛"};

void changed() {
  if (workview_window.changed) workview_window.changed();
}

std::string big5_name(const fs::path& p) { return platform::name_from_system(p.string()); }

// A path that ends in a slash is kept whole, so "/" still gets a label; "/home/a.txt" gives
// "a.txt".
std::string name_part(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

// The returned pointer stays good while siblings are added or sorted, because the vector moves the
// unique_ptrs and not the items. It ends when the item is erased or the children are cleared.
WorkViewItem* add_item(WorkViewItem* parent, const std::string& label, const std::string& data, bool folder) {
  auto item = std::make_unique<WorkViewItem>();
  item->label = label;
  item->data = data;
  item->flags = folder ? WORKVIEW_FOLDER : 0;
  item->has_button = folder;
  item->parent = parent;
  parent->children.push_back(std::move(item));
  return parent->children.back().get();
}

// A path as an item: its name part as the label.
void add_path_item(WorkViewItem* parent, const std::string& path, bool folder) {
  add_item(parent, name_part(path), path, folder);
}

std::string lower(std::string s) {
  // The cast is needed because tolower is undefined for negative char values. Working by bytes can
  // also change the second byte of a Big5 character, so the result serves for comparing and must
  // not become a label.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Folders before files, then by name without regard to case.
void sort_children(WorkViewItem* parent) {
  std::stable_sort(parent->children.begin(), parent->children.end(), [](const auto& a, const auto& b) {
    if (a->flags != b->flags) return a->flags > b->flags;
    return lower(a->label) < lower(b->label);
  });
}

void add_folder_entries(WorkViewItem* parent, const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return;  // a folder that cannot be read adds nothing
  for (const fs::directory_entry& entry : it) {
    std::error_code e;
    // With the error code an entry whose type cannot be read counts as a file instead of throwing.
    // A link to a folder counts as a folder.
    const bool is_folder = entry.is_directory(e);
    add_path_item(parent, big5_name(entry.path()), is_folder);
  }
  sort_children(parent);
}

// Mounted file systems: local disks, optical discs and network shares,
// with a description after two blanks.
void add_drives(WorkViewItem* parent) {
  FILE* table = ::setmntent(workview_mount_table.c_str(), "r");
  if (!table) return;
  while (const mntent* m = ::getmntent(table)) {
    // getmntent may reuse its buffer on the next call, so the fields are copied first.
    const std::string type = m->mnt_type, device = m->mnt_fsname, dir = m->mnt_dir;
    std::string description;
    // The file system type is tested before the device: a disc mounted from /dev/sr0 would
    // otherwise match "/dev/" and be described as a hard disk.
    if (type == "iso9660" || type == "udf") description = "光碟機";
    else if (type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "fuse.sshfs") description = device;
    else if (device.rfind("/dev/", 0) == 0 || dir == "/") description = "硬式磁碟機";
    else continue;  // proc, sysfs, tmpfs and the like hold no user files
    const std::string label = platform::name_from_system(dir) + "  " + platform::utf8_to_big5(description);
    // The data is the mount folder alone, since expanding and opening use it as a path; the
    // description is only in the label.
    add_item(parent, label, platform::name_from_system(dir), true);
  }
  ::endmntent(table);
  std::stable_sort(parent->children.begin(), parent->children.end(),
                   [](const auto& a, const auto& b) { return a->label < b->label; });
}

// Finds a top-level item by position, not by label, and gives null while the tree has not been
// created.
WorkViewItem* root(WorkViewRoot r) {
  return work_view.roots.size() > static_cast<std::size_t>(r) ? work_view.roots[static_cast<std::size_t>(r)].get() : nullptr;
}

void fill_open_documents(WorkViewItem* item) {
  item->children.clear();
  if (!current_document) return;
  Document* d = current_document;
  // The documents form a ring, so the walk starts at the current one and ends on coming back to
  // it, or at a null link.
  do {
    add_path_item(item, d->name, false);
    d = d->next;
  } while (d && d != current_document);
}

void fill_recent_files(WorkViewItem* item) {
  item->children.clear();
  if (!file_log.loaded) load_file_log();
  // Sorts a copy so that the log keeps its own order. Times are compared as text, greatest first,
  // and equal ones stay in log order.
  std::vector<FileLogEntry> rows = file_log.rows;
  std::stable_sort(rows.begin(), rows.end(), [](const FileLogEntry& a, const FileLogEntry& b) { return a.time_text > b.time_text; });
  for (std::size_t i = 0; i < rows.size() && i < 10; ++i) add_path_item(item, rows[i].path, false);
}

void document_added(const std::string& name) {
  WorkViewItem* open = root(OPEN_DOCUMENTS);
  // A collapsed branch needs no update, because expanding it fills it afresh.
  if (!work_view.exists || !open || !open->expanded) return;
  add_path_item(open, name, false);
  changed();
}

void document_removed(const std::string& name) {
  WorkViewItem* open = root(OPEN_DOCUMENTS);
  if (!work_view.exists || !open || !open->expanded) return;
  auto& c = open->children;
  // Matches the full name in data, since two documents from different folders can share a label.
  const auto it = std::find_if(c.begin(), c.end(), [&](const auto& i) { return i->data == name; });
  if (it == c.end()) return;
  c.erase(it);
  changed();
}

// Tests an item, then everything below it, then its next sibling. Labels must match byte for byte,
// and what a folder holds is found only after it has been expanded once.
WorkViewItem* find_in(std::vector<std::unique_ptr<WorkViewItem>>& items, const std::string& label) {
  for (auto& i : items) {
    if (i->label == label) return i.get();
    if (WorkViewItem* found = find_in(i->children, label)) return found;
  }
  return nullptr;
}

}  // namespace

const std::string& workview_root_label(WorkViewRoot r) {
  // Converted on the first call and not changed afterwards, so the returned references stay valid.
  static std::vector<std::string> labels;
  if (labels.empty())
    for (const char* l : ROOT_LABELS) labels.push_back(platform::utf8_to_big5(l));
  return labels[static_cast<std::size_t>(r)];
}

void create_workview_panel() {
  if (work_view.exists) return;
  work_view.roots.clear();
  // Pushing in enum order is what lets root() use the enum value as an index.
  for (int r = OPEN_DOCUMENTS; r <= FAVOURITES; ++r) {
    auto item = std::make_unique<WorkViewItem>();
    item->label = workview_root_label(static_cast<WorkViewRoot>(r));
    item->has_button = true;
    // Of the seven items only this one gets data, so open_workview_item returns -1 for the other
    // six.
    if (r == DOCUMENTS) item->data = big5_name(platform::documents_folder());
    work_view.roots.push_back(std::move(item));
  }
  work_view.exists = true;
  changed();
}

void show_workview_panel(bool on) {
  if (on) create_workview_panel();
  // Turning the panel off before it was ever created changes nothing, not even the toolbar button.
  if (!work_view.exists) return;
  work_view.shown = on;
  if (workview_window.show) workview_window.show(on);
  check_toolbar_dir_button(on ? 1 : 0);
}

void close_workview_panel() {
  const std::string answered = main_ini_string("SET", "WorkView");
  // Both a missing value and the text "NULL" count as not answered yet. Either answer is stored,
  // yes as "0" and no as "1", so later closings do not ask.
  if (answered.empty() || answered == "NULL") {
    const bool yes = editor_host().ask_yes_no(platform::utf8_to_big5("進入Tarvex預設為關閉嗎？"),
                                              platform::utf8_to_big5("檔案總管"));
    main_ini_write("SET", "WorkView", yes ? "0" : "1");
  }
  // Destroys all items, so no WorkViewItem pointer taken earlier may be used after this.
  work_view = WorkView{};
  if (workview_window.show) workview_window.show(false);
  check_toolbar_dir_button(0);
  changed();
}

void expand_workview_item(WorkViewItem* item) {
  if (!item || item->expanded) return;
  if (item == root(OPEN_DOCUMENTS)) fill_open_documents(item);
  else if (item == root(RECENT_FILES)) fill_recent_files(item);
  else if (item->children.empty()) {
    if (item == root(COMPUTER)) add_drives(item);
    else if (item == root(DOCUMENTS)) add_folder_entries(item, platform::documents_folder());
    else if (item == root(DESKTOP)) add_folder_entries(item, platform::desktop_folder());
    else if (item == root(FAVOURITES)) add_folder_entries(item, platform::name_to_system(favourites_folder()));
    else if (item == root(NETWORK)) {
      // No network neighbourhood here: the branch stays empty.
    } else if (!item->data.empty() && !item->macro) {
      // The data is in the engine's encoding and must be turned back into the system's before it
      // is used as a path on disk.
      add_folder_entries(item, platform::name_to_system(item->data));
    }
  }
  item->expanded = true;
  changed();
}

void collapse_workview_item(WorkViewItem* item) {
  // The children stay in memory, and the front end is not notified.
  if (item) item->expanded = false;
}

int open_workview_item(WorkViewItem* item) {
  if (!item || item->data.empty()) return -1;
  // A copy, because the macro may delete this very item with [workview.del]. For the same reason
  // item is not used after the branches below.
  const std::string text = item->data;
  if (item->macro) {
    run_macro(text.c_str());
  } else if (item->has_button) {
    commit_current_line();
    cmd_dir(expand_file_pattern(text, true).c_str(), -1);
  } else {
    cmd_edit(text.c_str(), -1);
  }
  // The three ways of opening share this ending. A failure inside them is left to
  // report_pending_error, and the function still returns 0.
  free_local_variables();
  editor_host().redraw_window();
  report_pending_error();
  draw_status_line();
  return 0;
}

WorkViewItem* find_workview_item(const std::string& label) { return find_in(work_view.roots, label); }

void init_workview() {
  // Drops any tree left from before; the front end's hooks in workview_window are kept.
  work_view = WorkView{};
  workview_document_added = document_added;
  workview_document_removed = document_removed;
  register_workview_commands();
}
