#pragma once
// The order in which Chinese faces stand for Traditional-Chinese text: the
// regional variants of one family ("AR PL UMing TW", "... HK", "... CN",
// "Noto Serif CJK TC") go together, Taiwan's first. The editor's font lists
// and the print program's fallback face both follow it.
#include <string>
#include <vector>

namespace regional_faces {

struct Face {
  std::string name;
  bool covers_chinese = false;  // fontconfig finds it for Traditional Chinese
};

// Puts the variants of each family together where the first of them
// stood, best first: a face that covers Traditional Chinese before one
// that does not, then by region (TW and TC, HK and MO, none, CN and the
// others). Every other face keeps its place.
void order_regional_variants(std::vector<Face>& faces);

// How well a face's region word fits Traditional-Chinese text: 0 Taiwan
// (TW, TC), 1 Hong Kong and Macao, 2 no region word, 3 the mainland,
// Japan, Korea and the others.
int region_rank(const std::string& face);

}  // namespace regional_faces
