#include "taiwan_faces.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <tuple>

#include "common/regional_faces.h"

namespace prentis {

namespace {

constexpr std::string_view kWindowsMing[] = {
    "細明體",         "新細明體",        "明體",          "細明體_HKSCS",  "細明體-ExtB",
    "新細明體-ExtB",  "細明體_HKSCS-ExtB", "MingLiU",      "PMingLiU",      "MingLiU_HKSCS",
    "MingLiU-ExtB",   "PMingLiU-ExtB",  "MingLiU_HKSCS-ExtB", "Ming(for ISO10646)",
};
constexpr std::string_view kWindowsKai[] = {"標楷體", "標楷體-ExtB", "DFKai-SB", "BiauKai"};

// Faces that cover Traditional Chinese but draw its characters in the
// mainland forms, whatever their lang list says.
constexpr std::string_view kMainlandDrawn[] = {"Droid Sans Fallback", "WenQuanYi"};

bool contains_word(std::string_view text, std::string_view word) {
  const auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

bool looks_ming(std::string_view family) {
  for (std::string_view word : {"Ming", "Sung", "Song", "Serif", "明", "宋"})
    if (contains_word(family, word)) return true;
  return false;
}

}  // namespace

bool draws_taiwan_forms(const InstalledFamily& f) {
  if (!f.zh_tw) return false;
  const int region = regional_faces::region_rank(f.family);
  if (region == 3) return false;
  for (std::string_view name : kMainlandDrawn)
    if (f.family.starts_with(name)) return false;
  return region == 0 || !f.zh_cn;
}

bool names_kai_face(std::string_view face) { return contains_word(face, "Kai") || contains_word(face, "楷"); }

bool names_windows_face(std::string_view face) {
  return std::find(std::begin(kWindowsMing), std::end(kWindowsMing), face) != std::end(kWindowsMing) ||
         std::find(std::begin(kWindowsKai), std::end(kWindowsKai), face) != std::end(kWindowsKai);
}

TaiwanFaces choose_taiwan_faces(const std::vector<InstalledFamily>& faces) {
  // Best first: the named face, then faces of the style, then the others;
  // among equals by name, so that the choice does not follow the order
  // fontconfig lists the faces in.
  using Rank = std::tuple<int, std::string>;
  std::optional<Rank> best_ming, best_kai;
  TaiwanFaces out;
  for (const InstalledFamily& f : faces) {
    if (!draws_taiwan_forms(f)) continue;
    const bool kai = names_kai_face(f.family);
    const Rank ming_rank{f.family == "AR PL UMing TW" ? 0 : kai ? 3 : looks_ming(f.family) ? 1 : 2, f.family};
    if (!best_ming || ming_rank < *best_ming) best_ming = ming_rank, out.ming = f.family;
    if (!kai) continue;
    const Rank kai_rank{f.family == "AR PL UKai TW" ? 0 : 1, f.family};
    if (!best_kai || kai_rank < *best_kai) best_kai = kai_rank, out.kai = f.family;
  }
  return out;
}

}  // namespace prentis
