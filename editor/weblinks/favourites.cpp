/*
 * Browses a folder of shortcut files through an installed list window. cmd_urllist starts at
 * favourites_folder, lists each folder with list_favourites and passes the texts to
 * bookmark_list_window. The index it gets back moves the loop up or down a folder, or opens the
 * shortcut's address through open_url_or_mail and ends the command.
 */
#include "editor/weblinks/favourites.h"

#include <algorithm>
#include <filesystem>

#include "editor/core/host.h"
#include "editor/links/document_lines.h"
#include "editor/weblinks/link_follow.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"

std::function<int(const std::vector<std::string>& texts)> bookmark_list_window;

namespace {

namespace fs = std::filesystem;

// A folder that is missing or cannot be read counts as empty, as the error code is tested and
// nothing is thrown.
bool has_entries(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  return !ec && it != fs::directory_iterator();
}

// Cuts the first ".url" or ".URL" wherever it stands: "Home.url" becomes "Home". Mixed case such
// as ".Url" is kept.
std::string without_url_extension(const std::string& name) {
  for (const char* ext : {".url", ".URL"}) {
    const std::size_t at = name.find(ext);
    if (at != std::string::npos) return name.substr(0, at) + name.substr(at + 4);
  }
  return name;
}

}  // namespace

std::string favourites_folder() {
  const fs::path settings = platform::settings_folder();
  const fs::path own = settings / platform::name_to_system(platform::utf8_to_big5("我的最愛"));
  const fs::path folder = has_entries(own) ? own : settings / "Favorites";
  return platform::name_from_system(folder.string());
}

std::string shortcut_address(const std::string& path) {
  std::vector<std::string> lines;
  if (!read_text_lines(path, lines) || lines.size() < 2 || lines[1].size() < 4) return {};
  return lines[1].substr(4);
}

std::vector<FavouriteEntry> list_favourites(const std::string& folder, int depth) {
  std::vector<FavouriteEntry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(platform::name_to_system(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = platform::name_from_system(it->path().filename().string());
    if (name.empty() || name[0] == '.') continue;
    FavouriteEntry e;
    e.path = platform::name_from_system(it->path().string());
    std::error_code kind_ec;
    if (it->is_directory(kind_ec)) {
      e.kind = FavouriteEntry::FOLDER;
      e.text = "<" + name + ">";
    } else {
      e.kind = FavouriteEntry::SHORTCUT;
      e.text = without_url_extension(name);
      e.address = shortcut_address(e.path);
    }
    entries.push_back(std::move(e));
  }
  // Sorted before ".." goes in, so that the way up stays first whatever the paths are.
  std::sort(entries.begin(), entries.end(),
            [](const FavouriteEntry& a, const FavouriteEntry& b) { return a.path < b.path; });
  if (depth > 0) {
    FavouriteEntry up;
    up.kind = FavouriteEntry::PARENT;
    up.text = "..";
    up.path = platform::name_from_system(fs::path(platform::name_to_system(folder)).parent_path().string());
    entries.insert(entries.begin(), std::move(up));
  }
  return entries;
}

// depth counts the folders entered below the start. Above 0 the list holds at least "..", so the
// empty case below arises at the top folder alone.
int cmd_urllist(const char*, int) {
  std::string folder = favourites_folder();
  int depth = 0;
  for (;;) {
    const std::vector<FavouriteEntry> entries = list_favourites(folder, depth);
    if (entries.empty()) {
      editor_host().message_box_ok(platform::utf8_to_big5("找不到 ") + folder + "/*.*", "Scrivane");
      return 0;
    }
    if (!bookmark_list_window) return 0;
    std::vector<std::string> texts;
    // texts keeps the order of entries, which lets the chosen row serve as an index into both.
    for (const FavouriteEntry& e : entries) texts.push_back(e.text);
    const int chosen = bookmark_list_window(texts);
    if (chosen < 0 || chosen >= static_cast<int>(entries.size())) return 0;
    const FavouriteEntry& e = entries[static_cast<std::size_t>(chosen)];
    if (e.kind == FavouriteEntry::PARENT) {
      folder = e.path;
      --depth;
    } else if (e.kind == FavouriteEntry::FOLDER) {
      folder = e.path;
      ++depth;
    } else {
      open_url_or_mail(LINK_WEB, e.address);
      return 0;
    }
  }
}

