#pragma once
// The installed font faces for the dialogs, and the print program's font
// map (section [FONT] of prentis.ini, PrintFontMap): which face each font
// letter "A" to "Z" of the control codes stands for, the vertical faces
// "aa" to "zz" and the English face "EG".
#include <functional>
#include <string>
#include <vector>

// The faces, one per family, Chinese ones named in Traditional Chinese
// where the font has such a name (Big5). A face is Chinese when fontconfig
// says it covers Traditional Chinese (most have English names only), or
// when its name is Chinese.
struct FontFaces {
  std::vector<std::string> faces;
  std::vector<std::string> covering;  // the faces that cover Traditional Chinese
  int chinese_count = 0;
  bool is_chinese(const std::string& face) const;
  std::vector<std::string> chinese() const;
  std::vector<std::string> others() const;
};

// Faces from fontconfig unless a test installed a list of its own.
FontFaces enumerate_fonts();
void set_font_source(std::function<std::vector<std::string>()> source);

// The 27 rows of the map: "A".."Z", then "EG".
constexpr int FONT_LETTER_ROWS = 27;
struct FontLetterTable {
  std::string faces[FONT_LETTER_ROWS];  // empty when unknown
};
// The hint character of row i (Big5), empty for none.
std::string font_letter_hint(int row);
// The row's key in [FONT]: "A".."Z", "EG".
std::string font_letter_key(int row);
// The first Chinese face whose name holds the row's hint, else one whose
// English name holds its style word ("Ming" for 明), or empty.
std::string guess_letter_face(const FontFaces& fonts, int row);

// prentis.ini in the settings folder is created with a guessed map when it
// does not exist (start-up).
void create_print_font_map();
// The print-code menus are generated once: the user macro update_pntcode
// runs unless [Settings] GenPntCode is "1", which it then becomes.
void ensure_print_codes();
// The faces of [FONT] ("NULL" reads as empty).
FontLetterTable read_print_font_map();
// Writes every row (an empty face as "NULL") with its vertical key.
bool write_print_font_map(const FontLetterTable& table);

// What a list source FONT (0), CHIFONT (1) or ENGFONT (2) shows: the
// Chinese faces and then the others, the Chinese alone, or the others.
std::vector<std::string> font_list_entries(int kind);

// The font mapping dialog QX_FONTDLG, shown by the window; without one
// [fontdlg] does nothing.
extern void (*font_map_dialog)();

int cmd_fontdlg(const char* text, int length);
int cmd_genfontlist(const char* text, int length);
