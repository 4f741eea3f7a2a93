#include "editor/network/ftp_listing.h"

#include <algorithm>
#include <optional>

#include "common/big5.h"
#include "editor/command/big5_strings.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace {

const std::string& folder_type_text() {
  static const std::string text = platform::utf8_to_big5("檔案資料夾");
  return text;
}
const std::string& file_word() {
  static const std::string text = platform::utf8_to_big5("檔案");
  return text;
}

std::string pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

// The 0x7F marker at D - 1 ends the fixed part; a fixed part that runs past
// it (a size of more than eight digits) keeps its text and the marker follows.
std::string fixed_part_end(std::string line, const ListingColumns& c) {
  const std::size_t marker = static_cast<std::size_t>(c.description_column() - 1);
  const std::size_t end = line.find_last_not_of(' ');
  line.resize(end == std::string::npos ? 0 : end + 1);
  if (line.size() < marker) line = pad(line, marker);
  line += '\x7F';
  return line;
}

std::string trim_right(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

}  // namespace

std::string listing_type_text(const FtpEntry& entry) {
  if (entry.folder) return folder_type_text();
  const std::size_t dot = entry.name.rfind('.');
  if (dot == std::string::npos || dot + 1 >= entry.name.size()) return file_word();
  const std::string ext = entry.name.substr(dot + 1);
  if (ext.size() >= 11) return file_word();
  using platform::RegistryRoot;
  if (auto cls = platform::registry_get_string(RegistryRoot::ClassesRoot, "." + ext, ""); cls && !cls->empty()) {
    if (auto text = platform::registry_get_string(RegistryRoot::ClassesRoot, *cls, ""); text && !text->empty())
      return *text;
  }
  std::string upper = ext;
  dbcs_upper(upper.data());
  return upper + " " + file_word();
}

ListingColumns listing_columns(const std::vector<FtpEntry>& entries, bool types) {
  ListingColumns c;
  c.types = types;
  bool any_folder = false;
  int longest_type = 0;
  for (const FtpEntry& e : entries) {
    c.name_width = std::max(c.name_width, static_cast<int>(e.name.size()));
    if (types) longest_type = std::max(longest_type, static_cast<int>(listing_type_text(e).size()));
    any_folder = any_folder || e.folder;
  }
  if (types) c.type_width = std::max({longest_type, 4, any_folder ? 10 : 0});
  return c;
}

std::string format_listing_line(const FtpEntry& entry, const ListingColumns& c, std::string_view description) {
  std::string line = pad(entry.name, static_cast<std::size_t>(c.name_width));
  line += ' ';  // the mark column
  if (entry.folder) {
    line += "<DIR>   ";
  } else {
    char size[32];
    format_text(size, sizeof size, "%-8l", {static_cast<std::int64_t>(entry.size)});
    line += size;
  }
  int hour = entry.hour % 12;
  if (hour == 0) hour = 12;
  line += " " + two(entry.year) + "/" + two(entry.month) + "/" + two(entry.day) + " " + two(hour) + ":" +
          two(entry.minute) + (entry.hour < 12 ? "A" : "P") + " ";
  if (c.types) {
    std::string type = listing_type_text(entry);
    type.resize(big5::safe_cut(type, static_cast<std::size_t>(c.type_width)));
    line += pad(type, static_cast<std::size_t>(c.type_width));
  }
  line = fixed_part_end(line, c);
  line += description;
  return trim_right(line);
}

std::string listing_folder_line(std::string_view name, std::string_view text, const ListingColumns& c) {
  std::string line = pad(std::string(name), static_cast<std::size_t>(c.name_width));
  line += " <DIR>    00/00/00 00:00A ";
  line += text;
  return trim_right(fixed_part_end(line, c));
}

std::string listing_separator(const ListingColumns& c, int screen_width) {
  std::string line(static_cast<std::size_t>(std::max(screen_width, 80)), '=');
  const int w = c.name_width;
  for (int at : {w, w + 9, w + 25, c.types ? w + 26 + c.type_width : -1})
    if (at >= 0 && at < static_cast<int>(line.size())) line[static_cast<std::size_t>(at)] = ' ';
  return line;
}

void sort_listing_lines(std::vector<std::string>& lines, int name_width) {
  const std::size_t w = static_cast<std::size_t>(name_width);
  auto is_folder = [&](const std::string& line) { return line.compare(w + 1, 5, "<DIR>") == 0; };
  auto key = [](std::string_view s) { return platform::fold_case(s); };
  std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
    const bool fa = is_folder(a), fb = is_folder(b);
    if (fa != fb) return fa;
    if (fa) return key(std::string_view(a).substr(0, w + 1)) < key(std::string_view(b).substr(0, w + 1));
    return key(a) < key(b);
  });
}

std::string find_description(std::string_view descriptions, std::string_view name) {
  while (!descriptions.empty()) {
    std::size_t end = descriptions.find('\n');
    std::string_view line = descriptions.substr(0, end);
    descriptions.remove_prefix(end == std::string_view::npos ? descriptions.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::optional<std::size_t> after;
    if (line.size() > name.size() && platform::equals_ignore_case(line.substr(0, name.size()), name) &&
        line[name.size()] == ' ')
      after = name.size() + 1;
    else if (line.size() > name.size() + 2 && line[0] == '"' && platform::equals_ignore_case(line.substr(1, name.size()), name) &&
             line[name.size() + 1] == '"' && line[name.size() + 2] == ' ')
      after = name.size() + 3;
    if (after) return std::string(line.substr(*after));
  }
  return {};
}
