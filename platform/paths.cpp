#include "platform/paths.h"

#include <sys/stat.h>

#include "platform/codec.h"

namespace platform {

namespace {

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view switch_name(std::string_view word) {
  if (word.empty() || word[0] != '/') return {};
  word.remove_prefix(1);
  return word.substr(0, word.find('='));
}

std::string_view switch_value(std::string_view word) {
  if (word.empty() || word[0] != '/') return {};
  std::size_t eq = word.find('=');
  return eq == std::string_view::npos ? std::string_view() : word.substr(eq + 1);
}

bool is_switch_word(std::string_view word, std::initializer_list<std::string_view> switches,
                    bool ignore_case) {
  if (word.empty() || word[0] != '/') return false;
  std::string_view name = switch_name(word);
  for (std::string_view s : switches)
    if (ignore_case ? equals_ignore_case(name, s) : name == s) return true;
  return false;
}

namespace {

bool is_utf8(std::string_view part) {
  return convert(part, Codepage::Utf8, Codepage::Utf16LE, Unconvertible::Fail).ok;
}

// One part of a name (no "/") in the system's form.
std::string part_to_system(std::string_view part) {
  // A system name without a Big5 form came through name_from_system as it
  // was; read as Big5 it would name another file, so it goes back unchanged.
  if (is_utf8(part) && !convert(part, Codepage::Utf8, Codepage::Big5, Unconvertible::Fail).ok)
    return std::string(part);
  // Converted only when the conversion comes back to these bytes: CP950
  // shows two codes as one character (十 is A2CC and A451), and two names
  // must never become one file.
  Converted c = convert(part, Codepage::Big5, Codepage::Utf8, Unconvertible::Fail);
  if (!c.ok || convert(c.text, Codepage::Utf8, Codepage::Big5, Unconvertible::Fail).text != part)
    return std::string(part);
  return std::move(c.text);
}

// Whether a file whose name is these bytes is listed under them: bytes that
// are the UTF-8 of other Big5 text ("\xC2\xA7" is §, Big5 A1B1, and also
// the Big5 code C2A7) are that text's file, not this name's.
bool is_listed_as_given(std::string_view part) {
  if (!is_utf8(part)) return true;
  const Converted c = convert(part, Codepage::Utf8, Codepage::Big5, Unconvertible::Fail);
  return !c.ok || c.text == part;
}

bool is_on_disk(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string name_to_system(std::string_view big5_name) {
  if (is_ascii(big5_name)) return std::string(big5_name);
  // Part by part ("/" is never a byte of a Big5 character): a part that is
  // on disk as given is that file or folder, as a file named in Big5 bytes
  // is; only a part that is not there is converted, so a new file gets the
  // UTF-8 spelling of its Big5 name.
  std::string out;
  out.reserve(big5_name.size() * 3 / 2);
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = big5_name.find('/', start);
    const std::string_view part = big5_name.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (is_ascii(part)) {
      out += part;
    } else {
      const std::size_t before = out.size();
      out += part;
      if (!is_listed_as_given(part) || !is_on_disk(out)) {
        out.resize(before);
        out += part_to_system(part);
      }
    }
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

std::string name_from_system(std::string_view system_name) {
  if (is_ascii(system_name)) return std::string(system_name);
  Converted c = convert(system_name, Codepage::Utf8, Codepage::Big5, Unconvertible::Fail);
  // The Big5 form is the name only when it leads back to this file: beside
  // a file named in those Big5 bytes it would name that one instead.
  if (!c.ok || name_to_system(c.text) != system_name) return std::string(system_name);
  return std::move(c.text);
}

std::string join_path(std::string_view folder, std::string_view name) {
  if (folder.empty() || is_absolute_path(name)) return std::string(name);
  std::string out(folder);
  if (out.back() != '/' && !name.empty()) out += '/';
  out += name;
  return out;
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (static_cast<unsigned char>(a[i]) >= 0x80) {
      // A two-byte character: both bytes must match exactly.
      if (a[i] != b[i]) return false;
      if (i + 1 < a.size()) {
        ++i;
        if (a[i] != b[i]) return false;
      }
      continue;
    }
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string fold_case(std::string_view name) {
  std::string out(name);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (static_cast<unsigned char>(out[i]) >= 0x80) {
      ++i;  // keep the trail byte as it is
      continue;
    }
    out[i] = lower(out[i]);
  }
  return out;
}

}  // namespace platform
