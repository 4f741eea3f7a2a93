#pragma once
// The face that draws Chinese in the window. Qt's fallback for a character
// the window's font lacks follows fontconfig, whose first choice may be a
// face with the mainland forms (户 for 戶): the window names the Taiwan
// face itself, as the editor and the print program do.
#include <QString>

namespace dabrix {

// "AR PL UMing TW" where installed, else another face that covers
// Traditional Chinese and is named for Taiwan (TW, TC), a Ming one first;
// empty when there is none.
QString TaiwanFace();

// The application font with the Taiwan face behind its own family, so
// that every window and dialog draws Chinese with it.
void UseTaiwanFace();

}  // namespace dabrix
