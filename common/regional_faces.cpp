#include "common/regional_faces.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace regional_faces {

namespace {

// A face that is one regional variant of a family: the family's name
// without the region word, and how well the variant fits Traditional-
// Chinese text (lower is better). A face without a region word is its own
// family, rank 2.
struct RegionalVariant {
  std::string family;
  int rank = 2;
};

RegionalVariant regional_variant(const std::string& face) {
  static const std::pair<std::string_view, int> kRegions[] = {
      {"TW", 0}, {"TC", 0}, {"HK", 1}, {"MO", 1}, {"CN", 3}, {"SC", 3}, {"SG", 3}, {"GB", 3}, {"JP", 3}, {"KR", 3},
  };
  std::size_t start = 0;
  while (start < face.size()) {
    std::size_t end = face.find(' ', start);
    if (end == std::string::npos) end = face.size();
    const std::string_view word(face.data() + start, end - start);
    for (const auto& [region, rank] : kRegions) {
      if (word != region) continue;
      std::string family = face.substr(0, start);
      if (end < face.size()) family += face.substr(end + 1);
      while (!family.empty() && family.back() == ' ') family.pop_back();
      return {family, rank};
    }
    start = end + 1;
  }
  return {face, 2};
}

}  // namespace

int region_rank(const std::string& face) { return regional_variant(face).rank; }

void order_regional_variants(std::vector<Face>& faces) {
  std::map<std::string, std::vector<std::size_t>> families;
  std::vector<RegionalVariant> variants;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    variants.push_back(regional_variant(faces[i].name));
    families[variants.back().family].push_back(i);
  }
  std::vector<Face> out;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    std::vector<std::size_t>& members = families[variants[i].family];
    if (members.empty() || members.front() != i) continue;  // placed with its family
    std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
      if (faces[a].covers_chinese != faces[b].covers_chinese) return faces[a].covers_chinese;
      return variants[a].rank < variants[b].rank;
    });
    for (std::size_t m : members) out.push_back(std::move(faces[m]));
    members.clear();
  }
  faces = std::move(out);
}

}  // namespace regional_faces
