#pragma once
// The favourites: Internet shortcut files (".url", the address on the second
// line after "URL=") in the folder "我的最愛" of the settings folder, or in
// "Favorites" when that one holds nothing; sub-folders nest. [urllist] browses
// them in the list QX_BOOKMARK_LIST; the work view lists them too
// (list_favourites).
#include <functional>
#include <string>
#include <vector>

struct FavouriteEntry {
  enum Kind { PARENT, FOLDER, SHORTCUT } kind = SHORTCUT;
  std::string text;     // what the list shows: "..", "<name>", or the name without ".url"
  std::string path;     // the entry's full path (Big5)
  std::string address;  // a shortcut's address
};

// The favourites folder (Big5 path).
std::string favourites_folder();
// The entries of a folder, sorted by name; ".." first when depth > 0.
// Entries whose names begin with "." are left out.
std::vector<FavouriteEntry> list_favourites(const std::string& folder, int depth);
// The address of a shortcut file: its second line without its first four
// characters ("URL="); empty when there is none.
std::string shortcut_address(const std::string& path);

// The window of QX_BOOKMARK_LIST: the texts, the first one selected; the
// chosen index, or -1 for Cancel. Unset (no window), [urllist] does nothing.
extern std::function<int(const std::vector<std::string>& texts)> bookmark_list_window;

int cmd_urllist(const char* text, int length);
