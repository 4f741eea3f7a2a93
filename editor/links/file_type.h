#pragma once
// What kind of file is being opened: text or binary, Big5 or GB, program
// source or prose; and where binary files go (the hex editor).
#include <cstdio>
#include <string>
#include <string_view>

#include "editor/links/file_encoding.h"

struct Document;

// The text test of loading: reads up to 8192 bytes and rewinds. For a text
// file form tells its encoding (as the converter library detects it; Big5
// without the library) and its line ends.
bool is_text_file(std::FILE* stream, long long size, TextFileForm& form);
// The text test of a plain file by its (system) name, opened so that it
// never blocks: Text with form set, NotText, or Unreadable when it cannot
// be opened as a plain file.
enum class TextProbe { Text, NotText, Unreadable };
TextProbe probe_text_file(const std::string& system_path, long long size, TextFileForm& form);
// The same, with gb set when the file is GB.
bool is_text_file(std::FILE* stream, long long size, bool& gb);
// The same test on a sample in memory (whole: the sample is all of the
// file). Not text: a NUL byte, a ^Z with more after it (unless IGNOREEOF),
// or control characters without a CR LF line end. A text needs no line
// end; a ^Z as the very last byte is the old end-of-file mark.
bool is_text_sample(const unsigned char* bytes, std::size_t n, bool whole = true);
// Why the file (the system's name) is not text, in a few words of English:
// UTF-16, NUL bytes, a ^Z before its end, line ends of CR alone, control
// characters. Empty when its sample is text or cannot be read.
std::string why_not_text(const std::string& system_path);

// 1 for program source by extension or by its share of ";()[]#=\".
int looks_like_program_text(Document& doc, std::string_view name);

// Hands a file the editor cannot show as text to the hex editor, as [eb]
// does: the companion program with the name as its one argument. False,
// starting nothing, in a run nobody watches (a batch or headless run):
// there the hex editor's window would open for nobody, and the file is
// not opened at all (message 263).
bool open_in_hex_editor(std::string_view name);
constexpr int ERR_NOT_TEXT_WITHOUT_WINDOW = 263;
