#include "export/core/workbook_check.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "export/core/biff_booleans.h"

namespace dabrix {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu;
// The largest record BIFF allows (BIFF8; older versions allow less).
constexpr std::size_t kMaxRecordData = 8224;
constexpr std::size_t kMaxCheckedBytes = std::size_t{1} << 30;
constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

std::uint32_t u32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t u16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

bool is_bof(std::uint16_t id) { return id == 0x0009 || id == 0x0209 || id == 0x0409 || id == 0x0809; }

WorkbookCheck damaged(std::string reason) { return {WorkbookCheck::kDamaged, std::move(reason)}; }

// The header fields the container reading below does not already follow.
std::string header_damage(const std::string& file) {
  if (file.size() < 512) return "it ends inside its header";
  if (u16(file, 0x1C) != 0xFFFE || u32(file, 0x38) != 4096) return "its header is garbled";
  const unsigned shift = u16(file, 0x1E);
  if ((shift != 9 && shift != 12) || u16(file, 0x20) != 6) return "its sector size is not 512 or 4096 bytes";
  const std::size_t sector = std::size_t{1} << shift;
  if (file.size() < sector) return "it ends inside its header";
  // The sectors after the header, a last partial one included.
  const std::size_t sectors = (file.size() - 1) / sector;
  const auto inside = [&](std::uint32_t s) { return s < sectors; };
  const auto chain_start = [&](std::uint32_t s) { return s == kEndOfChain || s == kFreeSector || inside(s); };
  if (u32(file, 0x2C) > sectors || u32(file, 0x40) > sectors || u32(file, 0x48) > sectors)
    return "its allocation table is larger than the file";
  if (!inside(u32(file, 0x30))) return "its directory lies outside the file";
  if (!chain_start(u32(file, 0x3C)) || !chain_start(u32(file, 0x44)))
    return "its allocation table lies outside the file";
  return {};
}

// Walks the records from the BOF record at `at` to the EOF record. The
// budget bounds the bytes walked over all sheets, so that sheets that
// claim the same records again are not walked without end.
std::string records_damage(const std::string& stream, std::size_t at, std::size_t& budget) {
  if (at + 4 > stream.size() || !is_bof(u16(stream, at))) return "a sheet does not begin where the workbook says";
  while (budget > 0) {
    // Every part of the stream ends with an EOF record; walking off the
    // end means a length sent the walk astray.
    if (at + 4 > stream.size()) return "a sheet has no end record";
    const std::uint16_t id = u16(stream, at), length = u16(stream, at + 2);
    if (length > kMaxRecordData) return "a record is longer than BIFF allows";
    if (at + 4 + length > stream.size()) return "a record runs past the end of its stream";
    if (id == 0x000A) break;  // EOF
    at += 4 + length;
    budget -= std::min<std::size_t>(budget, 4 + length);
  }
  return {};
}

std::string stream_damage(const std::string& stream) {
  std::size_t budget = 8 * stream.size() + 4096;
  if (std::string why = records_damage(stream, 0, budget); !why.empty()) return why;
  // The globals list where each sheet's records begin (BOUNDSHEET).
  for (std::size_t at = 0; at + 4 <= stream.size();) {
    const std::uint16_t id = u16(stream, at), length = u16(stream, at + 2);
    if (id == 0x000A) break;
    if (id == 0x0085) {
      if (length < 6) return "a sheet's entry is cut short";
      if (std::string why = records_damage(stream, u32(stream, at + 4), budget); !why.empty()) return why;
    }
    at += 4 + length;
  }
  return {};
}

}  // namespace

WorkbookCheck check_workbook(const std::string& file) {
  const bool container = file.size() >= 8 && file.compare(0, 8, kSignature, 8) == 0;
  if (!container) {
    // A plain BIFF file (Excel 2 to 4) begins with its BOF record.
    if (file.size() < 4 || !is_bof(u16(file, 0))) return {WorkbookCheck::kNotWorkbook, {}};
    if (std::string why = stream_damage(file); !why.empty()) return damaged(why);
    return {};
  }
  if (std::string why = header_damage(file); !why.empty()) return damaged(why);
  std::string why;
  const std::string stream = workbook_stream(file, &why);
  if (stream.empty()) return why.empty() ? WorkbookCheck{WorkbookCheck::kNotWorkbook, {}} : damaged(why);
  if (stream.size() < 4 || !is_bof(u16(stream, 0))) return damaged("its workbook stream does not begin with a BOF record");
  if (std::string records = stream_damage(stream); !records.empty()) return damaged(records);
  return {};
}

WorkbookCheck check_workbook_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};  // the library says what is wrong with it
  in.seekg(0, std::ios::end);
  const auto length = in.tellg();
  if (length < 0 || static_cast<std::size_t>(length) > kMaxCheckedBytes) return {};
  in.seekg(0);
  return check_workbook(std::string((std::istreambuf_iterator<char>(in)), {}));
}

}  // namespace dabrix
