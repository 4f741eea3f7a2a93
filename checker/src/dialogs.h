#pragma once
// The library's windows: the About dialog and the "資料錯誤" message boxes.
// They are shown in the host's application, or in one made for the call
// where there is a display; without one nothing is shown.
#include <string>
#include <string_view>

namespace orthel {

// The About dialog, modal over the owner (a QWidget of the host, or the
// native id of one of its windows). Its result: 1001 for OK, 1000 after the
// web-site button (which opens the site), 2 when it was closed otherwise,
// 0 when no dialog can be shown.
int show_about_dialog(void* owner);

// A "資料錯誤" box with the Big5 text, where there is a real screen
// (allow_offscreen: on the test platforms too); false when none was shown.
bool show_data_error_box(std::string_view big5_text, bool allow_offscreen = false);

// The maker's web-site address (the About dialog's button): ZEPHLINT.INI
// [About] Site, else the built-in address.
std::string about_site_address();

}  // namespace orthel
