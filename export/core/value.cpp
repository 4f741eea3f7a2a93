/*
 * Turns one field value into the text shown for it, and reads decimal currency text back into its
 * integer form. The type code selects the branch in append_formatted, which hands currency and
 * dates to helpers of their own; format_value wraps the same path for a caller that wants a
 * separate string. Amounts stay integers in 1/10000 units both ways, so no currency digit passes
 * through floating point.
 */
#include "export/core/value.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace dabrix {

std::string format_currency(std::int64_t v) {
  const bool negative = v < 0;
  // Work on the unsigned magnitude so the smallest value does not overflow.
  std::uint64_t m = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::string s = negative ? "-" : "";
  s += std::to_string(m / 10000);
  std::uint64_t frac = m % 10000;
  if (frac != 0) {
    char digits[5];
    // The leading zeros carry the place value: v = -5 leaves frac 5, printed as "0005", and the
    // result is "-0.0005". For 35000 the "5000" loses its trailing zeros and gives "3.5".
    std::snprintf(digits, sizeof digits, "%04" PRIu64, frac);
    std::string f(digits);
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += '.';
    s += f;
  }
  return s;
}

bool parse_currency(std::string_view t, std::int64_t& out) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  const auto dot = t.find('.');
  std::string_view whole = t.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view{} : t.substr(dot + 1);
  // "5." and ".5" pass, while an empty text, a lone sign or "." is refused. Each refusal leaves
  // out as it was.
  if (whole.empty() && frac.empty()) return false;
  std::uint64_t w = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return false;
    if (w > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return false;
    w = w * 10 + std::uint64_t(c - '0');
  }
  std::uint64_t f = 0;
  int places = 0;
  for (char c : frac) {
    if (c < '0' || c > '9') return false;
    if (places < 4) {
      f = f * 10 + std::uint64_t(c - '0');
      ++places;
    }
    // Digits past the fourth are below the currency's resolution and dropped.
  }
  // Scales a short fraction to four places: "12.34" arrives here with f = 34 and becomes 3400, so
  // m is 123400.
  while (places < 4) { f *= 10; ++places; }
  const std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max());
  // The bound is rearranged so that the check itself cannot overflow; the largest amount accepted,
  // with either sign, is 922337203685477.5807.
  if (w > (limit - f) / 10000) return false;
  const std::int64_t m = static_cast<std::int64_t>(w * 10000 + f);
  out = negative ? -m : m;
  return true;
}

std::string format_date(const DateValue& d) {
  char buf[64];
  const bool has_time = d.hour != 0 || d.minute != 0 || d.second != 0;
  // Without a date the time is printed even at midnight, as "0:00:00"; with a date, midnight
  // counts as no time and is left out.
  if (d.year == 0 && d.month == 0 && d.day == 0) {
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", d.hour, d.minute, d.second);
  } else if (has_time) {
    std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
  } else {
    std::snprintf(buf, sizeof buf, "%d/%d/%d", d.year, d.month, d.day);
  }
  return buf;
}

void append_formatted(std::string& out, const FieldValue& v) {
  char buf[512];
  switch (v.code) {
    case kVtNull:
      out += "----";
      return;
    case kVtInt16:
    case kVtInt32:
    case kVtInt64: {
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.integer);
      out.append(buf, end);
      return;
    }
    case kVtSingle:
    case kVtDouble: {
      // "%10.2f": two decimals, correctly rounded, padded to 10 with blanks.
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.real, std::chars_format::fixed, 2);
      if (ec != std::errc()) {
        out += "Unk type 5";
        return;
      }
      const std::size_t n = static_cast<std::size_t>(end - buf);
      // 3.5 becomes "3.50" and gets six blanks in front; a number of ten or more characters is
      // neither padded nor cut.
      if (n < 10) out.append(10 - n, ' ');
      out.append(buf, n);
      return;
    }
    case kVtCurrency:
      out += format_currency(v.integer);
      return;
    case kVtDate:
      out += format_date(v.date);
      return;
    case kVtString:
      out += v.text;
      return;
    case kVtBool:
      out += v.integer != 0 ? "TRUE" : "FALSE";
      return;
    default:
      // An unknown type is named, never broken over lines.
      std::snprintf(buf, sizeof buf, "Unk type %d", v.code);
      out += buf;
      return;
  }
}

std::string format_value(const FieldValue& v) {
  std::string s;
  append_formatted(s, v);
  return s;
}

}  // namespace dabrix
