#pragma once
// The four fonts of a document (Chinese horizontal, Chinese vertical,
// symbol, English), asked for the sizes and font letter of each code state
// that becomes current and recreated only when the request changes.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code_state.h"
#include "font_table.h"

namespace prentis {

class CPrentisDoc;

struct FontRequest {
  int width = 0;
  int height = 0;  // negative: character height
  int weight = 0;  // 2: bold
  int escapement = 0;
  std::string name;  // a font letter (one byte) or a face name
  bool is_letter = true;
  int symbol = 0;
  int english_entry = 0;

  bool operator==(const FontRequest&) const = default;
};

// A created font: the template record with the requested sizes and weight,
// and the installed family the output devices draw with.
struct CreatedFont {
  LogFont log;
  std::string family;  // UTF-8, an installed family
};

// Where faces come from: the fonts the output can use.
class FaceProvider {
 public:
  virtual ~FaceProvider() = default;
  // The record of a face known exactly by this name (case-sensitive).
  virtual std::optional<LogFont> find_face(std::string_view face) = 0;
  // The installed family to draw a face with (substitutions applied).
  virtual std::string resolve_family(std::string_view face) = 0;
  // The installed family that draws c where a face lacks it; empty: none.
  virtual std::string fallback_family(char32_t /*c*/) { return {}; }
};

// Faces through fontconfig. The Windows Ming names, any face that is not
// installed and "NULL" are drawn with the installed Taiwan Ming face, the
// Kai names with the Taiwan Kai face (else the Ming face), and "@" asks for
// the vertical form of the face after it (taiwan_faces.h).
class FontconfigFaces : public FaceProvider {
 public:
  // An installed face, or a Windows Traditional-Chinese face an installed
  // face stands for.
  std::optional<LogFont> find_face(std::string_view face) override;
  std::string resolve_family(std::string_view face) override;
  std::string fallback_family(char32_t c) override;

 private:
  // Each face's answer, kept: the installed families are read once a run,
  // so a face resolves to the same family every time, and documents ask
  // for the same few faces at every code and every run of text.
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> resolved_;
  std::map<std::string, std::string, std::less<>>::const_iterator last_ = resolved_.end();
};
// The installed face that stands for a Traditional-Chinese face that is
// missing or named "NULL": the Taiwan Ming face; where none is installed,
// fontconfig's match for Traditional Chinese, its Taiwan variant first,
// then Hong Kong and Macao, then the others; empty where no installed face
// covers Traditional Chinese.
std::string traditional_face();
// The installed family that draws c where the face a document asked for
// lacks it: the Taiwan Ming face, the Taiwan Kai face, then every other
// installed face in fontconfig's order for Traditional Chinese, the first
// whose outlines can go into a PDF (TrueType or CFF) and that has c; empty where
// no installed face has it.
std::string installed_fallback_family(char32_t c);
// Whether a face that draws the Taiwan forms is installed.
bool taiwan_face_installed();
// Whether an installed family draws Traditional Chinese in the Taiwan forms.
bool draws_taiwan_forms(const std::string& family);
// Where an installed family's face is: its file and its index in a
// collection; none when the family is not installed.
struct FaceFile {
  std::string path;
  int index = 0;
};
std::optional<FaceFile> face_file(const std::string& family);
// The face provider of the program (fontconfig unless replaced by a test).
FaceProvider& face_provider();
void set_face_provider(FaceProvider* provider);

struct DocumentFont {
  FontRequest request;
  bool stale = true;
  std::optional<CreatedFont> font;
  int creations = 0;
};

struct DocumentFonts {
  DocumentFont chinese_h;
  DocumentFont chinese_v;
  DocumentFont symbol;
  DocumentFont english;

  DocumentFonts();
  void mark_stale();
};

// The program's font map (loaded at start-up).
FontTable& font_table();

void select_document_fonts(CPrentisDoc& doc, const CodeState& state, int flag = 0);
// Keeps or recreates one font; false when the request names nothing usable.
bool request_document_font(DocumentFont& font, const FontRequest& request);
std::optional<LogFont> find_printer_face(std::string_view face);

}  // namespace prentis
