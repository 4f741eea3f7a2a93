#include "editor/listings/listings.h"
#include "editor/listings/remote_listing.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/list_documents.h"
#include "editor/sorting/sort_lines.h"
#include "editor/core/host.h"
#include "editor/links/document_commands.h"
#include "editor/links/document_links.h"
#include "editor/listings/listing_services.h"
#include "editor/listings/listing_state.h"
#include "editor/shell/text_windows.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

std::string (*file_type_description)(std::string_view extension) = nullptr;

namespace {

namespace fs = std::filesystem;

constexpr int MSG_LISTING_SUMMARY = 109;
constexpr int MSG_FOLDER_MARK = 108;
constexpr int MSG_SAVING_DESCRIPTIONS = 163;
constexpr std::size_t REPORT_LINES = 64;

struct ScannedEntry {
  std::string name;  // Big5
  struct stat st {};
  bool folder = false;
};

bool has_wildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Whether a system name answers the mask as a folder listing reads it:
// "*.*" takes every name and "*." the names without an extension.
bool mask_matches(const std::string& mask, const std::string& name) {
  if (mask == "*.*" || mask == "*") return true;
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, "*.") == 0 && mask.find_first_of("*?") == mask.size() - 2) {
    const std::string head = mask.substr(0, mask.size() - 2);
    return name.find('.') == std::string::npos &&
           (head.empty() || ::fnmatch((head + "*").c_str(), name.c_str(), FNM_CASEFOLD) == 0);
  }
  return ::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// The entries of a folder that answer the mask: the folder's own "." and
// ".." first (not at the root), the others in the file system's order.
std::vector<ScannedEntry> scan_folder(const std::string& folder, const std::string& mask) {
  std::vector<ScannedEntry> found, dots;
  const std::string system_folder = platform::name_to_system(folder);
  const std::string system_mask = platform::name_to_system(mask);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(system_folder.c_str()), ::closedir);
  if (!dir) return found;
  const bool root = folder == "/";
  while (const dirent* d = ::readdir(dir.get())) {
    const std::string name = d->d_name;
    const bool dot = name == "." || name == "..";
    if (dot && root) continue;
    if (!mask_matches(system_mask, name)) continue;
    ScannedEntry e;
    e.name = platform::name_from_system(name);
    const std::string path = system_folder + (system_folder.back() == '/' ? "" : "/") + name;
    if (::stat(path.c_str(), &e.st) != 0 && ::lstat(path.c_str(), &e.st) != 0) continue;
    e.folder = S_ISDIR(e.st.st_mode);
    (dot ? dots : found).push_back(std::move(e));
  }
  std::sort(dots.begin(), dots.end(), [](const ScannedEntry& a, const ScannedEntry& b) { return a.name.size() < b.name.size(); });
  dots.insert(dots.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  return dots;
}

// The type text of a file: the desktop's description of its extension,
// else the extension in capitals and " 檔案".
std::string type_text_of(const ScannedEntry& e, std::map<std::string, std::string>& cache) {
  if (e.folder) return fixed_big5("檔案資料夾");
  const std::size_t dot = e.name.rfind('.');
  if (dot == std::string::npos || dot == 0 || e.name.size() - dot - 1 >= 11 || dot + 1 == e.name.size())
    return fixed_big5("檔案");
  const std::string ext = e.name.substr(dot + 1);
  const std::string key = upper_ascii(ext);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::string text = file_type_description ? file_type_description(ext) : std::string();
  if (text.empty()) text = key + fixed_big5(" 檔案");
  return cache[key] = text;
}

std::map<std::string, std::string> read_descriptions(const std::string& folder) {
  std::string bytes;
  if (!platform::read_whole_file(platform::name_to_system(folder + editor_options.dir_doc_name), bytes)) return {};
  return parse_descriptions(bytes);
}

// Message text with its %s, %d and %ld fields filled in order.
std::string fill_fields(std::string text, const std::vector<std::string>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && next < values.size()) {
      std::size_t j = i + 1;
      if (text[j] == 'l') ++j;
      if (j < text.size() && (text[j] == 's' || text[j] == 'd')) {
        out += values[next++];
        i = j;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// ".DIR", or ".DIR1" while the other pane of a split shows ".DIR".
std::string listing_document_name() {
  if (split_state != SPLIT_FULL) {
    const PaneView& other = pane_views[1 - current_pane];
    if (other.document && other.document != current_document && other.document->name == ".DIR") return ".DIR1";
  }
  if (current_document && current_document->name == ".DIR1") return ".DIR1";
  return ".DIR";
}

void sort_entry_lines(std::vector<std::string>& lines, std::size_t first, int name_width) {
  const SortOptions saved = sort_options;
  auto folder_end = std::stable_partition(lines.begin() + static_cast<long>(first), lines.end(), [&](const std::string& l) {
    return l.size() > static_cast<std::size_t>(name_width) + 5 && l.compare(static_cast<std::size_t>(name_width) + 1, 5, "<DIR>") == 0;
  });
  sort_options = SortOptions{};
  sort_options.end_column = name_width;
  std::stable_sort(lines.begin() + static_cast<long>(first), folder_end,
                   [](const std::string& a, const std::string& b) { return compare_line_records(a, b) < 0; });
  sort_options = SortOptions{};
  std::stable_sort(folder_end, lines.end(),
                   [](const std::string& a, const std::string& b) { return compare_line_records(a, b) < 0; });
  sort_options = saved;
}

// The lines of a descriptions file, without their line ends.
std::vector<std::string> description_file_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line(bytes.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// The entry name and the description of one line of a descriptions file
// (a name with a blank stands in double quotes); false for a line that
// names no entry.
bool split_description_line(const std::string& line, std::string& name, std::string& text) {
  if (!line.empty() && line[0] == '"') {
    const std::size_t close = line.find('"', 1);
    if (close == std::string::npos) return false;
    name = line.substr(1, close - 1);
    text = close + 1 < line.size() ? line.substr(close + 2 <= line.size() ? close + 2 : line.size()) : "";
    return true;
  }
  const std::size_t blank = line.find(' ');
  if (blank == std::string::npos) return false;
  name = line.substr(0, blank);
  text = line.substr(blank + 1);
  return true;
}

// The lines of an older descriptions file kept beside a listing's own:
// those of names the listing does not hold, each name's first line once.
std::string older_descriptions(std::string_view old_file, const std::set<std::string>& listed) {
  std::string kept;
  std::set<std::string> seen;  // folded names, and lines that name no entry
  std::string name, text;
  for (const std::string& line : description_file_lines(old_file)) {
    if (line.empty()) continue;
    // Only the first line of a name counts, as when a listing reads it.
    const std::string key = split_description_line(line, name, text) ? platform::fold_case(name) : "\n" + line;
    if (listed.count(key) || !seen.insert(key).second) continue;
    kept += line + "\r\n";
  }
  return kept;
}

}  // namespace

std::map<std::string, std::string> parse_descriptions(std::string_view bytes) {
  std::map<std::string, std::string> out;
  std::string name, text;
  for (const std::string& line : description_file_lines(bytes))
    if (split_description_line(line, name, text)) out.emplace(platform::fold_case(name), text);
  return out;
}

std::string listing_type_text(std::string_view name, bool folder) {
  static std::map<std::string, std::string> cache;
  ScannedEntry e;
  e.name = std::string(name);
  e.folder = folder;
  return type_text_of(e, cache);
}

void sort_listing_entry_lines(std::vector<std::string>& lines, std::size_t first, int name_width) {
  sort_entry_lines(lines, first, name_width);
}

std::string expand_file_pattern(std::string_view name, bool folder_flag) {
  std::string p(name);
  if (p.size() >= 2 && p[0] == '.' && p[1] != '.' && p[1] != '/') p = "*" + p;
  std::error_code ec;
  if (!platform::is_absolute_path(p)) {
    std::string cwd = platform::name_from_system(fs::current_path(ec).string());
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    p = cwd + p;
  }
  const bool trailing_slash = p.size() > 1 && p.back() == '/';
  std::string normal = fs::path(p).lexically_normal().string();
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  if (trailing_slash && normal != "/") normal += '/';
  p = normal;
  if (folder_flag && !has_wildcards(p)) {
    if (p.back() == '/') p += "*.*";
    else if (fs::is_directory(platform::name_to_system(p), ec)) p += "/*.*";
  }
  return p;
}

int is_folder_or_pattern(std::string_view name) {
  if (name.empty()) return 0;
  if (has_wildcards(name) || name.back() == '/' || name == "." || name == "..") return 1;
  std::error_code ec;
  return fs::is_directory(platform::name_to_system(name), ec) ? 1 : 0;
}

int build_listing(const std::string& given, bool sorted, std::vector<std::string>* report) {
  const std::string pattern = expand_file_pattern(given, true);
  const std::size_t slash = pattern.rfind('/');
  const std::string folder = pattern.substr(0, slash + 1);
  const std::string mask = pattern.substr(slash + 1);
  const std::vector<ScannedEntry> entries = scan_folder(folder, mask);
  if (entries.empty()) {
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  // First pass: the widths.
  ListingGeometry g;
  g.type_flag = editor_options.dir_file_type ? 1 : 0;
  std::map<std::string, std::string> type_cache;
  std::vector<std::string> types(entries.size());
  bool any_folder = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ScannedEntry& e = entries[i];
    const bool dot = e.name == "." || e.name == "..";
    g.name_width = std::max(g.name_width, static_cast<int>(dot && e.name == "." ? 1 : listing_shown_name(e.name).size()));
    if (!g.type_flag) continue;
    types[i] = type_text_of(e, type_cache);
    if (e.folder) any_folder = true;
    else g.type_width = std::max(g.type_width, static_cast<int>(types[i].size()));
  }
  if (g.type_flag) g.type_width = std::max(g.type_width, any_folder ? 10 : 4);
  // Second pass: the lines.
  const auto descriptions = read_descriptions(folder);
  std::vector<std::string> lines;
  int files = 0, folders = 0;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ScannedEntry& e = entries[i];
    const bool dot = e.name == "." || e.name == "..";
    ListingEntry line;
    // The folder's own "." entry stands for its root.
    line.name = !report && e.name == "." ? std::string("/") : e.name;
    line.folder = e.folder;
    line.size = e.folder ? 0 : static_cast<std::int64_t>(e.st.st_size);
    line.write_time = e.st.st_mtime;
    if (!dot && e.name[0] == '.') line.attributes += 'H';
    if (!(e.st.st_mode & S_IWUSR)) line.attributes += 'R';
    line.type_text = types[i];
    auto d = descriptions.find(platform::fold_case(e.name));
    if (d != descriptions.end()) line.description = d->second;
    lines.push_back(listing_entry_line(line, g));
    if (e.folder) ++folders;
    else {
      ++files;
      total += line.size;
    }
  }
  if (report) {
    for (std::size_t i = 0; i < lines.size() && report->size() < REPORT_LINES; ++i) report->push_back(lines[i]);
    return 0;
  }
  std::string summary_format = message_file_text(MSG_LISTING_SUMMARY);
  if (summary_format.empty()) summary_format = "%s";
  std::vector<std::string> all;
  all.push_back(fill_fields(summary_format, {pattern, std::to_string(files), std::to_string(folders), std::to_string(total)}));
  all.push_back(listing_separator_line(g, editor_host().window_width()));
  all.push_back(listing_top_entry_line(g));
  const std::size_t first_entry = all.size();
  all.insert(all.end(), lines.begin(), lines.end());
  std::size_t first_sorted = first_entry;
  while (first_sorted < all.size() && first_sorted < first_entry + 2) {
    const std::string name = listing_line_name(all[first_sorted], g);
    if (name != "/" && name != "..") break;
    ++first_sorted;
  }
  if (sorted) sort_entry_lines(all, first_sorted, g.name_width);

  const std::string doc_name = listing_document_name();
  Document* doc = open_fresh_document(doc_name);
  if (!doc) return -1;
  ListingInfo& info = listing_info_of(*doc);
  info.geometry = g;
  info.pattern = pattern;
  listing_state.last_pattern = pattern;
  listing_state.dir_path = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
  if (platform::equals_ignore_case(listing_state.marks.listing, doc_name)) listing_state.marks = ListingMarks{};
  const bool root_entry = all.size() > 3 && listing_line_name(all[3], g) == "/";
  fill_document(*doc, all, root_entry ? 4 : 2);
  listing_state.armed = true;
  listing_state.typed.clear();
  listing_state.repeat_mode = false;
  return 0;
}

int list_folder(std::string_view pattern) {
  if (pattern == "\\\\") return show_top_directory();
  return build_listing(std::string(pattern), true, nullptr);
}

int cmd_dir(const char* text, int length) {
  commit_current_line();
  if (length < 0) return list_folder(text ? text : "");
  listing_state.history.clear();
  const char* rest = argument_text(ARGUMENT_REST);
  std::string argument = rest ? rest : "";
  bool sorted = true;
  // "/O" as the first word keeps the file system's order.
  if (argument.size() >= 2 && argument[0] == '/' && (argument[1] == 'O' || argument[1] == 'o') &&
      (argument.size() == 2 || argument[2] == ' ')) {
    sorted = false;
    argument = argument.size() > 3 ? argument.substr(3) : std::string();
  }
  if (argument.empty()) argument = "*.*";
  if (argument == "\\\\") return show_top_directory();
  std::string folder;
  if (current_listing_info() && !platform::is_absolute_path(argument) && listing_folder(folder) && !folder.empty())
    argument = folder + argument;
  error_number = 0;
  return build_listing(argument, sorted, nullptr);
}

int cmd_redir(const char*, int) {
  commit_current_line();
  // A remote listing lists its last pattern again through the FTP session.
  if (current_document && is_remote_listing(*current_document) && remote_listing_hooks.list_again)
    return remote_listing_hooks.list_again();
  if (listing_state.last_pattern.empty()) {
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  return build_listing(listing_state.last_pattern, true, nullptr);
}

int listing_report(const std::string& path, std::vector<std::string>& lines) {
  return build_listing(path, false, &lines);
}

int save_dir_doc(const std::string& target_folder) {
  Document* doc = current_document;
  ListingInfo* info = current_listing_info();
  if (!doc || !info) return -1;
  show_numbered_message(MSG_SAVING_DESCRIPTIONS);
  std::string folder = target_folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string file = platform::name_to_system(folder + editor_options.dir_doc_name);
  const std::string folder_mark = message_file_text(MSG_FOLDER_MARK);
  const int D = info->geometry.description_column();
  std::string fresh;
  std::set<std::string> listed;  // every entry of the listing, described or not (folded)
  for (int n = 2; n < doc->line_count; ++n) {
    const std::string line = document_line(*doc, n);
    const int kind = listing_line_kind(n, line, info->geometry, false);
    if (kind == LINE_FILE || kind == LINE_FOLDER) listed.insert(platform::fold_case(listing_line_name(line, info->geometry)));
    if (line.empty() || static_cast<int>(line.size()) <= D) continue;
    // The top entry's "我的電腦" is no description.
    if (kind == LINE_TOP) continue;
    if ((!folder_mark.empty() && line.find(folder_mark) != std::string::npos) || line.find(".QX_") != std::string::npos)
      continue;
    const std::string name = listing_line_name(line, info->geometry);
    fresh += name.find(' ') != std::string::npos ? "\"" + name + "\"" : name;
    fresh += ' ';
    fresh += line.substr(static_cast<std::size_t>(D));
    fresh += "\r\n";
  }
  // The descriptions file is a name the listing makes up, in a folder that
  // may be shared: a link there that another user made is never read,
  // written through or removed, and the file is written through the
  // folder reached, so that a swap after this look redirects nothing.
  const std::string shown = folder + editor_options.dir_doc_name;
  platform::ReachedName reached;
  std::string error;
  if (!platform::reach_name(file, platform::LinkTrust::Own, reached, &error)) {
    report_file_failure("save", shown, platform::name_from_system(error));
    error_number = ERR_CANNOT_WRITE_FILE;
    return -1;
  }
  // A listing of only some names keeps the older descriptions of the other
  // files behind the new ones: the listed entries' own lines come from the
  // listing alone (an erased description stays erased), and each name
  // keeps one line. The file is replaced in one step either way.
  std::string old;
  const bool whole_folder = info->pattern.empty() || info->pattern.find("*.*") != std::string::npos;
  if (!whole_folder) platform::read_whole_fd(platform::open_regular_file_at(reached.folder.fd(), reached.name, error), old);
  const std::string content = fresh + older_descriptions(old, listed);
  if (content.empty()) {
    // Only a plain file of the user's goes; a link stays a link.
    platform::remove_own_file(fs::path(file));
    return 0;
  }
  platform::AtomicFileWriter out(reached.folder, reached.name);
  if (!out.write(content) || !out.commit()) {
    report_file_failure("save", shown, platform::name_from_system(out.error()));
    error_number = ERR_CANNOT_WRITE_FILE;
    return -1;
  }
  return 0;
}

void register_listing_variables() { bind_system_variable("DirPath", &listing_state.dir_path); }
