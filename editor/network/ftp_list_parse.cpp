#include "editor/network/ftp_list_parse.h"

#include <cctype>
#include <cstdlib>

namespace {

std::vector<std::string_view> split_fields(std::string_view line, std::size_t count, std::string_view& rest) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (out.size() < count) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) break;
    const std::size_t end = line.find(' ', at);
    out.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? line.size() : end;
  }
  // The name is what follows the last field after one blank; it may hold
  // blanks of its own.
  if (at < line.size()) ++at;
  rest = line.substr(at);
  return out;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

int month_of(std::string_view name) {
  static constexpr const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                           "jul", "aug", "sep", "oct", "nov", "dec"};
  if (name.size() < 3) return 0;
  for (int i = 0; i < 12; ++i) {
    bool same = true;
    for (int k = 0; k < 3; ++k)
      if (std::tolower(static_cast<unsigned char>(name[static_cast<std::size_t>(k)])) != months[i][k]) same = false;
    if (same) return i + 1;
  }
  return 0;
}

std::int64_t to_number(std::string_view s) {
  std::int64_t v = 0;
  for (char c : s) {
    if (v > (INT64_MAX - 9) / 10) return v;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<FtpEntry> unix_entry(std::string_view line, std::time_t now) {
  std::string_view rest;
  const auto f = split_fields(line, 8, rest);
  if (f.size() < 8 || f[0].size() < 10) return std::nullopt;
  const char kind = f[0][0];
  if (kind != '-' && kind != 'd' && kind != 'l') return std::nullopt;
  // Permissions, links, owner, group, size, month, day, time or year; some
  // servers leave the group out.
  std::size_t s = 4;
  if (!all_digits(f[s]) || month_of(f[s + 1]) == 0) {
    s = 3;
    if (!all_digits(f[s]) || month_of(f[s + 1]) == 0) return std::nullopt;
    // One field less before the name: take it again.
    std::string_view again;
    split_fields(line, 7, again);
    rest = again;
  }
  FtpEntry e;
  e.folder = kind == 'd';
  e.size = to_number(f[s]);
  e.month = month_of(f[s + 1]);
  if (!all_digits(f[s + 2])) return std::nullopt;
  e.day = std::atoi(std::string(f[s + 2]).c_str());
  const std::string_view when = f[s + 3];
  if (const std::size_t colon = when.find(':'); colon != std::string_view::npos) {
    e.hour = std::atoi(std::string(when.substr(0, colon)).c_str());
    e.minute = std::atoi(std::string(when.substr(colon + 1)).c_str());
    std::tm today{};
    gmtime_r(&now, &today);
    e.year = today.tm_year + 1900;
    // A date that would lie ahead (by more than a day) is of the year before.
    const int this_month = today.tm_mon + 1;
    if (e.month > this_month || (e.month == this_month && e.day > today.tm_mday + 1)) --e.year;
  } else if (all_digits(when)) {
    e.year = std::atoi(std::string(when).c_str());
  } else {
    return std::nullopt;
  }
  e.name = std::string(rest);
  if (kind == 'l') {
    if (const std::size_t arrow = e.name.find(" -> "); arrow != std::string::npos) e.name.resize(arrow);
  }
  return e;
}

std::optional<FtpEntry> dos_entry(std::string_view line) {
  std::string_view rest;
  const auto f = split_fields(line, 3, rest);
  if (f.size() < 3) return std::nullopt;
  const std::string_view date = f[0], time = f[1];
  // mm-dd-yy or mm-dd-yyyy
  if (date.size() < 8 || date[2] != '-' || date[5] != '-') return std::nullopt;
  if (!all_digits(date.substr(0, 2)) || !all_digits(date.substr(3, 2)) || !all_digits(date.substr(6)))
    return std::nullopt;
  FtpEntry e;
  e.month = std::atoi(std::string(date.substr(0, 2)).c_str());
  e.day = std::atoi(std::string(date.substr(3, 2)).c_str());
  e.year = std::atoi(std::string(date.substr(6)).c_str());
  if (date.size() == 8) e.year += e.year < 70 ? 2000 : 1900;
  // hh:mm followed by AM or PM
  const std::size_t colon = time.find(':');
  if (colon == std::string_view::npos || time.size() < colon + 3) return std::nullopt;
  e.hour = std::atoi(std::string(time.substr(0, colon)).c_str());
  e.minute = std::atoi(std::string(time.substr(colon + 1, 2)).c_str());
  const std::string_view half = time.substr(colon + 3);
  if (!half.empty()) {
    const char h = static_cast<char>(std::toupper(static_cast<unsigned char>(half[0])));
    if (h == 'P' && e.hour < 12) e.hour += 12;
    if (h == 'A' && e.hour == 12) e.hour = 0;
  }
  if (f[2] == "<DIR>") e.folder = true;
  else if (all_digits(f[2])) e.size = to_number(f[2]);
  else return std::nullopt;
  // The name stands after the blanks that align the size column.
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  e.name = std::string(rest);
  return e;
}

// The entry of a line, "." and ".." included.
std::optional<FtpEntry> any_entry(std::string_view line, std::time_t now) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  std::optional<FtpEntry> e = !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))
                                  ? dos_entry(line)
                                  : unix_entry(line, now);
  if (!e || e->name.empty()) return std::nullopt;
  if (e->month < 1 || e->month > 12 || e->day < 1 || e->day > 31 || e->hour < 0 || e->hour > 23 ||
      e->minute < 0 || e->minute > 59)
    return std::nullopt;
  return e;
}

bool is_dot_entry(const FtpEntry& e) { return e.name == "." || e.name == ".."; }

}  // namespace

std::optional<FtpEntry> parse_list_line(std::string_view line, std::time_t now) {
  std::optional<FtpEntry> e = any_entry(line, now);
  if (e && is_dot_entry(*e)) return std::nullopt;
  return e;
}

std::vector<FtpEntry> parse_list_reply(std::string_view reply, std::time_t now) {
  std::vector<FtpEntry> out;
  bool after_entry = false;
  while (!reply.empty()) {
    const std::size_t end = reply.find('\n');
    std::string_view line = reply.substr(0, end);
    if (auto e = any_entry(line, now)) {
      after_entry = !is_dot_entry(*e);
      if (after_entry) out.push_back(std::move(*e));
    } else if (after_entry) {
      // A line that is no entry right after one is the rest of its name:
      // a name holding a CR or LF was broken there (a text transfer turns
      // either into a line end). It is kept, so that the line never stands
      // for the file its first part names.
      while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty()) out.back().name += '\r' + std::string(line);
    }
    if (end == std::string_view::npos) break;
    reply.remove_prefix(end + 1);
  }
  return out;
}
