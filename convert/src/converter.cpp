#include "convert/src/converter.h"

#include "convert/src/comma_text.h"
#include "convert/src/messages.h"
#include "convert/src/resources.h"
#include "convert/src/unicode_text.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/profile.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <filesystem>

namespace tranzel {

namespace fs = std::filesystem;

ConverterState& state() {
  static ConverterState s;
  return s;
}

void reset_state() { state() = ConverterState{}; }

void LoadCodeTables() {
  ConverterState& s = state();
  s.tables = CodeTables{};
  TableLoadProblem p = s.tables.load(std::string_view(reinterpret_cast<const char*>(res::kStrTbl), res::kStrTblSize));
  if (p.kind == TableLoadProblem::BadGbCode)
    show_message(MessageKind::Warning, "Invalid GBK code in line " + std::to_string(p.line));
  else if (p.kind == TableLoadProblem::BadBig5Code)
    show_message(MessageKind::Warning, "Invalid Big5 code in line " + std::to_string(p.line));
  s.tables_loaded = true;
  ++s.generation;
}

void InitConverter() {
  ConverterState& s = state();
  if (s.initialised) return;
  if (!s.tables_loaded) LoadCodeTables();
  BuildB5FixIndex(false);
  BuildGBFixIndex(false);
  s.initialised = true;
}

namespace {

std::string data_path(const char* name) { return platform::find_data_file(name).string(); }

std::int32_t age_of(const char* name) { return file_age(data_path(name)); }

bool enable_stfix() { return platform::get_profile_int("Data", "EnableSTfix", 1, kIniFile) != 0; }

bool read_file(const std::string& path, std::string& bytes) {
  return !path.empty() && platform::read_whole_file(path, bytes);
}

bool index_is_stale(Side side) {
  const SideInfo& info = side_info(side);
  for (const char* f : {info.targets, info.sources, info.keys})
    if (data_path(f).empty()) return true;
  if (platform::get_profile_int("Data", info.age_key, 0, kIniFile) != age_of(info.list)) return true;
  return platform::get_profile_int("Data", "Agestfix", 0, kIniFile) != age_of(kStfixList);
}

// Lines of a fix list without its layout and title lines; a list of one
// line keeps it as a row.
bool read_list_rows(const char* name, std::vector<std::string>& lines) {
  std::string bytes;
  if (!read_file(data_path(name), bytes)) return false;
  lines = split_lines(bytes);
  if (lines.size() > 1) lines.erase(lines.begin(), lines.begin() + 2);
  return true;
}

// Index files are written over (read-only) ones and left read-only, so that
// only a rebuild replaces them.
void write_index_file(const char* name, std::string_view bytes) {
  fs::path path = platform::writable_data_file(name);
  std::error_code ec;
  if (fs::exists(path, ec)) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  std::string error;
  if (!platform::write_file_atomically(path, bytes, &error)) {
    show_message(MessageKind::Error, std::string("Cannot write ") + name + ": " + error);
    return;
  }
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace, ec);
}

void build_side(FixIndex& index, bool force) {
  ++state().generation;
  const Side side = index.side();
  const SideInfo& info = side_info(side);
  index.clear();
  if (!force && !index_is_stale(side)) {
    std::string keys, sources, targets;
    if (read_file(data_path(info.keys), keys) && read_file(data_path(info.sources), sources) &&
        read_file(data_path(info.targets), targets) && index.load(keys, sources, targets))
      return;
    // Index files that do not fit together are rebuilt from the lists.
  }

  std::vector<std::string> lines;
  if (!read_list_rows(info.list, lines))
    show_message(side == Side::Big5 ? MessageKind::Error : MessageKind::Warning, info.missing);
  if (enable_stfix()) {
    std::vector<std::string> st;
    if (!read_list_rows(kStfixList, st)) {
      show_message(MessageKind::Error, "STfix.dat not found!");
    } else if (!st.empty()) {
      if (side == Side::Gb) {
        if (!state().tables_loaded) LoadCodeTables();
        st = PrepareSTfixForGB(st, state().tables);
      }
      lines.insert(lines.end(), st.begin(), st.end());
    }
  }
  std::vector<FixRow> rows = parse_fix_rows(lines);
  if (rows.empty()) return;  // no fixes: no index files, no ages
  sort_into_index_order(rows);

  std::vector<std::string> sources, targets;
  std::string source_file, target_file;
  for (FixRow& r : rows) {
    source_file += r.source + "\r\n";
    target_file += r.target + "\r\n";
    sources.push_back(std::move(r.source));
    targets.push_back(std::move(r.target));
  }
  index.set_rows(std::move(sources), std::move(targets));
  write_index_file(info.sources, source_file);
  write_index_file(info.targets, target_file);

  std::string key_file;
  const auto& slots = index.slots();
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    if (slots[slot].first < 0) continue;
    for (std::int32_t v : {static_cast<std::int32_t>(slot), slots[slot].first, slots[slot].last})
      for (int k = 0; k < 4; ++k) key_file += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
  }
  write_index_file(info.keys, key_file);

  platform::write_profile_int("Data", info.age_key, age_of(info.list), kIniFile);
  platform::write_profile_int("Data", "Agestfix", age_of(kStfixList), kIniFile);
}

}  // namespace

bool B5IndexIsStale() { return index_is_stale(Side::Big5); }
bool GBIndexIsStale() { return index_is_stale(Side::Gb); }
void BuildB5FixIndex(bool force) { build_side(state().big5_side, force); }
void BuildGBFixIndex(bool force) { build_side(state().gb_side, force); }

void ConvertStream(std::string& buffer, Direction d) {
  ConverterState& s = state();
  if (!s.tables_loaded) LoadCodeTables();
  if (s.scratch.size() < buffer.size()) s.scratch.resize(buffer.size());
  std::size_t n = s.tables.table_pass(buffer, d, s.scratch.data());
  s.fixed.clear();
  (d == GbToBig5 ? s.big5_side : s.gb_side).apply(std::string_view(s.scratch.data(), n), s.fixed);
  std::swap(buffer, s.fixed);
}

std::u32string ConvertGlyphs(std::u32string_view text, int typeface) {
  const CodePage a = typeface == 0 ? CodePage::Gbk : CodePage::Big5;
  const CodePage b = typeface == 0 ? CodePage::Big5 : CodePage::Gbk;
  const Direction d = typeface == 0 ? GbToBig5 : Big5ToGb;
  // Characters that code page a cannot hold (and its lone single byte 0x80)
  // pass through as they are; the runs between them are converted whole,
  // so the fix pass sees their words.
  auto holds = [&](char32_t c) {
    unsigned code = codepage_code(c, a);
    return c == 0 || (code != 0 && (code < 0x80 || code >= 0x100));
  };
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && holds(text[j])) ++j;
    if (j > i) {
      std::string bytes;
      encode_codepage(text.substr(i, j - i), a, bytes);
      ConvertStream(bytes, d);
      out += decode_codepage(bytes, b);
      i = j;
    }
    while (i < text.size() && !holds(text[i])) out += text[i++];
  }
  return out;
}

void UniConvertStream(std::string& buffer, int incode, int outcode, bool bom, int typeface) {
  if (incode == 3 && outcode == 4) {
    ConvertStream(buffer, GbToBig5);
    return;
  }
  // Big5 stays Big5: the text never goes through GB, which would lose the
  // characters GB lacks.
  if (incode == 4 && outcode == 4) return;
  if (incode <= 2 && outcode == incode && typeface == 2) return;

  std::u32string text;
  std::string_view in = buffer;
  auto starts = [&](std::string_view mark) { return in.substr(0, mark.size()) == mark; };
  switch (incode) {
    case 0:
      if (starts("\xFF\xFE")) in.remove_prefix(2);
      text = decode_utf16(in, true);
      break;
    case 1:
      if (starts("\xFE\xFF")) in.remove_prefix(2);
      text = decode_utf16(in, false);
      break;
    case 2:
      if (starts("\xEF\xBB\xBF")) in.remove_prefix(3);
      text = decode_utf8(in);
      break;
    case 3: text = decode_codepage(in, CodePage::Gbk); break;
    default: text = decode_codepage(in, CodePage::Big5); break;
  }

  std::string out;
  if (outcode == 4) {
    // Traditional forms through the GB -> Big5 table and fix pass, for the
    // characters GB holds; the others go to Big5 as they are.
    encode_codepage(ConvertGlyphs(text, 0), CodePage::Big5, out);
    buffer = std::move(out);
    return;
  }
  if (typeface == 0 || typeface == 1) text = ConvertGlyphs(text, typeface);
  switch (outcode) {
    case 0:
      if (bom) out = "\xFF\xFE";
      encode_utf16(text, true, out);
      break;
    case 1:
      if (bom) out = "\xFE\xFF";
      encode_utf16(text, false, out);
      break;
    case 2:
      if (bom) out = "\xEF\xBB\xBF";
      encode_utf8(text, out);
      break;
    default: encode_codepage(text, CodePage::Gbk, out); break;
  }
  buffer = std::move(out);
}

int deliver(std::string& result, bool wide, char* out, int out_size, const char* too_small) {
  if (out_size < 0) return -1;
  if (wide) {
    if (result.size() % 2) result += '\0';  // whole units only
    if (result.size() < 2 || result[result.size() - 1] != '\0' || result[result.size() - 2] != '\0')
      result.append(2, '\0');
  } else if (result.empty() || result.back() != '\0') {
    result += '\0';
  }
  if (result.size() > static_cast<std::size_t>(INT_MAX)) {
    show_message(MessageKind::Error, "result is larger than 2 GB");
    return -1;
  }
  const int size = static_cast<int>(result.size());
  if (out_size == 0) return size;
  if (out_size < size) {
    show_message(MessageKind::Error,
                 std::string(too_small) + "\r\nrequired size: " + std::to_string(size) + " bytes");
    return -1;
  }
  if (out == nullptr) return -1;
  std::memcpy(out, result.data(), result.size());
  return size;
}

}  // namespace tranzel
