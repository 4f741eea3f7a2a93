/*
 * Keeps one table of user-defined glyph bitmaps, loaded from the file that suits the current pair
 * width. The option handler and width changes both free the old glyphs and then load, while
 * lookups go from a character code to an index and from the index to a bitmap. The enabled flag
 * and the glyph count are separate: an enabled table may be empty, and lookups then return null.
 */
#include "editor/host/user_glyphs.h"

#include <cctype>
#include <fstream>

#include "editor/core/system_variables.h"
#include "platform/folders.h"

UserGlyphTable user_glyph_table;
int glyph_pair_width = 16;

namespace {

constexpr int HEADER_BYTES = 256;

void get_dos_user_font(SystemVariable& row) {
  row.text = user_glyph_table.enabled ? user_glyph_table.glyph_folder : "NULL";
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int eudc_glyph_index(int lead, int trail) {
  int t = -1;
  // The two trail ranges join without a gap: 0x40..0x7E gives 0..62 and 0xA1..0xFE gives 63..156,
  // hence 157 slots for each lead byte.
  if (trail >= 0x40 && trail <= 0x7E) t = trail - 0x40;
  else if (trail >= 0xA1 && trail <= 0xFE) t = trail - 0x62;
  if (t < 0) return -1;
  if (lead >= 0xFA && lead <= 0xFE) return (lead - 0xFA) * 157 + t;
  // The bases add up the ranges before them: 5 leads of 157 make 785, and 19 more make 3768.
  if (lead >= 0x8E && lead <= 0xA0) return 785 + (lead - 0x8E) * 157 + t;
  if (lead >= 0x81 && lead <= 0x8D) return 3768 + (lead - 0x81) * 157 + t;
  return -1;
}

bool is_user_glyph_code(int lead, int trail) {
  if (!user_glyph_table.enabled) return false;
  const bool trail_ok = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
  const bool lead_ok = (lead >= 0x81 && lead <= 0xA0) || (lead >= 0xFA && lead <= 0xFE);
  return trail_ok && lead_ok;
}

void set_glyph_pair_width(int pair_width) {
  const bool crossed = (glyph_pair_width >= 24) != (pair_width >= 24);
  glyph_pair_width = pair_width;
  if (crossed && user_glyph_table.enabled) {
    // Freed first because loading returns early when the other file is missing, which would leave
    // bitmaps of the old size in use.
    free_user_font_glyphs();
    load_user_font_glyphs(pair_width);
  }
}

void free_user_font_glyphs() {
  user_glyph_table.count = 0;
  user_glyph_table.records.clear();
  user_glyph_table.records.shrink_to_fit();
}

void load_user_font_glyphs(int pair_width) {
  UserGlyphTable& t = user_glyph_table;
  const int b = pair_width >= 24 ? 72 : 30;
  const std::string name = pair_width >= 24 ? "usrfont.24m" : "usrfont.15m";
  std::filesystem::path path = platform::find_in_folder(t.glyph_folder, name);
  if (path.empty()) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  const long long size = static_cast<long long>(in.tellg());
  t.bitmap_bytes = b;
  t.count = 0;
  t.records.clear();
  t.enabled = true;
  // A file record is 4 bytes of header and the bitmap, so 3656 bytes at 30 bytes a glyph give
  // (3656 - 256) / 34 = 100. A file shorter than the header gives -1.
  const long long count = size >= HEADER_BYTES ? (size - HEADER_BYTES) / (b + 4) : -1;
  if (count < 0 || count > USER_GLYPH_LIMIT) return;  // crossed boxes for all
  // Filled apart from the table, so a read that fails midway leaves the table empty rather than
  // half loaded.
  std::vector<std::uint8_t> records(static_cast<std::size_t>(count) * static_cast<std::size_t>(b + 2));
  in.seekg(HEADER_BYTES);
  std::vector<char> record(static_cast<std::size_t>(b + 4));
  for (long long i = 0; i < count; ++i) {
    if (!in.read(record.data(), static_cast<std::streamsize>(record.size()))) return;
    // The code sits low byte first in bytes 2 and 3; 0xE001 becomes index 1. The stored record
    // keeps this index in place of the 4 header bytes.
    const unsigned code = static_cast<unsigned char>(record[2]) | static_cast<unsigned char>(record[3]) << 8;
    const std::uint16_t index = static_cast<std::uint16_t>(code - 0xE000);
    std::uint8_t* out = records.data() + i * (b + 2);
    out[0] = static_cast<std::uint8_t>(index & 0xFF);
    out[1] = static_cast<std::uint8_t>(index >> 8);
    std::copy(record.begin() + 4, record.end(), out + 2);
  }
  t.records = std::move(records);
  t.count = static_cast<int>(count);
}

const std::uint8_t* find_user_glyph(int index) {
  const UserGlyphTable& t = user_glyph_table;
  const std::size_t size = static_cast<std::size_t>(t.bitmap_bytes + 2);
  // A linear search, so the first of two records with the same index wins. The returned pointer
  // goes into records and is invalid after the next load or free.
  for (int i = 0; i < t.count; ++i) {
    const std::uint8_t* r = t.records.data() + static_cast<std::size_t>(i) * size;
    if ((r[0] | r[1] << 8) == index) return r + 2;
  }
  return nullptr;
}

int apply_dos_user_font(const std::string& value, int pair_width) {
  // The value ends at its first blank, so a folder name cannot contain one, and a leading blank
  // counts as empty.
  std::string word = value.substr(0, value.find(' '));
  if (word.empty()) return -1;
  const std::string key = upper(word);
  if (key == "OFF") {
    user_glyph_table.enabled = false;
    free_user_font_glyphs();
    return 0;
  }
  if (key != "ON") {
    if (word.back() != '/') word += '/';
    user_glyph_table.glyph_folder = word;
  }
  // Enabled even without a file: user characters then show as crossed boxes.
  user_glyph_table.enabled = true;
  free_user_font_glyphs();
  load_user_font_glyphs(pair_width);
  return 0;
}

void reset_user_glyphs(bool restart) {
  static std::string start_folder;
  // The static folder outlives the table, which is replaced as a whole below; the folder must
  // therefore be put back afterwards.
  if (!restart || start_folder.empty()) start_folder = platform::program_file("KOLDERA").string() + "/";
  user_glyph_table = UserGlyphTable{};
  user_glyph_table.glyph_folder = start_folder;
  set_system_variable_getter("DosUserFont", get_dos_user_font);
}
