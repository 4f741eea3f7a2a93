#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "common/big5.h"
#include "common/print_switch.h"
#include "platform/paths.h"
#include "prentis_files.h"
#include "run_options.h"

namespace prentis {

namespace {

constexpr std::size_t kCodesMax = 99;
constexpr std::size_t kQxdllMax = 127;
constexpr std::size_t kBinMax = 35;

std::string cut(std::string_view s, std::size_t max) {
  return std::string(s.substr(0, big5::safe_cut(s, max)));
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool digit(char c) { return c >= '0' && c <= '9'; }

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && platform::equals_ignore_case(s.substr(0, prefix.size()), prefix);
}

// The value after "=": in single quotes, the text up to the next quote (the
// rest of the token when there is none, and closed false); unquoted, the
// text up to the next blank, as a user types it. Leading blanks dropped.
std::string read_quoted_value(std::string_view token, bool* closed = nullptr) {
  if (closed) *closed = false;
  const auto eq = token.find('=');
  if (eq == std::string_view::npos) return {};
  if (eq + 1 >= token.size() || token[eq + 1] != '\'') {
    std::string_view v = token.substr(eq + 1);
    v = v.substr(0, v.find(' '));
    if (closed) *closed = !v.empty();
    return std::string(v);
  }
  std::string_view v = token.substr(eq + 2);
  const auto end = v.find('\'');
  if (end != std::string_view::npos) {
    v = v.substr(0, end);
    if (closed) *closed = true;
  }
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  return std::string(v);
}

// A number of digits at s[pos]; false when there is none.
bool read_digits(std::string_view s, std::size_t& pos, int& value) {
  std::size_t p = pos;
  long long v = 0;
  while (p < s.size() && digit(s[p])) {
    if (v < 100000000) v = v * 10 + (s[p] - '0');
    ++p;
  }
  if (p == pos) return false;
  value = static_cast<int>(v);
  pos = p;
  return true;
}

struct PaperName {
  std::string_view name;
  int paper;
  int length;
  int width;
};
constexpr PaperName kPaperNames[] = {
    {"LETTER", 1, 0, 2159}, {"A4", 9, 0, 0},    {"B4", 12, 0, 0},    {"A3", 8, 0, 0},
    {"80", 1, 0, 2159},     {"132", 39, 0, 3556}, {"B5", 13, 0, 0}, {"USER", 256, 2794, 2159},
};

using print_switch::is_getpage;

// /P forms: "P", "Pa", "Pa:b", "Pa:b:c", "Pa::c", "P::c".
void parse_page_range(std::string_view t, RunOptions& o) {
  o.print_now = true;
  std::size_t p = 1;
  int a = 0, b = 0, c = 0;
  const bool has_a = read_digits(t, p, a);
  if (has_a) o.first_page = a;
  if (p < t.size() && t[p] == ':') {
    ++p;
    if (read_digits(t, p, b)) o.last_page = b;
    if (p < t.size() && t[p] == ':') {
      ++p;
      if (read_digits(t, p, c)) {
        o.page_base_set = true;
        o.page_base = has_a ? c - a + 1 : c;
      }
    }
  }
}

void apply_switch(std::string_view t, RunOptions& o, ParseResult& r) {
  if (t.empty()) return;
  const char first = upper(t[0]);
  switch (first) {
    case 'A':
      o.line_height_from_codes = true;
      break;
    case 'C': {
      std::size_t p = 1;
      int n = 0;
      if (read_digits(t, p, n)) {
        o.copies = n;
        o.copies_set = true;
      }
      break;
    }
    case 'D':
      if (platform::equals_ignore_case(t, "Del")) {
        o.delete_after = true;
      } else if (starts_with_ci(t, "Debug")) {
        const std::string_view rest = t.substr(5);
        if (rest.empty()) {
          o.debug = true;
          o.debug_log = kDebugLogName;
        } else if (rest.substr(0, 2) == "='") {
          o.debug = true;
          o.debug_log = read_quoted_value(t);
          if (o.debug_log.empty()) o.debug_log = kDebugLogName;
        }
      }
      break;
    case 'E':
      o.english = true;
      break;
    case 'F':
      if (t.size() >= 3 && upper(t[1]) == 'N' && t[2] == '=') {
        bool closed = false;
        std::string name = read_quoted_value(t, &closed);
        if (closed) {
          o.display_name = name;
          if (!r.document_ok) r.missing_name = name;
        }
      } else if (t.size() >= 2 && t[1] >= 'A' && t[1] <= 'Z') {
        o.default_font_letter = t[1];
      }
      break;
    case 'G':
      if (is_getpage(t)) {
        o.page_count_mode = true;
      } else {
        std::size_t p = 1;
        int n = 0;
        if (read_digits(t, p, n)) o.preview_start_page = n;
        else if (t.size() == 1) o.preview_start_page = 0;
      }
      break;
    case 'I':
      if (t.size() >= 2 && t[1] == '=') o.status_ini = read_quoted_value(t);  // a path is never cut
      break;
    case 'L': {
      std::size_t p = 1;
      int n = 0;
      if (read_digits(t, p, n)) {
        o.paper = 256;
        o.paper_length = n;
        if (o.paper_width <= 127) o.paper_width = 2159;
      }
      break;
    }
    case 'M':
      o.minimised_status = true;
      break;
    case 'N': {
      std::size_t p = 1;
      bool f = false, tt = false;
      if (p < t.size() && upper(t[p]) == 'L') {
        if (t.size() > 2 && t[2] == '=') o.queue_list_file = read_quoted_value(t);
        break;
      }
      if (p < t.size() && upper(t[p]) == 'F') f = true, ++p;
      if (p < t.size() && upper(t[p]) == 'T') tt = true, ++p;
      if (p < t.size() && t[p] == '=') {
        std::string folder = read_quoted_value(t);
        if (folder.empty()) break;
        o.spool_switch = o.spool_mode = true;
        if (folder.back() != '/') folder += '/';
        o.spool_folder = folder;
        o.spool_delete_only = tt;
        o.spool_sort_by_name = f && tt;
      }
      break;
    }
    case 'O': {
      std::size_t p = 1;
      while (p < t.size() && t[p] == ' ') ++p;
      if (p < t.size() && t[p] == 'P') o.orientation = 1;
      else if (p < t.size() && t[p] == 'L') o.orientation = 2;
      break;
    }
    case 'P':
      if (t.size() >= 2 && t[1] == '=') {
        o.qxdll_p = cut(read_quoted_value(t), kQxdllMax);
        o.qxdll_run = true;
      } else {
        parse_page_range(t, o);
      }
      break;
    case 'S':
      if (starts_with_ci(t, "SOURCE") && t.size() > 6) {
        std::string_view bin = t.substr(7);
        o.bin_name = cut(bin, kBinMax);
      } else {
        const std::string_view name = t.substr(1);
        for (const auto& p : kPaperNames) {
          if (name == p.name) {
            o.paper = p.paper;
            if (p.length) o.paper_length = p.length;
            if (p.width) o.paper_width = p.width;
          }
        }
      }
      break;
    case 'T':
      o.table_continuation = true;
      break;
    case 'U':
      if (t.size() >= 2 && upper(t[1]) == 'P') {
        o.qxdll_run = true;
        if (t.find("='") != std::string_view::npos) o.qxdll_u = cut(read_quoted_value(t), kQxdllMax);
      } else if (t.size() >= 2 && t[1] == '=') {
        std::string v(trim(t.substr(2)));
        if (!v.empty() && v.front() == '\'') v = read_quoted_value(t);
        if (platform::equals_ignore_case(v, "NULL")) {
          o.user_char_file.clear();
        } else if (!v.empty()) {
          if (v.find("usrfont.24m") == std::string::npos) v = platform::join_path(v, "usrfont.24m");
          o.user_char_file = v;
        }
      }
      break;
    case 'W': {
      std::size_t p = 1;
      int n = 0;
      if (read_digits(t, p, n)) {
        o.paper = 256;
        o.paper_width = n;
      }
      break;
    }
    case 'X':
      if (t.size() >= 2 && t[1] == '=') {
        o.qxdll_x = cut(read_quoted_value(t), kQxdllMax);
        o.qxdll_run = true;
      } else if (t.size() >= 3 && upper(t[1]) == 'N' && t[2] == '=') {
        o.printer_by_name = true;
        o.printer_name = kFaxPrinterName;
        o.fax_number = read_quoted_value(t);
        write_fax_settings(o);
      } else if (t.size() >= 3 && upper(t[1]) == 'P' && t[2] == '=') {
        o.pdf_file = read_quoted_value(t);
        o.pdf_export = !o.pdf_file.empty();
      }
      break;
    case 'Z':
      if (t.size() >= 3 && upper(t[1]) == 'N' && t[2] == '=') {
        o.printer_by_name = true;
        o.printer_name = read_quoted_value(t);
      } else {
        o.use_saved_printer = true;
      }
      break;
    case '~':
      o.extra_codes = cut(t.substr(1), kCodesMax);
      o.codes_given = true;
      break;
    default:
      r.ignored.push_back("/" + std::string(t));  // any other token changes nothing
      break;
  }
}

// The switches of one word: it is split at "/" until a value begins ("=");
// the value is the rest of the word, so that a word passed as one stays one
// value ("/XP='a.pdf' /I='b.ini'" is the one switch XP). Only a quoted value
// followed at once by "/" lets another switch follow in the same word.
void split_word(std::string_view w, std::vector<std::string_view>& out) {
  std::size_t p = 0;
  while (p < w.size()) {
    if (w[p] != '/') {
      ++p;
      continue;
    }
    const std::size_t start = p + 1;
    std::size_t q = start;
    while (q < w.size() && w[q] != '/' && w[q] != '=') ++q;
    if (q < w.size() && w[q] == '=') {
      std::size_t end = w.size();
      if (q + 1 < w.size() && w[q + 1] == '\'') {
        const std::size_t close = w.find('\'', q + 2);
        if (close != std::string_view::npos && close + 1 < w.size() && w[close + 1] == '/') end = close + 1;
      }
      q = end;
    }
    out.push_back(w.substr(start, q - start));
    p = q;
  }
}

// Whether the name reaches nothing at all. A file that is there but cannot
// be read (no permission, a pipe, a device, a folder) is no missing
// document: the reader refuses it and says why.
bool names_nothing(const std::string& path) {
  struct stat st {};
  if (::stat(platform::name_to_system(path).c_str(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace

ParseResult parse_print_command_line(const std::vector<std::string>& words, RunOptions& o) {
  ParseResult r;
  if (words.empty()) {
    o.print_now = false;
    return r;
  }
  std::size_t k = 0;
  std::string path;
  // The first word is the path unless it is a switch; words after it that
  // do not begin with "/" continue it (a path with blanks split by a caller).
  if (!print_switch::is_switch_word(words[0])) {
    path = words[0];
    for (k = 1; k < words.size() && !words[k].empty() && words[k][0] != '/'; ++k)
      path += ' ' + words[k];
  }
  std::string_view pv = trim(path);
  if (!pv.empty() && pv.front() == '@') {
    o.list_mode = true;
    o.print_now = true;
    pv.remove_prefix(1);
    pv = trim(pv);
  }
  if (!pv.empty()) {
    o.document_path = std::string(pv);
    if (names_nothing(o.document_path)) {
      r.document_ok = false;
      r.missing_name = o.document_path;
    }
  }
  // A word that does not begin with "/" continues the switch word before it
  // (a value with blanks split by a caller).
  std::vector<std::string> switch_words;
  for (std::size_t i = k; i < words.size(); ++i) {
    if (switch_words.empty() || (!words[i].empty() && words[i][0] == '/')) switch_words.push_back(words[i]);
    else switch_words.back() += ' ' + words[i];
  }
  std::vector<std::string_view> tokens;
  for (const std::string& w : switch_words) split_word(w, tokens);
  for (std::string_view token : tokens) apply_switch(trim(token), o, r);
  return r;
}

}  // namespace prentis
