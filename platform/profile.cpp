#include "platform/profile.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace platform {

namespace {

// One lock for every read-modify-write, so that two writers in this process
// never lose each other's changes.
std::mutex profile_mutex;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A line of the file, kept as it stands so that a rewrite changes only the
// lines it must (comments, blank lines and odd lines survive).
struct Line {
  enum class Kind { Other, Section, Key };
  Kind kind = Kind::Other;
  std::string text;   // the line without its end
  std::string name;   // trimmed section or key name
  std::string value;  // trimmed value of a key
  std::size_t section = npos;  // the section line this line belongs to
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

struct Ini {
  std::vector<Line> lines;
  std::string eol = "\n";

  static Line parse_line(std::string text) {
    Line line;
    line.text = std::move(text);
    const std::string_view t = trim(line.text);
    if (t.empty() || t.front() == ';') return line;
    if (t.front() == '[') {
      const std::size_t close = t.rfind(']');
      if (close != std::string_view::npos) {
        line.kind = Line::Kind::Section;
        line.name = trim(t.substr(1, close - 1));
      }
      return line;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return line;
    const std::string_view key = trim(t.substr(0, eq));
    if (key.empty()) return line;
    line.kind = Line::Kind::Key;
    line.name = key;
    line.value = trim(t.substr(eq + 1));
    return line;
  }

  void parse(std::string_view bytes) {
    lines.clear();
    if (bytes.find("\r\n") != std::string_view::npos) eol = "\r\n";
    while (!bytes.empty()) {
      const std::size_t end = bytes.find('\n');
      std::string_view raw = bytes.substr(0, end);
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      lines.push_back(parse_line(std::string(raw)));
      if (end == std::string_view::npos) break;
      bytes.remove_prefix(end + 1);
    }
    assign_sections();
  }

  void assign_sections() {
    std::size_t current = Line::npos;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind == Line::Kind::Section) current = i;
      lines[i].section = current;
    }
  }

  std::string serialize() const {
    std::string out;
    for (const Line& line : lines) {
      out += line.text;
      out += eol;
    }
    return out;
  }

  bool in_section(const Line& line, std::string_view section) const {
    return line.section != Line::npos && equals_ignore_case(lines[line.section].name, section);
  }

  // Same-named sections read as one; the first occurrence wins.
  std::size_t find_key(std::string_view section, std::string_view key) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].kind == Line::Kind::Key && in_section(lines[i], section) &&
          equals_ignore_case(lines[i].name, key))
        return i;
    return Line::npos;
  }

  std::size_t find_section(std::string_view section) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].kind == Line::Kind::Section && equals_ignore_case(lines[i].name, section))
        return i;
    return Line::npos;
  }

  void set(std::string_view section, std::string_view key, std::string_view value) {
    if (const std::size_t at = find_key(section, key); at != Line::npos) {
      lines[at] = parse_line(lines[at].name + "=" + std::string(value));
    } else if (const std::size_t head = find_section(section); head != Line::npos) {
      // After the last non-blank line of the section.
      std::size_t end = head + 1;
      while (end < lines.size() && lines[end].kind != Line::Kind::Section) ++end;
      while (end > head + 1 && trim(lines[end - 1].text).empty()) --end;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end),
                   parse_line(std::string(key) + "=" + std::string(value)));
    } else {
      if (!lines.empty() && !trim(lines.back().text).empty()) lines.push_back(Line{});
      lines.push_back(parse_line("[" + std::string(section) + "]"));
      lines.push_back(parse_line(std::string(key) + "=" + std::string(value)));
    }
    assign_sections();
  }

  // Removes the lines for which drop is true; decided for every line before
  // any moves, since the test looks at the section lines.
  template <class Pred>
  bool remove_if(Pred drop) {
    std::vector<Line> kept;
    for (const Line& l : lines)
      if (!drop(l)) kept.push_back(l);
    const bool changed = kept.size() != lines.size();
    lines = std::move(kept);
    assign_sections();
    return changed;
  }

  bool remove_key(std::string_view section, std::string_view key) {
    return remove_if([&](const Line& l) {
      return l.kind == Line::Kind::Key && in_section(l, section) && equals_ignore_case(l.name, key);
    });
  }

  bool remove_section(std::string_view section) {
    return remove_if([&](const Line& l) { return in_section(l, section); });
  }
};

// Parsed files are kept with the bytes they came from, since the programs
// read many keys one call at a time: reading the file again is cheap, and
// when its bytes are the same the parse is reused. (Time stamps alone are
// too coarse to tell two quick writes apart.)
struct Cached {
  std::string bytes;
  std::shared_ptr<const Ini> ini;
};
std::map<std::string, Cached> cache;  // by path, under profile_mutex
constexpr std::size_t cache_limit = 32;

// Why the file at path is there but cannot be read; "" otherwise.
std::string read_problem(const std::string& path) {
  struct stat st {};
  if (path.empty()) return {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : path + ": " + std::strerror(errno);
  std::string why;
  const int fd = open_regular_file(path, why);
  if (fd < 0) return why;
  ::close(fd);
  if (static_cast<std::uint64_t>(st.st_size) > profile_file_limit)
    return path + ": larger than " + std::to_string(profile_file_limit) + " bytes";
  return {};
}

// The parsed file, or null when it cannot be read (missing, too large,
// not a plain file: a FIFO would keep the read waiting).
std::shared_ptr<const Ini> load(const std::string& path) {
  std::string bytes, why;
  if (path.empty() || !read_regular_file(path, profile_file_limit, bytes, why)) {
    cache.erase(path);
    return nullptr;
  }
  if (auto it = cache.find(path); it != cache.end() && it->second.bytes == bytes) return it->second.ini;
  auto ini = std::make_shared<Ini>();
  ini->parse(bytes);
  if (cache.size() >= cache_limit && !cache.contains(path)) cache.clear();
  cache[path] = Cached{std::move(bytes), ini};
  return ini;
}

// Why the last change of a file could not be written.
std::string last_write_problem;

// Changes the file under the lock that keeps other writers out, from its
// contents as they are now. change returns false when it has nothing to do.
bool modify(const std::string& path, const std::function<bool(Ini&)>& change) {
  last_write_problem.clear();
  if (path.empty() || !read_problem(path).empty()) return false;
  // A file of the settings folder (paths, recipients, subjects, passwords)
  // is the user's alone.
  const FileAccess access =
      fs::path(path).parent_path() == settings_folder() ? FileAccess::Private : FileAccess::User;
  const bool ok = update_file_atomically(path, [&](std::string& bytes) {
    Ini ini;
    ini.parse(bytes);
    if (!change(ini)) return false;
    bytes = ini.serialize();
    return true;
  }, &last_write_problem, access);
  cache.erase(path);
  return ok;
}

bool missing(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Names and values that would break the line structure of the file (and so
// plant other keys) are refused.
bool writable(std::string_view section, std::string_view key, std::string_view value) {
  return !section.empty() && !has_line_break(section) && !has_line_break(value) &&
         profile_key_writable(key);
}

std::string strip_quotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

}  // namespace

bool profile_key_writable(std::string_view key) {
  key = trim(key);
  return !key.empty() && !has_line_break(key) && key.find('=') == std::string_view::npos &&
         key.front() != '[' && key.front() != ';';
}

std::string profile_path(std::string_view file) {
  if (file.empty()) return {};
  const std::string name = name_to_system(file);
  if (name.find('/') != std::string::npos) return name;
  const fs::path settings = settings_folder();
  if (fs::path found = find_in_folder(settings, name); !found.empty()) return found.string();
  return (settings / name).string();
}

std::string profile_write_problem() { return last_write_problem; }

std::string profile_read_problem(std::string_view file) { return read_problem(profile_path(file)); }

std::string get_profile_string(std::string_view section, std::string_view key,
                               std::string_view dflt, std::string_view file) {
  section = trim(section);
  key = trim(key);
  const std::string path = profile_path(file);
  std::lock_guard lock(profile_mutex);
  const std::shared_ptr<const Ini> ini = load(path);
  if (!ini) return std::string(dflt);
  const std::size_t at = ini->find_key(section, key);
  if (at == Line::npos) return std::string(dflt);
  return strip_quotes(ini->lines[at].value);
}

int get_profile_int(std::string_view section, std::string_view key, int dflt,
                    std::string_view file) {
  const std::string text = get_profile_string(section, key, "", file);
  if (text.empty()) return dflt;
  // Like the profile API: an optional sign, then "0x" hex or decimal digits,
  // up to the first other character; the sum wraps as a 32-bit number.
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  unsigned base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  std::uint32_t n = 0;
  for (char c : s) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else break;
    n = n * base + digit;
  }
  if (negative) n = 0u - n;
  return static_cast<int>(n);
}

bool write_profile_string(std::string_view section, std::string_view key,
                          std::string_view value, std::string_view file) {
  section = trim(section);
  key = trim(key);
  if (!writable(section, key, value)) return false;
  const std::string path = profile_path(file);
  std::lock_guard lock(profile_mutex);
  return modify(path, [&](Ini& ini) {
    const std::size_t at = ini.find_key(section, key);
    if (at != Line::npos && trim(ini.lines[at].text) == ini.lines[at].name + "=" + std::string(value))
      return false;  // already so
    ini.set(section, key, value);
    return true;
  });
}

bool write_profile_int(std::string_view section, std::string_view key, int value,
                       std::string_view file) {
  return write_profile_string(section, key, std::to_string(value), file);
}

bool delete_profile_key(std::string_view section, std::string_view key, std::string_view file) {
  section = trim(section);
  key = trim(key);
  const std::string path = profile_path(file);
  if (!path.empty() && missing(path)) return true;  // nothing to delete
  std::lock_guard lock(profile_mutex);
  return modify(path, [&](Ini& ini) { return ini.remove_key(section, key); });
}

bool delete_profile_section(std::string_view section, std::string_view file) {
  section = trim(section);
  const std::string path = profile_path(file);
  if (!path.empty() && missing(path)) return true;
  std::lock_guard lock(profile_mutex);
  return modify(path, [&](Ini& ini) { return ini.remove_section(section); });
}

bool update_profile_section(std::string_view section, const std::function<bool(ProfileKeys& keys)>& change,
                            std::string_view file) {
  section = trim(section);
  if (section.empty() || has_line_break(section)) return false;
  const std::string path = profile_path(file);
  std::lock_guard lock(profile_mutex);
  bool refused = false;
  const bool ok = modify(path, [&](Ini& ini) {
    ProfileKeys keys;
    for (const Line& l : ini.lines) {
      if (l.kind != Line::Kind::Key || !ini.in_section(l, section)) continue;
      bool seen = false;
      for (const auto& [name, value] : keys) seen = seen || equals_ignore_case(name, l.name);
      if (!seen) keys.emplace_back(l.name, strip_quotes(l.value));
    }
    if (!change(keys)) return false;
    for (const auto& [name, value] : keys)
      if (!writable(section, name, value)) {
        refused = true;
        return false;
      }
    ini.remove_section(section);
    for (const auto& [name, value] : keys) ini.set(section, trim(name), value);
    return true;
  });
  return ok && !refused;
}

std::vector<std::string> profile_section_names(std::string_view file) {
  std::vector<std::string> names;
  const std::string path = profile_path(file);
  std::lock_guard lock(profile_mutex);
  const std::shared_ptr<const Ini> ini = load(path);
  if (!ini) return names;
  for (const Line& l : ini->lines) {
    if (l.kind != Line::Kind::Section) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || equals_ignore_case(n, l.name);
    if (!seen) names.push_back(l.name);
  }
  return names;
}

std::vector<std::string> profile_key_names(std::string_view section, std::string_view file) {
  section = trim(section);
  std::vector<std::string> names;
  const std::string path = profile_path(file);
  std::lock_guard lock(profile_mutex);
  const std::shared_ptr<const Ini> ini = load(path);
  if (!ini) return names;
  for (const Line& l : ini->lines) {
    if (l.kind != Line::Kind::Key || !ini->in_section(l, section)) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || equals_ignore_case(n, l.name);
    if (!seen) names.push_back(l.name);
  }
  return names;
}

std::string to_nul_list(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    out += n;
    out += '\0';
  }
  if (names.empty()) out += '\0';
  out += '\0';
  return out;
}

}  // namespace platform
