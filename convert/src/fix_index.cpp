#include "convert/src/fix_index.h"

#include "convert/src/comma_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace tranzel {

const SideInfo& side_info(Side side) {
  static const SideInfo big5{"b5fix.dat", "b5_1.ndx", "b5_2.ndx", "key1.ndx", "Ageb5fix",
                             "B5fix.dat not found!", 0xA140, 0xF9FE, 22848};
  static const SideInfo gb{"GBfix.dat", "gb_1.ndx", "gb_2.ndx", "key2.ndx", "Agegbfix",
                           "GBfix.dat not found!", 0x8140, 0xFEFE, 32320};
  return side == Side::Big5 ? big5 : gb;
}

FixIndex::FixIndex(Side side) : side_(side), info_(&side_info(side)) { clear(); }

void FixIndex::clear() {
  sources_.clear();
  targets_.clear();
  slots_.assign(static_cast<std::size_t>(info_->slot_count), Range{});
}

int FixIndex::slot_of(std::string_view text) const {
  if (text.empty()) return -1;
  auto b = static_cast<unsigned char>(text[0]);
  // Single bytes 0x00..0x80 take the slots after the double-byte range.
  const int single_base = static_cast<int>(info_->last_code - info_->first_code) + 1;
  if (b < 0x81) return single_base + b;
  if (text.size() < 2) return -1;
  unsigned code = static_cast<unsigned>(b) << 8 | static_cast<unsigned char>(text[1]);
  if (code < info_->first_code || code > info_->last_code) return -1;
  return static_cast<int>(code - info_->first_code);
}

void FixIndex::set_rows(std::vector<std::string> sources, std::vector<std::string> targets) {
  clear();
  targets.resize(sources.size());
  sources_ = std::move(sources);
  targets_ = std::move(targets);
  // Rows of one key lie together in index order; should a key come back
  // after other keys all the same, its slot still covers every one of its
  // rows (the rows between belong to other keys and simply do not match).
  for (std::size_t r = 0; r < sources_.size(); ++r) {
    int slot = slot_of(sources_[r]);
    if (slot < 0) continue;
    Range& range = slots_[static_cast<std::size_t>(slot)];
    if (range.first < 0) range.first = static_cast<std::int32_t>(r);
    range.last = static_cast<std::int32_t>(r);
  }
}

bool FixIndex::load(std::string_view key_file, std::string_view source_file,
                    std::string_view target_file) {
  clear();
  std::vector<std::string> src = split_lines(source_file);
  std::vector<std::string> tgt = split_lines(target_file);
  if (src.size() != tgt.size() || key_file.size() % 12 != 0) return false;
  std::vector<Range> slots(static_cast<std::size_t>(info_->slot_count));
  auto int_at = [&](std::size_t off) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(key_file[off + static_cast<std::size_t>(k)]);
    return static_cast<std::int32_t>(v);
  };
  const auto rows = static_cast<std::int32_t>(src.size());
  for (std::size_t off = 0; off < key_file.size(); off += 12) {
    std::int32_t slot = int_at(off), first = int_at(off + 4), last = int_at(off + 8);
    if (slot < 0 || slot >= info_->slot_count || first < 0 || first > last || last >= rows)
      return false;
    // Every row of the range must begin with the slot's character.
    for (std::int32_t r = first; r <= last; ++r)
      if (src[static_cast<std::size_t>(r)].empty()) return false;
    if (slot_of(src[static_cast<std::size_t>(first)]) != slot) return false;
    slots[static_cast<std::size_t>(slot)] = {first, last};
  }
  sources_ = std::move(src);
  targets_ = std::move(tgt);
  slots_ = std::move(slots);
  return true;
}

void FixIndex::apply(std::string_view text, std::string& out) const {
  const std::size_t n = text.size();
  out.reserve(out.size() + n + n / 8);
  const char* p = text.data();
  std::size_t i = 0;
  while (i < n) {
    std::size_t clen = (static_cast<unsigned char>(p[i]) >= 0x81 && i + 1 < n) ? 2 : 1;
    int slot = slot_of(text.substr(i, clen));
    bool matched = false;
    if (slot >= 0) {
      const Range& range = slots_[static_cast<std::size_t>(slot)];
      for (std::int32_t r = range.first; r >= 0 && r <= range.last; ++r) {
        const std::string& s = sources_[static_cast<std::size_t>(r)];
        if (s.empty() || s.size() > n - i || std::memcmp(s.data(), p + i, s.size()) != 0) continue;
        out += targets_[static_cast<std::size_t>(r)];
        i += s.size();
        matched = true;
        break;
      }
    }
    if (!matched) {
      out.append(p + i, clen);
      i += clen;
    }
  }
}

std::vector<FixRow> parse_fix_rows(const std::vector<std::string>& lines) {
  std::vector<FixRow> rows;
  rows.reserve(lines.size());
  for (const std::string& line : lines) {
    std::vector<std::string> f = split_comma_text(line);
    if (f.empty() || f.size() > 2 || f[0].empty()) continue;
    rows.push_back({std::move(f[0]), f.size() == 2 ? std::move(f[1]) : std::string()});
  }
  return rows;
}

void sort_into_index_order(std::vector<FixRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const FixRow& a, const FixRow& b) {
    return std::string_view(a.source) > std::string_view(b.source);
  });
}

std::vector<std::string> PrepareSTfixForGB(const std::vector<std::string>& lines,
                                           const CodeTables& tables) {
  std::string joined;
  for (const std::string& line : lines) {
    std::vector<std::string> f = split_comma_text(line);
    if (f.size() != 2 || f[1].empty()) continue;
    joined += join_comma_text({f[1], f[0]});
    joined += "\r\n";
  }
  tables.rewrite_in_place(joined, Big5ToGb);
  return split_lines(joined);
}

std::int32_t file_age(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
  std::tm tm {};
  time_t t = st.st_mtime;
  localtime_r(&t, &tm);
  int year = std::max(0, tm.tm_year + 1900 - 1980);
  std::uint32_t v = static_cast<std::uint32_t>(year) << 25 | static_cast<std::uint32_t>(tm.tm_mon + 1) << 21 |
                    static_cast<std::uint32_t>(tm.tm_mday) << 16 | static_cast<std::uint32_t>(tm.tm_hour) << 11 |
                    static_cast<std::uint32_t>(tm.tm_min) << 5 | static_cast<std::uint32_t>(tm.tm_sec / 2);
  return static_cast<std::int32_t>(v);
}

}  // namespace tranzel
