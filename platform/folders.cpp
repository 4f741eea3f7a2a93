#include "platform/folders.h"

#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/held_folder.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace platform {

namespace {

std::mutex folders_mutex;
std::optional<fs::path> program_folder_override;
// The temp folder found for a given base, so the checks and any fallback
// folder are made once per process.
fs::path temp_base_checked;
fs::path temp_folder_found;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

fs::path home_folder() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

fs::path executable_folder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return fs::current_path(ec);
  return exe.parent_path();
}

// Makes sure the folder is one only we can open, checked through its
// descriptor (see open_own_folder); false when it exists but belongs to
// someone else, others may write it, or it is no real folder.
bool ensure_private_folder(const fs::path& folder, bool create = true) {
  HeldFolder held;
  std::string error;
  return open_own_folder(folder, held, error, OwnFolder::Private, create);
}

// "XDG_DOCUMENTS_DIR" from the environment or from user-dirs.dirs, with
// "$HOME" expanded; empty when neither names it.
fs::path xdg_user_folder(const char* key) {
  std::string value = env(key);
  if (value.empty()) {
    std::string config = env("XDG_CONFIG_HOME");
    fs::path dirs = (config.empty() ? home_folder() / ".config" : fs::path(config)) / "user-dirs.dirs";
    // A plain file only (a FIFO there would keep the program waiting).
    std::string text, why;
    read_regular_file(dirs, 1 << 20, text, why);
    std::istringstream in(text);
    std::string line;
    const std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
      if (line.rfind(prefix, 0) != 0) continue;
      value = line.substr(prefix.size());
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      break;
    }
  }
  if (value.empty()) return {};
  if (value.rfind("$HOME", 0) == 0) value = home_folder().string() + value.substr(5);
  return value;
}

fs::path user_folder(const char* key, const char* fallback_name) {
  std::error_code ec;
  fs::path f = xdg_user_folder(key);
  if (!f.empty() && fs::is_directory(f, ec)) return f;
  f = home_folder() / fallback_name;
  if (fs::is_directory(f, ec)) return f;
  return home_folder();
}

}  // namespace

fs::path program_folder() {
  {
    std::lock_guard lock(folders_mutex);
    if (program_folder_override) return *program_folder_override;
  }
  static const fs::path exe_folder = executable_folder();
  return exe_folder;
}

void set_program_folder(const fs::path& folder) {
  std::error_code ec;
  fs::path abs = fs::absolute(folder, ec);
  std::lock_guard lock(folders_mutex);
  program_folder_override = ec ? folder : abs;
}

fs::path settings_folder() {
  fs::path folder;
  if (std::string home = env("SCRIVANE_HOME"); !home.empty()) {
    folder = home;
  } else if (std::string config = env("XDG_CONFIG_HOME"); !config.empty()) {
    folder = fs::path(config) / "scrivane";
  } else {
    folder = home_folder() / ".config" / "scrivane";
  }
  // The folder is the user's alone (its files hold paths, addresses and
  // passwords); the folders above it are made as usual. A failure shows
  // when a file is written.
  if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();  // "a/b/" is "a/b"
  std::error_code ec;
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

fs::path state_folder() {
  if (std::string home = env("SCRIVANE_HOME"); !home.empty()) return fs::path(home) / "state";
  // The base directory specification ignores a relative path.
  if (std::string state = env("XDG_STATE_HOME"); !state.empty() && state[0] == '/')
    return fs::path(state) / "scrivane";
  return home_folder() / ".local" / "state" / "scrivane";
}

bool make_private_folder(const fs::path& folder) { return ensure_private_folder(folder); }

fs::path temp_folder() {
  std::string tmp = env("TMPDIR");
  fs::path base = tmp.empty() ? fs::path("/tmp") : fs::path(tmp);
  std::lock_guard lock(folders_mutex);
  // Checked again each time through its descriptor, as it was made: a
  // cleaner may have removed it, and a link put in its place must not
  // take the files meant for it.
  if (base == temp_base_checked && !temp_folder_found.empty() && ensure_private_folder(temp_folder_found, false))
    return temp_folder_found;
  fs::path folder = base / ("scrivane-" + std::to_string(::geteuid()));
  if (!ensure_private_folder(folder)) {
    // Someone else holds the name: use a fresh folder of our own instead.
    std::string pattern = (base / ("scrivane-" + std::to_string(::geteuid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      folder = pattern;
    } else {
      folder = base;  // last resort; the files in it are made with mkstemp or 0600
    }
  }
  temp_base_checked = base;
  temp_folder_found = folder;
  return folder;
}

fs::path runtime_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    struct stat st {};
    if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
      const fs::path folder = fs::path(runtime) / "scrivane";
      if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
          if ((st.st_mode & 077) != 0) ::chmod(folder.c_str(), 0700);
          return folder;
        }
      }
    }
  }
  return temp_folder();
}

fs::path create_temp_file(std::string_view prefix, std::string_view suffix) {
  std::string pattern = (temp_folder() / (std::string(prefix) + "XXXXXX")).string();
  pattern += suffix;
  const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  return pattern;
}

fs::path documents_folder() { return user_folder("XDG_DOCUMENTS_DIR", "Documents"); }
fs::path desktop_folder() { return user_folder("XDG_DESKTOP_DIR", "Desktop"); }

fs::path find_in_folder(const fs::path& folder, std::string_view name) {
  if (name.empty()) return {};
  std::error_code ec;
  fs::path exact = folder / fs::path(name);
  if (fs::exists(exact, ec)) return exact;
  // Match each part of the name without regard to case.
  fs::path current = fs::path(name).is_absolute() ? fs::path("/") : folder;
  for (const fs::path& part : fs::path(name).relative_path()) {
    if (part.empty()) continue;
    fs::path next = current / part;
    if (!fs::exists(next, ec)) {
      next.clear();
      for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
        if (equals_ignore_case(it->path().filename().native(), part.native())) {
          next = it->path();
          break;
        }
      }
      if (next.empty()) return {};
    }
    current = next;
  }
  return current;
}

fs::path program_file(std::string_view name) {
  if (fs::path found = find_in_folder(program_folder(), name); !found.empty()) return found;
  return program_folder() / fs::path(name);
}

fs::path find_data_file(std::string_view name) { return find_data_file(name, program_folder()); }

fs::path find_data_file(std::string_view name, const fs::path& shipped_folder) {
  if (fs::path found = find_in_folder(settings_folder(), name); !found.empty()) return found;
  return find_in_folder(shipped_folder, name);
}

fs::path module_folder(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return {};
  // The program itself has no name in the link map; the name dladdr gives
  // for it is only what it was started as.
  if (!map || !map->l_name || !*map->l_name) return executable_folder();
  std::error_code ec;
  fs::path file = fs::canonical(map->l_name, ec);
  if (ec) return {};
  return file.parent_path();
}

fs::path writable_data_file(std::string_view name) {
  fs::path settings = settings_folder();
  if (fs::path found = find_in_folder(settings, name); !found.empty()) return found;
  fs::path target = settings / fs::path(name);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);  // "dict/user.dat" gets its folder
  return target;
}

}  // namespace platform
