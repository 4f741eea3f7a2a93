#pragma once
// The fax hand-off's data: the fields of the dialog QX_FAX_DIALOG ("Tarvex傳真
// 系統"), the prefix of control codes they make (orientation, resolution, a
// heading line, margins, font, user codes), the saved settings in the
// registry. The page frames are those of outbox.ini (editor/print's
// frame catalogue).
#include <ctime>
#include <string>
#include <vector>

enum FaxRange { FAX_ALL = 0, FAX_PAGES = 1, FAX_MARK = 2 };

constexpr int FAX_RESOLUTION_COUNT = 11;
// The list texts and the number written for each (by position).
extern const char* const fax_resolution_names[FAX_RESOLUTION_COUNT];
extern const int fax_resolution_numbers[FAX_RESOLUTION_COUNT];

struct FaxSettings {
  std::string number;              // 1146: a fax number or a number list file
  int range = FAX_ALL;             // 1172, 1173, 1176
  std::string from_page, to_page;  // 1174, 1175
  bool landscape = false;          // 1178, else 1177
  std::string top, bottom, left, right;  // 1179, 1181, 1180, 1182 (centimetres)
  int resolution = 3;              // 1191: list position, -1 none ("100% 180DPI")
  std::string pre_code = "~G2;";   // 1192
  std::string frame;               // 1193: display name, "無" for none (Big5)
  std::string font;                // 1194: face name (Big5)
  int font_index = -1;             // 1194's list position as the window knows it
  bool to_on = false, from_on = false, fax_on = false, tel_on = false;   // 1221, 1211, 1217, 1214
  std::string to_text, from_text, fax_text, tel_text;                    // 1222, 1218, 1212, 1215
  bool date_on = false, time_on = false, file_on = false, page_on = false;  // 1213, 1216, 1219, 1220
};

// The fields as the dialog is created: all pages, portrait, "100% 180DPI",
// "~G2;", no frame, "細明體".
FaxSettings default_fax_settings();

// The prefix line; `document_name` is the current document's name, `now`
// the local time for the date and time items.
std::string build_fax_codes(const FaxSettings& s, const std::string& document_name, const std::tm& now);

// "儲存設定" and "取用設定": HKEY_CURRENT_USER "Software\Brenlow\TarvexXP\Fax".
// Loading sets only the fields whose values are present.
void save_fax_settings(const FaxSettings& s);
void load_fax_settings(FaxSettings& s);
