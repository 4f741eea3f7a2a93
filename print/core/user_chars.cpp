#include "user_chars.h"

#include <fstream>
#include <system_error>

#include "print_token.h"

namespace prentis {

namespace {

UserCharTable g_table;

}  // namespace

std::optional<int> user_char_index(unsigned lead, unsigned trail) {
  int t;
  if (trail >= 0x40 && trail <= 0x7E) t = static_cast<int>(trail) - 0x40;
  else if (trail >= 0xA1 && trail <= 0xFE) t = static_cast<int>(trail) - 0x62;
  else return std::nullopt;
  if (lead >= 0xFA && lead <= 0xFE) return static_cast<int>(lead - 0xFA) * 157 + t;
  if (lead >= 0x8E && lead <= 0xA0) return 785 + static_cast<int>(lead - 0x8E) * 157 + t;
  if (lead >= 0x81 && lead <= 0x8D) return 3768 + static_cast<int>(lead - 0x81) * 157 + t;
  return std::nullopt;
}

bool load_user_chars(UserCharTable& table, const std::filesystem::path& file) {
  table = UserCharTable{};
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  const auto length = std::filesystem::file_size(file, ec);
  if (!in || ec) return false;
  table.on = true;
  const std::uintmax_t count = length < kUserCharHeader ? 0 : (length - kUserCharHeader) / kUserCharRecord;
  if (count > static_cast<std::uintmax_t>(kMaxUserChars)) return true;
  in.seekg(static_cast<std::streamoff>(kUserCharHeader));
  for (std::uintmax_t i = 0; i < count; ++i) {
    std::array<std::uint8_t, kUserCharRecord> raw{};
    if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()))) break;
    UserCharRecord r;
    r.index = ((raw[2] | (raw[3] << 8)) + 0x2000) & 0xFFFF;
    std::copy(raw.begin() + 4, raw.end(), r.bitmap.begin());
    table.records.push_back(r);
  }
  return true;
}

const UserCharTable& user_chars() { return g_table; }

bool load_user_chars(const std::filesystem::path& file) {
  const bool ok = load_user_chars(g_table, file);
  set_user_chars_loaded(g_table.on);
  return ok;
}

void free_user_chars() {
  g_table = UserCharTable{};
  g_table.records.shrink_to_fit();
  set_user_chars_loaded(false);
}

void draw_user_char(PaintDevice& device, const UserCharTable& table, const Rect& cell, unsigned lead,
                    unsigned trail, bool vertical, Colour background, Colour colour) {
  const UserCharRecord* found = nullptr;
  if (const auto index = user_char_index(lead, trail); index && *index < kMaxUserChars)
    for (const auto& r : table.records)
      if (r.index == *index) {
        found = &r;
        break;
      }
  if (!found) {
    device.set_pen({colour, 1, PenStyle::Solid, PenCap::Default});
    device.set_brush({});
    device.rectangle(cell);
    return;
  }
  RgbImage img;
  img.width = img.height = kUserCharDots;
  img.pixels.resize(static_cast<std::size_t>(kUserCharDots) * kUserCharDots * 3);
  for (int y = 0; y < kUserCharDots; ++y)
    for (int x = 0; x < kUserCharDots; ++x) {
      // Vertical text: pixel (x, y) shows dot (row x, column 23 - y).
      const bool set = vertical ? found->dot(x, kUserCharDots - 1 - y) : found->dot(y, x);
      const Colour c = set ? colour : background;
      std::uint8_t* p = img.pixels.data() + (static_cast<std::size_t>(y) * kUserCharDots + x) * 3;
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  device.image(cell, img);
}

}  // namespace prentis
