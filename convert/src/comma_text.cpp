/*
 * Splits a row of text into fields, joins fields back into a row, and cuts a longer text into
 * lines. Splitting moves one index forward over the bytes, while joining uses needs_quotes to find
 * fields whose bytes would be taken for separators or quotes. No state is kept between calls.
 */
#include "convert/src/comma_text.h"

#include <algorithm>
#include <cstring>

namespace tranzel {

namespace {

// NUL is not blank here, yet it ends an unquoted field below, so it stops the row instead of being
// skipped.
bool is_blank(unsigned char c) { return c >= 0x01 && c <= 0x20; }
bool ends_field(unsigned char c) { return c <= 0x20 || c == ','; }

bool needs_quotes(std::string_view f) {
  if (f.empty()) return false;
  for (std::size_t i = 0; i < f.size(); ++i) {
    auto c = static_cast<unsigned char>(f[i]);
    if (c >= 0x81) {
      ++i;  // a trail byte is never a separator
      continue;
    }
    if (c <= 0x20 || c == '"' || c == ',') return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> split_comma_text(std::string_view s) {
  std::vector<std::string> fields;
  const std::size_t n = s.size();
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < n && is_blank(at(i))) ++i;
  while (i < n) {
    std::string field;
    // Only a quote that opens a field starts quoting; in a"b it stays an ordinary byte.
    if (s[i] == '"') {
      ++i;
      while (i < n) {
        if (s[i] == '"') {
          if (i + 1 < n && s[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (at(i) >= 0x81 && i + 1 < n) {
          field.append(s.substr(i, 2));
          i += 2;
        } else {
          field += s[i++];
        }
      }
    } else {
      while (i < n && !ends_field(at(i))) {
        std::size_t len = (at(i) >= 0x81 && i + 1 < n) ? 2 : 1;
        field.append(s.substr(i, len));
        i += len;
      }
    }
    fields.push_back(std::move(field));
    // Skip blanks, then one comma and the blanks after it.
    while (i < n && is_blank(at(i))) ++i;
    // The comma is optional: a b and a,b both give two fields, while a,,b has an empty one
    // between.
    if (i < n && s[i] == ',') {
      ++i;
      while (i < n && is_blank(at(i))) ++i;
      if (i >= n) break;  // "A," reads as one field
    } else if (i < n && at(i) == 0) {
      // Without this break a NUL would never be passed, and the loop would add empty fields
      // forever.
      break;
    }
  }
  return fields;
}

std::string join_comma_text(const std::vector<std::string>& fields) {
  // An empty row splits into no fields, so a lone empty field needs the quotes to be read back.
  if (fields.size() == 1 && fields[0].empty()) return "\"\"";
  std::string out;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k) out += ',';
    const std::string& f = fields[k];
    if (!needs_quotes(f)) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  const char* p = text.data();
  const char* const end = p + text.size();
  lines.reserve(static_cast<std::size_t>(std::count(p, end, '\n')) + 1);
  // A line ends at CR, LF or CR LF: found a line feed at a time, then the
  // first CR before it.
  while (p < end) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = lf ? lf : end;
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
    if (cr) {
      lines.emplace_back(p, cr);
      // For a CR LF b, cr + 1 is lf and both are passed; for a CR b LF, only the CR is, and the
      // same LF is found again for b.
      p = cr + 1 == lf ? lf + 1 : cr + 1;
    } else if (lf) {
      lines.emplace_back(p, lf);
      p = lf + 1;
    } else {
      lines.emplace_back(p, end);
      p = end;
    }
  }
  return lines;
}

}  // namespace tranzel
