// The multi-file search: every file a pattern names (and, with "/S", every
// such file in the folders below) searched line by line without being
// opened as a document; the found lines go to ".SEARCH".
#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/editing/search_commands.h"
#include "editor/search/search_state.h"
#include "editor/links/document_links.h"
#include "platform/regular_file.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

void record_line_in_results(int line_number, const char* text, int length);
void record_summary_in_results(const std::string& name, int n);
void open_results_document();
std::string format_numbered_message(int n, const std::vector<std::string>& texts, const std::vector<long>& numbers);

namespace {

struct FolderSearch {
  std::string name_part;
  bool subfolders = false;
  int files = 0;
  bool broken = false;
};

std::string trim_blanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A find counts with W only between blanks (or the line's edges).
bool stands_alone(const char* text, int length, int col, int n) {
  if (col > 0 && text[col - 1] != ' ') return false;
  return col + n >= length || text[col + n] == ' ';
}

// Finds in one file; -1 after a user break.
int search_one_file(FolderSearch& run, const fs::path& path, const std::string& shown) {
  if (!platform::names_plain_file(path)) return 0;  // a pipe or device would never end
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::string line;
  if (!std::getline(in, line) || line.size() > 4095 || line.empty() || line.back() != '\r') return 0;
  in.clear();
  in.seekg(0);
  show_progress_text(0, format_numbered_message(196, {shown}, {}).c_str());
  run.files += 1;
  const SearchState& s = search_state;
  const int n = static_cast<int>(s.search_string.size());
  int finds = 0;
  char expanded[LINE_BUFFER_SIZE + 1];
  for (int number = 0; std::getline(in, line); ++number) {
    if (check_user_break()) return -1;
    if (!line.empty() && line[0] == '\r') continue;
    const int length = expand_tabs(line.data(), expanded, static_cast<int>(line.size()));
    int col = -1;
    for (int from = 0; from + n <= length;) {
      col = find_first_from(expanded, length, s.search_string.data(), n, from, s.exact_case);
      if (col < 0 || !s.whole_word || stands_alone(expanded, length, col, n)) break;
      from = col + 1;
      col = -1;
    }
    if (col < 0) continue;
    if (finds == 0) open_results_document();
    record_line_in_results(number, expanded, length);
    ++finds;
  }
  if (finds > 0) record_summary_in_results(shown, finds);
  return finds;
}

int search_folder(FolderSearch& run, const fs::path& folder) {
  std::vector<fs::path> files, folders;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_directory(ec)) {
      // A linked folder may lead back to its own parent: only real folders
      // are entered, so the walk ends.
      if (run.subfolders && !it->is_symlink(ec)) folders.push_back(it->path());
    } else if (::fnmatch(run.name_part.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  int total = 0;
  for (const fs::path& file : files) {
    // Summary lines carry the path as the editor names files (Big5).
    const int finds = search_one_file(run, file, platform::name_from_system(file.string()));
    if (finds < 0) return -1;
    total += finds;
  }
  search_state.count += total;
  for (const fs::path& below : folders) {
    const int finds = search_folder(run, below);
    if (finds < 0) return -1;
    total += finds;
  }
  return total;
}

}  // namespace

int search_files(const std::string& pattern_text) {
  SearchState& s = search_state;
  FolderSearch run;
  std::string pattern = trim_blanks(pattern_text);
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i)
    if (pattern[i] == '/' && (pattern[i + 1] == 'S' || pattern[i + 1] == 's') &&
        (i + 2 == pattern.size() || pattern[i + 2] == ' ')) {
      run.subfolders = true;
      pattern = trim_blanks(pattern.substr(0, i));
      break;
    }
  if (pattern.empty() || s.search_string.empty()) return 0;
  std::replace(pattern.begin(), pattern.end(), '\\', '/');
  fs::path full = fs::absolute(fs::path(platform::name_to_system(pattern)));
  run.name_part = full.filename().string();
  if (run.name_part.empty()) run.name_part = "*";
  commit_current_line();
  const std::uint8_t keep_flags = s.result_flags;
  s.result_flags = RESULT_RECORD;
  s.count = 0;
  const int r = search_folder(run, full.parent_path());
  s.result_flags = keep_flags;
  if (current_document) load_current_line(*current_document);
  (void)r;  // a user break stays reported; the finds so far stay recorded
  if (find_document_by_name(".SEARCH")) cmd_edit(".SEARCH", -1);
  std::string text = "Find " + std::to_string(s.count) + " (" + s.search_string + ") in " + std::to_string(run.files) + " file";
  if (run.files >= 2) text += 's';
  return cmd_message(text.c_str(), MESSAGE_AS_TYPED);
}
