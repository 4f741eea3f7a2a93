/*
 * Reads the page-frame list from an ini file into memory; a missing file, or one without a total,
 * gives a catalogue with no frames.
 */
#include "editor/print/frame_catalog.h"

#include <cstdlib>

#include "common/big5.h"
#include "editor/xml/big5_text.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

std::string cut(const std::string& s, std::size_t n) { return s.substr(0, big5::safe_cut(s, n)); }

}  // namespace

FrameCatalog read_frame_catalog() {
  FrameCatalog catalog;
  const auto file = platform::find_data_file("outbox.ini");
  if (file.empty()) return catalog;
  const std::string ini = file.string();
  catalog.picture_folder = platform::name_from_system((file.parent_path() / "outbox").string());
  const std::string section = b5("頁框");
  const std::string total = platform::get_profile_string(section, "total", "", ini);
  if (total.empty()) return catalog;
  catalog.has_total = true;
  // Just the first four characters of the total are read; text that is no number counts as 0.
  const int n = std::atoi(total.substr(0, 4).c_str());
  for (int i = 1; i <= n && i <= 999; ++i) {
    const std::string value = cut(platform::get_profile_string(section, "fig" + std::to_string(i), "", ini), 49);
    const std::size_t comma = value.find(',');
    // An entry without a comma is skipped, so places in frames can differ from the fig numbers.
    if (comma == std::string::npos) continue;
    catalog.frames.push_back({cut(value.substr(0, comma), 13), cut(value.substr(comma + 1), 19)});
  }
  return catalog;
}
