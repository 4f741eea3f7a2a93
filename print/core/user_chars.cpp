/*
 * Turns Big5 byte pairs into slots of a table of dot bitmaps, fills such a table from a file and
 * paints one character stretched over a cell. Loading replaces the table it is given, the shared
 * g_table in the short overload, and drawing looks a slot up among its records. Drawing does not
 * test the table's `on` flag: a table whose file failed to load has no records, so the outline is
 * drawn.
 */
#include "user_chars.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"
#include "print_token.h"

namespace prentis {

namespace {

UserCharTable g_table;

}  // namespace

std::optional<int> user_char_index(unsigned lead, unsigned trail) {
  int t;
  // The two trail ranges join without a gap: 0x40 to 0x7E give 0 to 62, and 0xA1 to 0xFE give 63
  // to 156, hence 157 slots for each lead byte.
  if (trail >= 0x40 && trail <= 0x7E) t = static_cast<int>(trail) - 0x40;
  else if (trail >= 0xA1 && trail <= 0xFE) t = static_cast<int>(trail) - 0x62;
  else return std::nullopt;
  // The blocks follow each other: 5 leads fill 0 to 784, 19 leads 785 to 3767, 13 leads 3768 to
  // 5808. Lead 0x8E with trail 0xA1 gives 785 + 0 + 63 = 848.
  if (lead >= 0xFA && lead <= 0xFE) return static_cast<int>(lead - 0xFA) * 157 + t;
  if (lead >= 0x8E && lead <= 0xA0) return 785 + static_cast<int>(lead - 0x8E) * 157 + t;
  if (lead >= 0x81 && lead <= 0x8D) return 3768 + static_cast<int>(lead - 0x81) * 157 + t;
  return std::nullopt;
}

bool load_user_chars(UserCharTable& table, const std::filesystem::path& file, std::string* why) {
  table = UserCharTable{};
  // Only a plain file: a pipe or a device named by /U= would block start-up.
  std::string error;
  const int fd = platform::open_regular_file(file, error);
  if (fd < 0) {
    if (why) *why = error;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    if (why) *why = file.string() + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  table.on = true;
  const auto length = static_cast<std::uintmax_t>(st.st_size);
  // The length test keeps the unsigned subtraction from wrapping. A file of 494 bytes holds (494 -
  // 256) / 76 = 3 whole records.
  const std::uintmax_t count = length < kUserCharHeader ? 0 : (length - kUserCharHeader) / kUserCharRecord;
  std::string bytes;
  if (count > 0 && count <= static_cast<std::uintmax_t>(kMaxUserChars)) {
    bytes.resize(static_cast<std::size_t>(count) * kUserCharRecord);
    std::size_t got = 0;
    // A read may return fewer bytes than asked for; an end of file or an error stops the loop and
    // keeps what has arrived.
    while (got < bytes.size()) {
      const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got,
                                static_cast<off_t>(kUserCharHeader + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got - got % kUserCharRecord);
  }
  ::close(fd);
  for (std::size_t at = 0; at < bytes.size(); at += kUserCharRecord) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    UserCharRecord r;
    // Adding 0x2000 modulo 0x10000 moves a stored 0xE000 to index 0. Stored values below 0xE000
    // end up at 8192 or more, which no lookup asks for.
    r.index = ((raw[2] | (raw[3] << 8)) + 0x2000) & 0xFFFF;
    std::copy(raw + 4, raw + kUserCharRecord, r.bitmap.begin());
    table.records.push_back(r);
  }
  return true;
}

const UserCharTable& user_chars() { return g_table; }

bool load_user_chars(const std::filesystem::path& file, std::string* why) {
  return load_user_chars(g_table, file, why);
}

void free_user_chars() {
  g_table = UserCharTable{};
  g_table.records.shrink_to_fit();
}

void draw_user_char(PaintDevice& device, const UserCharTable& table, const Rect& cell, unsigned lead,
                    unsigned trail, bool vertical, Colour background, Colour colour) {
  const UserCharRecord* found = nullptr;
  // With duplicate indexes the first record in the file wins.
  if (const auto index = user_char_index(lead, trail); index && *index < kMaxUserChars)
    for (const auto& r : table.records)
      if (r.index == *index) {
        found = &r;
        break;
      }
  if (!found) {
    // One dot of the character's grid thick: a line of one device pixel
    // all but vanishes on a 600-dpi printer.
    const int dot = std::max(1, std::min(cell.width(), cell.height()) / kUserCharDots);
    device.set_pen({colour, dot, PenStyle::Solid, PenCap::Default});
    device.set_brush({});
    device.rectangle(cell);
    device.user_char_undrawn(lead, trail);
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
