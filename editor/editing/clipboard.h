#pragma once
// Copy, cut and paste between the editor and the desktop clipboard. The
// marked text goes out in the editor's own format, which keeps the mark
// kind so a paste reproduces the shape; other programs get it as UTF-8
// text. Pasted outside text comes back to Big5.
#include <string>
#include <string_view>

// The paste buffer read_clipboard fills (%Clipboard, %ClipboardType).
struct PasteBuffer {
  std::string text;
  int kind = 0;  // 1 line, 2 block, 3 character
};
extern PasteBuffer paste_buffer;
// Fills paste_buffer; false when the clipboard holds neither format.
bool read_clipboard();
// Pastes text of the kind at the cursor; 1 on success, 0 when refused.
// from_private: the text came in the editor's own format (a paste that
// becomes wider than the paste width then asks to wrap only with margins on).
int paste_text(int kind, std::string_view text, bool from_private = false);
// %Clipboard, %ClipboardType and %IsClipboardEmpty.
void register_clipboard_variables();

int cmd_copy_clipboard(const char* text, int length);
int cmd_cut_clipboard(const char* text, int length);
int cmd_paste_clipboard(const char* text, int length);
