#include "editor/command/macro_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "editor/command/macro_place.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "editor/command/command_table.h"
#include "editor/command/definitions.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/command/key_definitions.h"
#include "editor/command/key_table.h"
#include "editor/command/message_commands.h"
#include "editor/core/messages.h"
#include "editor/command/timer_macros.h"
#include "editor/document/document_ring.h"
#include "platform/regular_file.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

std::string macro_file_refusal;

namespace {
int read_definitions(const char* text, int length) { return load_definitions(DefinitionTable::Keys, text, length); }
}  // namespace
DefinitionLoader definition_loader = read_definitions;
int macro_file_reads = 0;

namespace {

constexpr int ERR_MACRO_FILE_UNREADABLE = 28;
constexpr int ERR_MACRO_FILE_READ = 71;

struct MacroFile {
  int id = 0;
  std::string path;
  fs::file_time_type time{};
  std::string text;
};

std::vector<MacroFile> macro_files;  // in load order
int next_id = 1;

bool holds(std::string_view text, const char* at) {
  const std::less_equal<const char*> not_after;
  return !text.empty() && not_after(text.data(), at) && not_after(at, text.data() + text.size());
}


UserMacro* find_named_macro(std::string_view name) {
  for (UserMacro* m = user_macros; m; m = m->next)
    if (platform::equals_ignore_case(m->name, name)) return m;
  return nullptr;
}

void remove_user_macro(const std::string& name) {
  for (UserMacro** link = &user_macros; *link; link = &(*link)->next) {
    if (!platform::equals_ignore_case((*link)->name, name)) continue;
    UserMacro* m = *link;
    *link = m->next;
    if (current_definition == m) current_definition = nullptr;
    if (name.size() > 2 && (name[0] == '*') && (name[1] == 'T' || name[1] == 't'))
      register_timer_macro(std::atoi(name.c_str() + 2), "");
    delete m;
    return;
  }
}

// Everything the file bound goes: no key, macro or timer keeps its text.
// A definition another file (or a command) made again since holds a text
// of its own and stays.
void unload_definitions(const MacroFile& file) {
  for (int i = 0; i < key_table_size(); ++i) {
    KeyDefinition& d = key_table()[i];
    if (d.origin != file.id) continue;
    d.macro.clear();
    d.has_macro = false;
    d.origin = 0;
  }
  std::vector<std::string> names;
  for (const UserMacro* m = user_macros; m; m = m->next)
    if (m->origin == file.id) names.push_back(m->name);
  for (const std::string& name : names) remove_user_macro(name);
}

bool read_text(const fs::path& path, std::string& out) {
  // The reason without the name, which the caller says.
  const auto refuse = [&](const std::string& why, int error) {
    const std::string named = path.string() + ": ";
    macro_file_refusal = why.compare(0, named.size(), named) == 0 ? why.substr(named.size()) : why;
    error_number = error;
    return false;
  };
  std::string why;
  const int fd = platform::open_regular_file(path, why);
  struct stat st {};
  if (fd < 0) return refuse(why, ERR_MACRO_FILE_UNREADABLE);
  const bool too_large = ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > MACRO_FILE_LIMIT;
  ::close(fd);
  if (too_large) return refuse("larger than " + std::to_string(MACRO_FILE_LIMIT) + " bytes", ERR_MACRO_FILE_UNREADABLE);
  // Read again by name: the limit holds for a file that grew meanwhile.
  if (!platform::read_regular_file(path, MACRO_FILE_LIMIT, out, why)) return refuse(why, ERR_MACRO_FILE_READ);
  macro_file_refusal.clear();
  ++macro_file_reads;
  return true;
}

std::string argument_of(std::string_view text) {
  // Skip the keyword, then the blanks; the name runs to the "]".
  std::size_t i = 0;
  while (i < text.size() && text[i] != ' ' && text[i] != ']') ++i;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t end = text.find(']', i);
  if (end == std::string_view::npos) end = text.size();
  std::string name(text.substr(i, end - i));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
    name = name.substr(1, name.size() - 2);
  return name;
}

int load(const std::string& name, bool profile, bool unload) {
  std::error_code ec;
  fs::path path = name;
  if (!fs::exists(path, ec) && !path.is_absolute())
    if (fs::path shipped = platform::find_in_folder(platform::program_folder(), name); !shipped.empty()) path = shipped;
  // A device, pipe or folder is there, but cannot be read as a macro
  // file: a pipe would wait for a writer, /dev/zero never ends.
  const fs::file_status status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    macro_file_refusal =
        fs::is_directory(status) ? "is a folder, not a file" : "not a regular file (device, pipe or socket)";
    error_number = ERR_MACRO_FILE_UNREADABLE;
    return -1;
  }
  if (!fs::is_regular_file(status)) {
    macro_file_refusal.clear();
    error_number = ERR_MACRO_FILE_NOT_FOUND;
    return -1;
  }
  path = fs::absolute(path, ec).lexically_normal();
  const std::string full = path.string();
  auto found = macro_files.end();
  for (auto it = macro_files.begin(); it != macro_files.end(); ++it)
    if (platform::equals_ignore_case(it->path, full)) found = it;
  if (unload) {
    if (found == macro_files.end()) {
      error_number = ERR_MACRO_FILE_NOT_FOUND;
      return -1;
    }
    unload_definitions(*found);
    macro_files.erase(found);
    return 0;
  }
  const fs::file_time_type time = fs::last_write_time(path, ec);
  std::size_t index = 0;
  const bool reload = found != macro_files.end() && found->time != time;
  if (found != macro_files.end() && found->time == time) {
    index = static_cast<std::size_t>(found - macro_files.begin());
  } else {
    std::string text;
    if (!read_text(path, text)) {
      // A changed file that cannot be read again leaves the cache.
      if (found != macro_files.end()) macro_files.erase(found);
      return -1;
    }
    if (found != macro_files.end()) {
      found->text = std::move(text);
      index = static_cast<std::size_t>(found - macro_files.begin());
    } else {
      MacroFile f;
      f.id = next_id++;
      f.path = full;
      f.text = std::move(text);
      macro_files.push_back(std::move(f));
      index = macro_files.size() - 1;
    }
  }
  if (!definition_loader) {
    error_number = ERR_NOT_AVAILABLE;
    return -1;
  }
  macro_files[index].time = time;
  // An autoexec of an earlier file does not run for this one.
  std::string stashed_autoexec;
  MacroPlace stashed_place;
  int stashed_origin = 0;
  bool stashed = false;
  if (index != 0) {
    if (UserMacro* a = find_named_macro("autoexec")) {
      stashed_autoexec.assign(a->text ? a->text : "", static_cast<std::size_t>(std::abs(a->text_length)));
      stashed_place = a->place;
      stashed_origin = a->origin;
      define_user_macro("autoexec", "");
      stashed = true;
    }
  }
  const int id = macro_files[index].id;
  loading_macro_file_id = id;
  const int outer_file = defining_macro_file;
  defining_macro_file = id;
  // The reader runs over a copy: an immediate command may reload or unload
  // this very file.
  const std::string text = macro_files[index].text;
  int r = 0;
  {
    const LoadingMacroFile reading(text, macro_files[index].path);
    r = definition_loader(text.data(), static_cast<int>(text.size()));
  }
  loading_macro_file_id = 0;
  defining_macro_file = outer_file;
  if (r < 0) return -1;
  // The key being pressed, bound by the file read again, stops its macro
  // after this command: the rest of its text is the old file's.
  const bool stops_running_key =
      reload && running_key_row >= 0 && running_key_row < key_table_size() && key_rows()[running_key_row].origin == id;
  UserMacro* autoexec = find_named_macro("autoexec");
  if (!profile && error_number == 0 && autoexec && autoexec->text_length != 0) {
    static const char run_autoexec[] = "[autoexec]";
    r = execute_macro_text(run_autoexec, static_cast<int>(sizeof run_autoexec - 1)) < 0 || error_number != 0 ? -1 : 0;
  } else if (stashed && autoexec) {
    UserMacro* back = define_user_macro("autoexec", stashed_autoexec);
    back->place = stashed_place;
    back->origin = stashed_origin;
  }
  if (stops_running_key) abort_running_macros();
  return r;
}

}  // namespace

int cmd_m(const char* text, int length) {
  if (length < 0) return load(std::string(text, static_cast<std::size_t>(-length)), true, false);
  const std::string_view command(text, static_cast<std::size_t>(length));
  const bool unload = !command.empty() && (command[0] == 'u' || command[0] == 'U');
  std::string name = argument_of(command);
  if (name.empty()) {
    // A macro file being edited is its own argument.
    if (!current_document) return -1;
    const std::string& doc = current_document->name;
    if (doc.find(".PRO") == std::string::npos && doc.find(".pro") == std::string::npos) return -1;
    name = doc;
  }
  return load(name, false, unload);
}

std::vector<std::string> macro_file_paths() {
  std::vector<std::string> paths;
  for (const MacroFile& f : macro_files) paths.push_back(f.path);
  return paths;
}

int load_profile(const std::string& path) { return load(path, true, false); }

// The editor is often started in a folder the user did not make (a file
// manager opens a downloaded document with its folder as the current one):
// a profile lying there would run its macros unasked.
int load_default_profile(const std::string& name) {
  const fs::path path = platform::find_data_file(name);
  if (path.empty()) {
    error_number = ERR_MACRO_FILE_NOT_FOUND;
    return -1;
  }
  return load(path.string(), true, false);
}
int load_macro_file(const std::string& path) { return load(path, false, false); }
int macro_file_count() { return static_cast<int>(macro_files.size()); }

void free_macro_files() {
  macro_files.clear();
  loading_macro_file_id = 0;
  defining_macro_file = 0;
}

std::string macro_file_place(const char* at) {
  if (!at) return "";
  if (holds(loading_macro_text, at)) return place_text(loading_place_of(at));
  // A definition runs from a copy of its text, which kept where the
  // definition stands.
  const MacroPlace* place = nullptr;
  const std::string_view running = running_macro_text_at(at, &place);
  if (running.empty()) return "";
  if (place && !place->path.empty()) return place_line(*place, running, at);
  // A text without one (a timer's or an extension's macro): the file whose
  // "def" holds that text as its whole body.
  for (const MacroFile& f : macro_files) {
    for (std::size_t found = f.text.find(running); found != std::string::npos;
         found = f.text.find(running, found + 1)) {
      const std::size_t after = found + running.size();
      const bool whole_body = found > 0 && f.text[found - 1] == '=' &&
                              (after == f.text.size() || f.text[after] == '\r' || f.text[after] == '\n');
      if (whole_body) return place_line({f.path, 1}, f.text, f.text.data() + found + (at - running.data()));
    }
  }
  return "";
}

namespace {
// The error prompt names the place through the files kept here.
[[maybe_unused]] const bool place_hook_installed = (error_place_hook = macro_file_place, true);
}  // namespace
