#include "platform/registry.h"

#include <cstdio>
#include <cstdlib>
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

// The store is one text file in the settings folder:
//
//   [HKEY_CURRENT_USER\Software\Brenlow\Quillar]
//   "Name"="text, with \" \\ and control bytes as \xHH"
//   "Count"=dword:0000002a
//   @="the unnamed value"
//
// Every key has its own section, parents included. The whole file is read
// for each call and replaced atomically after each change, with other
// writers kept out.

std::mutex registry_mutex;

struct Value {
  std::string name;
  bool is_number = false;
  std::string text;
  std::uint32_t number = 0;
};

struct Key {
  std::string path;  // the full path as first written, root included
  std::vector<Value> values;
};

using Store = std::map<std::string, Key>;  // by fold_case(path): parents sort before children

const char* root_name(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::CurrentUser: return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
  }
  return "HKEY_CURRENT_USER";
}

// Splits a key path at backslashes. A backslash that is the second byte of
// a Big5 character is part of the name.
std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (static_cast<unsigned char>(c) >= 0x80 && i + 1 < path.size()) {
      part += c;
      part += path[++i];
    } else if (c == '\\') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::string join(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

// The full path of key under root; empty when a part cannot be a key name.
std::string full_path(RegistryRoot root, std::string_view key) {
  std::vector<std::string> parts = split_path(key);
  for (const std::string& p : parts)
    for (unsigned char c : p)
      if (c < 0x20) return {};
  parts.insert(parts.begin(), root_name(root));
  return join(parts, parts.size());
}

std::string quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string at the start of s; returns the bytes after it, or
// nullopt when s does not start with one.
std::optional<std::string_view> unquote(std::string_view s, std::string& out) {
  out.clear();
  if (s.empty() || s[0] != '"') return std::nullopt;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') return s.substr(i + 1);
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) return std::nullopt;
    if (s[i] == 'x' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return std::nullopt;
}

constexpr std::size_t kStoreLimit = std::size_t{64} << 20;

std::string store_path() { return (settings_folder() / "registry.ini").string(); }

Store parse(std::string_view bytes) {
  Store store;
  Key* current = nullptr;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      const std::vector<std::string> parts = split_path(line.substr(1, line.size() - 2));
      if (parts.empty()) {
        current = nullptr;
        continue;
      }
      const std::string path = join(parts, parts.size());
      Key& key = store[fold_case(path)];
      if (key.path.empty()) key.path = path;
      current = &key;
      continue;
    }
    if (!current) continue;
    Value v;
    std::optional<std::string_view> after;
    if (line.front() == '@') {
      after = line.substr(1);
    } else {
      after = unquote(line, v.name);
    }
    if (!after || after->empty() || after->front() != '=') continue;  // not ours: dropped
    std::string_view data = after->substr(1);
    if (data.rfind("dword:", 0) == 0) {
      v.is_number = true;
      v.number = static_cast<std::uint32_t>(std::strtoul(std::string(data.substr(6)).c_str(), nullptr, 16));
    } else if (!unquote(data, v.text)) {
      continue;
    }
    current->values.push_back(std::move(v));
  }
  return store;
}

std::string serialize(const Store& store) {
  std::string out;
  for (const auto& [folded, key] : store) {
    out += "[" + key.path + "]\n";
    for (const Value& v : key.values) {
      out += v.name.empty() ? std::string("@") : quote(v.name);
      out += '=';
      if (v.is_number) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08x", v.number);
        out += hex;
      } else {
        out += quote(v.text);
      }
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

// The store as it is on disk now. The parse is kept with the bytes it came
// from and reused while they are the same (under registry_mutex).
std::shared_ptr<const Store> load() {
  static std::string cached_path, cached_bytes;
  static std::shared_ptr<const Store> cached;
  const std::string path = store_path();
  // Only a plain file is read (a FIFO there would keep every call
  // waiting), and no more of it than a store holds.
  std::string bytes, why;
  if (!read_regular_file(path, kStoreLimit, bytes, why)) bytes.clear();
  if (!cached || path != cached_path || bytes != cached_bytes) {
    cached = std::make_shared<const Store>(parse(bytes));
    cached_path = path;
    cached_bytes = std::move(bytes);
  }
  return cached;
}

// Changes the store from its contents as they are now, with other writers
// (in this and other processes) kept out. change returns false when it
// changed nothing; the result is then only change's own verdict. The store
// holds paths and numbers of the user's, as the settings files beside it
// do: it is the user's alone.
std::string last_write_problem;  // under registry_mutex

bool modify(const std::function<bool(Store&)>& change) {
  bool verdict = false;
  last_write_problem.clear();
  const bool written = update_file_atomically(store_path(), [&](std::string& bytes) {
    Store store = parse(bytes);
    verdict = change(store);
    if (!verdict) return false;
    bytes = serialize(store);
    return true;
  }, &last_write_problem, FileAccess::Private);
  return written && verdict;
}

Key* find(Store& store, const std::string& path) {
  auto it = store.find(fold_case(path));
  return it == store.end() ? nullptr : &it->second;
}

const Key* find(const Store& store, const std::string& path) {
  auto it = store.find(fold_case(path));
  return it == store.end() ? nullptr : &it->second;
}

// Creates the key and every key above it (below the root).
Key& create(Store& store, const std::string& path) {
  const std::vector<std::string> parts = split_path(path);
  Key* key = nullptr;
  for (std::size_t n = 2; n <= parts.size(); ++n) {
    const std::string p = join(parts, n);
    key = &store[fold_case(p)];
    if (key->path.empty()) key->path = p;
  }
  return *key;
}

Value* find_value(Key& key, std::string_view name) {
  for (Value& v : key.values)
    if (equals_ignore_case(v.name, name)) return &v;
  return nullptr;
}

const Value* find_value(const Key& key, std::string_view name) {
  for (const Value& v : key.values)
    if (equals_ignore_case(v.name, name)) return &v;
  return nullptr;
}

std::optional<Value> get(RegistryRoot root, std::string_view key, std::string_view value) {
  const std::string path = full_path(root, key);
  if (path.empty()) return std::nullopt;
  std::lock_guard lock(registry_mutex);
  const std::shared_ptr<const Store> store = load();
  const Key* k = find(*store, path);
  if (!k) return std::nullopt;
  const Value* v = find_value(*k, value);
  if (!v) return std::nullopt;
  return *v;
}

bool set(RegistryRoot root, std::string_view key, Value value) {
  const std::string path = full_path(root, key);
  if (path.empty() || split_path(path).size() < 2) return false;  // no values on a root
  std::lock_guard lock(registry_mutex);
  return modify([&](Store& store) {
    Key& k = create(store, path);
    if (Value* v = find_value(k, value.name)) {
      value.name = v->name;  // keep the name as first written
      *v = std::move(value);
    } else {
      k.values.push_back(std::move(value));
    }
    return true;
  });
}

}  // namespace

std::optional<std::string> registry_get_string(RegistryRoot root, std::string_view key,
                                               std::string_view value) {
  std::optional<Value> v = get(root, key, value);
  if (!v || v->is_number) return std::nullopt;
  return std::move(v->text);
}

std::optional<std::uint32_t> registry_get_number(RegistryRoot root, std::string_view key,
                                                 std::string_view value) {
  std::optional<Value> v = get(root, key, value);
  if (!v || !v->is_number) return std::nullopt;
  return v->number;
}

bool registry_set_string(RegistryRoot root, std::string_view key, std::string_view value,
                         std::string_view data) {
  Value v;
  v.name = value;
  v.text = data;
  return set(root, key, std::move(v));
}

bool registry_set_number(RegistryRoot root, std::string_view key, std::string_view value,
                         std::uint32_t data) {
  Value v;
  v.name = value;
  v.is_number = true;
  v.number = data;
  return set(root, key, std::move(v));
}

bool registry_key_exists(RegistryRoot root, std::string_view key) {
  const std::string path = full_path(root, key);
  if (path.empty()) return false;
  if (split_path(path).size() < 2) return true;  // the root itself
  std::lock_guard lock(registry_mutex);
  return find(*load(), path) != nullptr;
}

bool registry_create_key(RegistryRoot root, std::string_view key) {
  const std::string path = full_path(root, key);
  if (path.empty()) return false;
  if (split_path(path).size() < 2) return true;
  std::lock_guard lock(registry_mutex);
  bool existed = false;
  const bool ok = modify([&](Store& store) {
    existed = find(store, path) != nullptr;
    if (!existed) create(store, path);
    return !existed;
  });
  return ok || existed;
}

bool registry_delete_value(RegistryRoot root, std::string_view key, std::string_view value) {
  const std::string path = full_path(root, key);
  if (path.empty()) return false;
  std::lock_guard lock(registry_mutex);
  return modify([&](Store& store) {
    Key* k = find(store, path);
    return k && std::erase_if(k->values, [&](const Value& v) { return equals_ignore_case(v.name, value); }) > 0;
  });
}

bool registry_delete_key(RegistryRoot root, std::string_view key) {
  const std::string path = full_path(root, key);
  if (path.empty() || split_path(path).size() < 2) return false;  // never a whole root
  const std::string folded = fold_case(path);
  const std::string below = folded + "\\";
  std::lock_guard lock(registry_mutex);
  return modify([&](Store& store) {
    if (!store.contains(folded)) return false;
    std::erase_if(store, [&](const auto& entry) {
      return entry.first == folded || entry.first.compare(0, below.size(), below) == 0;
    });
    return true;
  });
}

std::vector<std::string> registry_subkeys(RegistryRoot root, std::string_view key) {
  std::vector<std::string> names;
  const std::string path = full_path(root, key);
  if (path.empty()) return names;
  const std::size_t depth = split_path(path).size();
  const std::string below = fold_case(path) + "\\";
  std::lock_guard lock(registry_mutex);
  const std::shared_ptr<const Store> store = load();
  for (auto it = store->lower_bound(below); it != store->end(); ++it) {
    if (it->first.compare(0, below.size(), below) != 0) break;
    const std::vector<std::string> parts = split_path(it->second.path);
    if (parts.size() == depth + 1) names.push_back(parts.back());
  }
  return names;
}

std::vector<std::string> registry_value_names(RegistryRoot root, std::string_view key) {
  std::vector<std::string> names;
  const std::string path = full_path(root, key);
  if (path.empty()) return names;
  std::lock_guard lock(registry_mutex);
  const std::shared_ptr<const Store> store = load();
  if (const Key* k = find(*store, path))
    for (const Value& v : k->values) names.push_back(v.name);
  return names;
}

std::string registry_write_problem() {
  std::lock_guard lock(registry_mutex);
  return last_write_problem;
}

}  // namespace platform
