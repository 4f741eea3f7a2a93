#pragma once
// Which installed faces draw a document's Traditional-Chinese faces. The
// Windows Ming names, a face that is not installed and "NULL" are drawn
// with the installed Taiwan Ming face, the Kai names with the Taiwan Kai
// face where one is installed. A face is Taiwan's by its name (the region
// word TW or TC) or by what fontconfig says it covers (Traditional Chinese
// and not Simplified), unless it is known to draw the mainland forms of
// Traditional characters: fontconfig's first match for Traditional Chinese
// may be such a face (Droid Sans Fallback, which Ghostscript brings in), and
// its lang list names Taiwan alone.
#include <string>
#include <string_view>
#include <vector>

namespace prentis {

struct InstalledFamily {
  std::string family;  // UTF-8
  bool zh_tw = false;  // fontconfig: it covers Traditional Chinese (Taiwan)
  bool zh_cn = false;  // fontconfig: it covers Simplified Chinese
};

struct TaiwanFaces {
  std::string ming;  // empty: no Taiwan face is installed
  std::string kai;   // empty: no Taiwan Kai face is installed
};

// The Taiwan faces among the installed ones, whatever their order: for
// Ming "AR PL UMing TW", else another Taiwan Ming or Song face, else any
// other Taiwan face; for Kai "AR PL UKai TW", else another Taiwan Kai face.
TaiwanFaces choose_taiwan_faces(const std::vector<InstalledFamily>& faces);

// Whether an installed face draws Traditional Chinese in the Taiwan forms.
bool draws_taiwan_forms(const InstalledFamily& face);

// Whether a face name (UTF-8) asks for a Kai face (標楷體, DFKai-SB, a name
// with 楷 or "Kai" in it).
bool names_kai_face(std::string_view face);
// Whether a face name (UTF-8) is one of the Windows Traditional-Chinese
// faces documents name (細明體, 新細明體, 標楷體, MingLiU, PMingLiU, ...),
// which the Taiwan faces stand for.
bool names_windows_face(std::string_view face);

}  // namespace prentis
