#pragma once
// The office-format links: [txttoword], [wordtotxt], [worddialog] through
// the Word converters, [txttopdf] through the print program's /XP=, and
// [longline] (longline.h).
#include <functional>
#include <string>

#include "editor/office/longline.h"

int cmd_txttoword(const char* text, int length);
int cmd_wordtotxt(const char* text, int length);
int cmd_txttopdf(const char* text, int length);
int cmd_worddialog(const char* text, int length);

// The dialog QX_OPENWORD_DIALOG ("WORD檔/文字檔格式互轉"): its fields, as the
// engine fills them from section QXWORD and reads them back.
struct WordDialogState {
  bool to_word = false;           // 1148 text > Word, else 1147 Word > text
  bool marked_part = false;       // 1091 the marked part, else 1090 the whole file
  bool mark_available = false;    // 1091 enabled
  bool has_codes = false;         // the document holds a control code: 1094/1095 enabled
  bool convert_codes = true;      // 1094, else 1095 only the text
  bool smart_paragraphs = true;   // 1100, else 1101 one line one paragraph
  bool word_style = false;        // 1102 Word defaults, else 1103 DOS ETen defaults
  bool open_after = true;         // 1129
  std::string new_file;           // 1124 (text > Word)
  std::string word_file;          // 1131 (Word > text)
  std::string text_file;          // 1133 (Word > text)
};
// The fields as the dialog opens for the current document.
WordDialogState word_dialog_opening();
// "確定(&Y)": writes the settings and answers 0 (convert text to Word), 1
// (Word to text), or -1 when a name is missing (said on the message line;
// the dialog stays).
int word_dialog_confirm(const WordDialogState& state);
// The window: runs the dialog over the state and answers what
// word_dialog_confirm answered, or -1 for Cancel. Unset (no window),
// [worddialog] does nothing.
extern std::function<int(WordDialogState& state)> word_dialog_window;

// Text to Word as the dialog asks; %Error 0 or 1.
int convert_from_word_dialog(const WordDialogState& state);
// Word to text; with open the text file is opened afterwards.
int word_to_text(const std::string& word_file, const std::string& text_file, bool open);
