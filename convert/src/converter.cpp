#include "convert/src/converter.h"

#include "convert/src/comma_text.h"
#include "convert/src/conversion_stream.h"
#include "convert/src/data_files.h"
#include "convert/src/kept_result.h"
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

namespace {

// The last size query's result, for the call after it.
KeptResult& kept() {
  static KeptResult k;
  return k;
}

}  // namespace

void reset_state() {
  state() = ConverterState{};
  kept().release();
}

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

void InitSide(Side side) {
  ConverterState& s = state();
  if (!s.tables_loaded) LoadCodeTables();
  bool& ready = side == Side::Big5 ? s.big5_ready : s.gb_ready;
  if (ready) return;
  if (side == Side::Big5) BuildB5FixIndex(false);
  else BuildGBFixIndex(false);
  ready = true;
}

void InitConverter() {
  ConverterState& s = state();
  if (s.initialised) return;
  InitSide(Side::Big5);
  InitSide(Side::Gb);
  s.initialised = true;
}

namespace {

std::string data_path(const char* name) { return find_data(name).string(); }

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
  std::string out;
  out.reserve(buffer.size() + 1);
  StringSink sink(out);
  FixStream stream(s.tables, d == GbToBig5 ? s.big5_side : s.gb_side, d, sink, buffer.size());
  stream.feed(buffer);
  stream.finish();
  buffer = std::move(out);
}

std::u32string ConvertGlyphs(std::u32string_view text, int typeface) {
  std::u32string out;
  out.reserve(text.size());
  GlyphStream glyphs(typeface, text.size() * 2);
  glyphs.feed(text, out);
  glyphs.finish(out);
  return out;
}

void UniConvertStream(std::string& buffer, int incode, int outcode, bool bom, int typeface) {
  std::string out;
  StringSink sink(out);
  UniConvert(buffer, incode, outcode, bom, typeface, sink);
  buffer = std::move(out);
}

namespace {

// Zero bytes that end a result of total bytes whose last two are given.
std::size_t terminator_bytes(const BufferSink& r, bool wide) {
  if (!wide) return r.total() == 0 || r.last() != 0 ? 1 : 0;
  // Whole units only: an odd byte count gets a zero byte first.
  const std::size_t pad = r.total() % 2;
  const unsigned char a = pad ? r.last() : r.before_last();
  const unsigned char b = pad ? 0 : r.last();
  const bool ends_in_zero_unit = r.total() + pad >= 2 && a == 0 && b == 0;
  return pad + (ends_in_zero_unit ? 0 : 2);
}

}  // namespace

int deliver(std::string_view input, int key, bool wide, char* out, int out_size, const char* too_small,
            const std::function<void(BufferSink&)>& convert, bool keep) {
  if (out_size < 0) return -1;
  ConverterState& s = state();
  auto& last = s.last;
  auto too_large = [] {
    show_message(MessageKind::Error, "result is larger than 2 GB");
    return -1;
  };
  auto refuse = [&](std::size_t size) {
    show_message(MessageKind::Error,
                 std::string(too_small) + "\r\nrequired size: " + std::to_string(size) + " bytes");
    return -1;
  };
  const bool known = last.key == key && last.generation == s.generation && last.input == input.data() &&
                     last.length == input.size();
  std::size_t size = last.size;
  KeptResult& result = kept();
  if (out_size == 0 && keep && input.size() >= KeptResult::kFrom && result.reserve(input)) {
    // Converted once, into pages of its own that the next call copies.
    BufferSink writer(result.data(), result.room());
    convert(writer);
    size = writer.total() + terminator_bytes(writer, wide);
    if (size > static_cast<std::size_t>(INT_MAX)) return too_large();
    last = {key, s.generation, input.data(), input.size(), size};
    if (writer.overflowed()) result.release();
    else result.keep(input, key, s.generation, writer.total(), size);
    return static_cast<int>(size);
  }
  if (out_size > 0 && known && result.holds(input, key, s.generation)) {
    if (static_cast<std::size_t>(out_size) < size) return refuse(size);
    if (out == nullptr) return -1;
    const std::size_t made = result.made();
    result.copy_out(out);
    std::memset(out + made, 0, size - made);
    return static_cast<int>(size);
  }
  // Anything else kept belongs to another text or was already used.
  result.release();
  if (out_size == 0 || !known) {
    // Only counted: nothing is kept but the size.
    BufferSink counter(nullptr, 0);
    convert(counter);
    size = counter.total() + terminator_bytes(counter, wide);
    if (size > static_cast<std::size_t>(INT_MAX)) return too_large();
    last = {key, s.generation, input.data(), input.size(), size};
    if (out_size == 0) return static_cast<int>(size);
  }
  if (static_cast<std::size_t>(out_size) < size) return refuse(size);
  if (out == nullptr) return -1;

  // Straight into the caller's buffer.
  BufferSink writer(out, static_cast<std::size_t>(out_size));
  convert(writer);
  const std::size_t end = writer.total() + terminator_bytes(writer, wide);
  // Only a caller that changed its input since the size query meets a
  // result longer than that size.
  if (end > static_cast<std::size_t>(INT_MAX)) return too_large();
  if (writer.overflowed() || end > static_cast<std::size_t>(out_size)) {
    last = {key, s.generation, input.data(), input.size(), end};
    return refuse(end);
  }
  std::memset(out + writer.total(), 0, end - writer.total());
  last.size = end;
  return static_cast<int>(end);
}

}  // namespace tranzel
