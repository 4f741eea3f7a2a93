#pragma once
// Where a macro text stands in the macro file that defined it. Each key
// binding and user macro keeps the place of its own definition, so the
// error prompt names the file and line of the definition that runs, also
// when another definition holds the same text.
#include <string>
#include <string_view>

struct MacroPlace {
  std::string path;  // the macro file; empty for a text that stands in none
  int line = 0;      // the line the text's first byte stands on, from 1
};

// The macro file the definition reader is reading now: its text and its
// path (empty between reads). Set through LoadingMacroFile only.
extern std::string_view loading_macro_text;
extern std::string loading_macro_path;

// Makes text (of the file at path) the one being read while it lives; the
// one read before comes back after it (an immediate command of a macro
// file may load another). The text must stay unchanged meanwhile.
class LoadingMacroFile {
 public:
  LoadingMacroFile(std::string_view text, std::string path);
  ~LoadingMacroFile();
  LoadingMacroFile(const LoadingMacroFile&) = delete;
  LoadingMacroFile& operator=(const LoadingMacroFile&) = delete;

 private:
  std::string_view outer_text_;
  std::string outer_path_;
};

// Where `at` stands in the file being read; no place outside it.
MacroPlace loading_place_of(const char* at);
// "path,  line N\n" for the place; empty for a place without a file.
std::string place_text(const MacroPlace& place);
// "path,  line N\n" for `at` inside `text`, whose first byte stands at
// place; empty for a text without a place.
std::string place_line(const MacroPlace& place, std::string_view text, const char* at);
