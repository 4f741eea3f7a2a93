#include "editor/command/system_builtins.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/command/calculator.h"
#include "editor/core/errors.h"
#include "editor/command/external_programs.h"
#include "editor/command/mark_total_hooks.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/core/mouse_state.h"
#include "editor/command/screen_hooks.h"
#include "platform/codec.h"
#include "platform/dynlib.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/profile.h"

std::string env_text = "NULL";

namespace {

constexpr std::size_t SECTION_NAME_LIMIT = 79;   // the section buffer of 80 bytes
constexpr std::size_t REGISTRY_DATA_LIMIT = 255; // the 256-byte value buffer
constexpr std::size_t CAL_EXPRESSION_LIMIT = 79; // the 80-byte expression buffer
constexpr int MSG_NO_MARK = 46;
constexpr int MSG_CAL_RESULT = 100;
constexpr int MSG_CALCULATOR = 114;

void bad_command(std::string_view detail) {
  set_error_detail(detail);
  error_number = ERR_BAD_COMMAND;
}

// Cuts text at its first count - 1 commas; the last field is the rest.
// Leading blanks of each field are dropped; fields the text does not
// reach are empty. A comma that is the trail byte of a Big5 character
// does not cut (trail bytes never fall in the comma's range, but the scan
// still steps over whole characters).
std::vector<std::string> split_fields(std::string_view text, std::size_t count) {
  std::vector<std::string> fields;
  std::size_t start = 0, i = 0;
  while (fields.size() + 1 < count && i < text.size()) {
    if (text[i] == ',') {
      fields.emplace_back(skip_blanks(text.substr(start, i - start)));
      start = ++i;
      continue;
    }
    i = big5::next_char(text, i);
  }
  if (start <= text.size() && (fields.size() < count)) fields.emplace_back(skip_blanks(text.substr(start)));
  fields.resize(count);
  return fields;
}

std::string limited(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, big5::safe_cut(text, limit)));
}

bool is_null_word(std::string_view s) { return platform::equals_ignore_case(s, "NULL"); }

struct RootName {
  const char* name;
  platform::RegistryRoot root;
};

}  // namespace

void register_system_builtin_variables() {
  env_text = "NULL";
  bind_system_variable("Env", &env_text);
}

int parse_registry_root(std::string_view key_path, platform::RegistryRoot& root, std::string& sub_key) {
  // HKEY_USERS names the profiles of every user of a machine; this system
  // keeps one user's store and so has nothing under it.
  static const RootName roots[] = {
      {"HKEY_CLASSES_ROOT", platform::RegistryRoot::ClassesRoot},
      {"HKEY_CURRENT_USER", platform::RegistryRoot::CurrentUser},
      {"HKEY_LOCAL_MACHINE", platform::RegistryRoot::LocalMachine},
  };
  for (const RootName& r : roots) {
    const std::size_t n = std::strlen(r.name);
    if (key_path.size() < n || !platform::equals_ignore_case(key_path.substr(0, n), r.name)) continue;
    root = r.root;
    const std::size_t slash = key_path.find('\\');
    sub_key = slash == std::string_view::npos ? std::string() : std::string(key_path.substr(slash + 1));
    return 0;
  }
  return -1;
}

int cmd_rundll(const char*, int) {
  if (argument_count() != 3) {
    bad_command("[rundll]");
    return -1;
  }
  const std::string dll = argument_text(1) ? argument_text(1) : "";
  const std::string function = argument_text(2) ? argument_text(2) : "";
  platform::DynamicLibrary library;
  if (dll.empty() || !library.open(dll)) {
    char detail[600];
    std::snprintf(detail, sizeof detail, "DLL (%s) not found", dll.c_str());
    command_results.error = -1;
    bad_command(detail);
    return -1;
  }
  // Every export called this way takes the frame window's handle; the
  // engine has no native window of its own to hand over.
  using Entry = int (*)(void*);
  Entry entry = function.empty() ? nullptr : library.function<Entry>(function);
  if (!entry) {
    char detail[600];
    std::snprintf(detail, sizeof detail, "DLL (%s) ProcAddress (%s) not found", dll.c_str(), function.c_str());
    command_results.error = -2;
    bad_command(detail);
    return -1;
  }
  if (screen_hooks.refresh_screen) screen_hooks.refresh_screen();
  command_results.error = entry(nullptr);
  clear_mouse_buttons();
  return 0;
}

int cmd_writeini(const char*, int) {
  const std::vector<std::string> f = split_fields(rest_of_command(), 4);
  const std::string &file = f[0], &section = f[1], &key = f[2], &value = f[3];
  if (file.empty() || section.empty() || key.empty() || value.empty() || section.size() > SECTION_NAME_LIMIT) {
    bad_command("[writeini]");
    return -1;
  }
  // The profile layer makes the name the system's.
  const std::string& path = file;
  bool ok = true;
  if (section == "NULL") {
    // No section: the profile API only flushes its cache; nothing to write.
  } else if (key == "NULL") {
    ok = platform::delete_profile_section(section, path);
  } else if (value == "NULL") {
    ok = platform::delete_profile_key(section, key, path);
  } else {
    ok = platform::write_profile_string(section, key, value, path);
  }
  if (!ok) {
    // A file that cannot be written is an error, not a silent success.
    std::string problem = platform::profile_read_problem(path);
    if (problem.empty()) problem = platform::profile_write_problem();
    report_file_failure("writeini", file, problem.empty() ? platform::utf8_to_big5("無法寫入") : platform::name_from_system(problem));
    bad_command(problem.empty() ? "[writeini]" : "[writeini]--" + platform::name_from_system(problem));
    return -1;
  }
  return 0;
}

int cmd_getini(const char*, int) {
  const std::vector<std::string> f = split_fields(rest_of_command(), 3);
  if (f[0].empty() || f[1].empty() || f[2].empty() || f[1].size() > SECTION_NAME_LIMIT) {
    bad_command("[getini]");
    return -1;
  }
  // A file that is there but cannot be read (a huge one, a FIFO) is said,
  // not read as one without the key.
  if (const std::string problem = platform::profile_read_problem(f[0]); !problem.empty()) {
    bad_command("[getini]--" + platform::name_from_system(problem));
    return -1;
  }
  std::string value = platform::get_profile_string(f[1], f[2], "NULL", f[0]);
  if (value.empty()) value = "NULL";
  command_results.string_value = limited(value, SYSTEM_TEXT_LIMIT);
  return 0;
}

int cmd_getreg(const char*, int) {
  const std::vector<std::string> f = split_fields(rest_of_command(), 2);
  platform::RegistryRoot root{};
  std::string sub_key;
  if (parse_registry_root(f[0], root, sub_key) != 0) {
    bad_command("[getreg]");
    return -1;
  }
  // Without a value name (or "NULL"): the key's default (unnamed) value.
  const std::string value = is_null_word(f[1]) ? std::string() : f[1];
  const std::optional<std::string> data = platform::registry_get_string(root, sub_key, value);
  command_results.string_value = data && data->size() <= REGISTRY_DATA_LIMIT ? *data : "NULL";
  return 0;
}

int cmd_writereg(const char*, int) {
  const std::vector<std::string> f = split_fields(rest_of_command(), 3);
  platform::RegistryRoot root{};
  std::string sub_key;
  if (parse_registry_root(f[0], root, sub_key) != 0) {
    bad_command("[writereg]--" + std::string(std::strerror(EINVAL)));
    return -1;
  }
  const std::string value = is_null_word(f[1]) ? std::string() : f[1];
  const std::string data = is_null_word(f[2]) ? std::string() : f[2];
  errno = 0;
  if (!platform::registry_set_string(root, sub_key, value, data)) {
    bad_command("[writereg]--" + std::string(std::strerror(errno != 0 ? errno : EACCES)));
    return -1;
  }
  return 0;
}

int cmd_delreg(const char*, int) {
  const std::vector<std::string> f = split_fields(rest_of_command(), 2);
  platform::RegistryRoot root{};
  std::string sub_key;
  const std::string value = is_null_word(f[1]) ? std::string() : f[1];
  bool ok = parse_registry_root(f[0], root, sub_key) == 0;
  if (ok && !value.empty()) {
    ok = platform::registry_delete_value(root, sub_key, value);
  } else if (ok) {
    // A whole root is never deleted: only a key below it.
    ok = !sub_key.empty() && platform::registry_key_exists(root, sub_key) &&
         platform::registry_delete_key(root, sub_key);
  }
  if (!ok) {
    bad_command("[delreg]");
    return -1;
  }
  return 0;
}

int cmd_getenv(const char*, int) {
  const ArgumentFrame* f = current_arguments;
  const char* value = nullptr;
  if (f && f->count >= 2 && f->lengths[1] > 0) value = std::getenv(std::string(f->words[1], static_cast<std::size_t>(f->lengths[1])).c_str());
  env_text = value ? limited(value, SYSTEM_TEXT_LIMIT) : "NULL";
  return 0;
}

void show_cal_result(std::string_view text) {
  if (error_number != 0 || text.empty()) return;
  const std::string format = message_file_text(MSG_CAL_RESULT);
  std::string shown = format;
  const std::size_t at = format.find("%s");
  if (at != std::string::npos) shown = format.substr(0, at) + std::string(text) + format.substr(at + 2);
  cmd_message(shown.c_str(), -1);
  command_results.cal_result = std::string(text);
}

// The calculator's own failures (a file that cannot be read) go to the
// message line and leave %CalResult as it was; a division by zero is said
// there too, and its result is 0.
static void show_calculation(int ok, const std::string& out) {
  if (ok) {
    show_cal_result(out);
  } else if (error_number == 0) {
    if (calculator_state.divided_by_zero) command_results.cal_result = "0";
    cmd_message(out.c_str(), -1);
  }
}

int cmd_mul(const char*, int) {
  if (!mark_is_set_hook()) {
    error_number = MSG_NO_MARK;
    return -1;
  }
  const ArgumentFrame* f = current_arguments;
  const char letter = f && f->lengths[0] > 0 ? f->words[0][0] : 's';
  const char op = letter == 'm' || letter == 'M' ? '*' : letter == 'a' || letter == 'A' ? '/' : '+';
  // The marked text goes through a private temporary file rather than a
  // fixed name in the current folder, which another run could share.
  const std::filesystem::path temp = platform::create_temp_file("_stmp", ".qx_");
  if (temp.empty() || !save_marked_text_hook(temp.string())) {
    if (!temp.empty()) std::filesystem::remove(temp);
    if (error_number == 0) error_number = ERR_CANNOT_WRITE_FILE;
    return -1;
  }
  std::string out;
  const int ok = calculate_text(op, "@" + temp.string(), out);
  show_calculation(ok, out);
  std::error_code ignored;
  std::filesystem::remove(temp, ignored);
  return 0;
}

int cmd_cal(const char*, int) {
  show_numbered_message(MSG_CALCULATOR);
  const std::string_view expression = skip_blanks(rest_of_command());
  if (expression.empty()) {
    start_calculator();
    return 0;
  }
  std::string out;
  const int ok = calculate_text('+', limited(expression, CAL_EXPRESSION_LIMIT), out);
  show_calculation(ok, out);
  return 0;
}
