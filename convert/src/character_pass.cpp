#include "convert/src/character_pass.h"

#include <memory>
#include <mutex>
#include <vector>

#include "convert/src/resources.h"

namespace tranzel {

namespace {

// The GB to Big5 image of every double-byte code (at code - 0x8100) for a
// conversion of characters: the table's, but for a character that is one
// of its own traditional forms, which stays itself, and the ETen numbers,
// which go back to their codes.
const std::uint16_t* characters_to_big5(const CodeTables& tables) {
  static std::once_flag once;
  static std::unique_ptr<std::vector<std::uint16_t>> codes;
  std::call_once(once, [&] {
    const std::uint16_t* table = tables.lookup(GbToBig5).by_code;
    codes = std::make_unique<std::vector<std::uint16_t>>(table, table + kByCodeEntries);
    for (std::size_t i = 0; i < res::kGbCharacterFormCount; ++i)
      (*codes)[res::kGbCharacterForms[i].gb - 0x8100] = res::kGbCharacterForms[i].big5;
  });
  return codes->data();
}

}  // namespace

void CharacterPass(const CodeTables& tables, std::string_view in, Direction d, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + in.size());
  const std::size_t n = tables.table_pass(in, d, out.data() + start);
  out.resize(start + n);
  if (d != GbToBig5) return;
  const std::uint16_t* images = characters_to_big5(tables);
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  for (std::size_t i = 0; i < n;) {
    if (p[i] < 0x81) {
      ++i;
      continue;
    }
    const std::uint16_t b = images[(static_cast<unsigned>(p[i]) << 8 | p[i + 1]) - 0x8100];
    out[start + i] = static_cast<char>(b >> 8);
    out[start + i + 1] = static_cast<char>(b & 0xFF);
    i += 2;
  }
}

}  // namespace tranzel
