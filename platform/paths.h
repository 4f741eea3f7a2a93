#pragma once
// Paths and switches in command lines and command texts, and file names
// between the engine (Big5) and the system (UTF-8).
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// A word is a switch only when it begins with "/" and the letters after the
// slash, up to "=" or the end of the word, name one of the given switches
// (compared without regard to case). Any other word beginning with "/" is a
// path. Programs whose switches are capitals only pass ignore_case = false.
bool is_switch_word(std::string_view word, std::initializer_list<std::string_view> switches,
                    bool ignore_case = true);
// The switch name of a switch word ("/TAB=4" -> "TAB") and its value ("4").
std::string_view switch_name(std::string_view word);
std::string_view switch_value(std::string_view word);

// A Big5 file name as the system wants it (UTF-8). A name that is on disk
// as given (a file named in Big5 bytes) stays as it is, part by part, unless
// those bytes are the UTF-8 of other Big5 text (that text's file); so does
// a name that does not convert or whose UTF-8 would not come back to it
// (A2CC, which CP950 shows as A451's 十), and a UTF-8 name that has no Big5
// form (one name_from_system passed through). Only a name that is not there
// is converted. The one place where the editor's names become the system's.
std::string name_to_system(std::string_view big5_name);
// A system file name as the engine shows it (Big5); unchanged when it does
// not convert, or when its Big5 form would name another file (one named
// in those Big5 bytes is on disk too).
std::string name_from_system(std::string_view system_name);

// "Absolute" means it begins with "/".
inline bool is_absolute_path(std::string_view p) { return !p.empty() && p[0] == '/'; }
std::string join_path(std::string_view folder, std::string_view name);

// Case-insensitive ASCII comparison, used wherever names match regardless of
// case. The byte after a lead byte (>= 0x80) is compared exactly, so two Big5
// characters whose trail bytes are ASCII letters of different case stay apart.
bool equals_ignore_case(std::string_view a, std::string_view b);
// The form of a name that equals_ignore_case compares (for map keys).
std::string fold_case(std::string_view name);

}  // namespace platform
