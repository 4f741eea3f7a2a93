#include "platform/terminal_text.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>

namespace platform {

namespace {

// The locale's name for LC_CTYPE as setlocale(LC_CTYPE, "") would choose it.
std::string locale_name() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return "C";
}

std::string locale_codeset() {
  // Asked of a locale object of its own: the program's global locale (which
  // the C library's other calls rely on) stays as it is.
  if (locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
    std::string codeset = ::nl_langinfo_l(CODESET, loc);
    ::freelocale(loc);
    return codeset;
  }
  // A locale that is not installed: its name still says the character set.
  const std::string name = locale_name();
  const std::size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1, name.find('@') - dot - 1);
}

}  // namespace

Codepage codepage_of_codeset(std::string_view codeset) {
  std::string key;
  for (char c : codeset)
    if (std::isalnum(static_cast<unsigned char>(c))) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (key.rfind("BIG5", 0) == 0 || key == "CP950") return Codepage::Big5;
  if (key == "GBK" || key == "GB2312" || key == "GB18030" || key == "CP936" || key == "EUCCN") return Codepage::Gbk;
  return Codepage::Utf8;
}

Codepage terminal_codepage() {
  static const Codepage codepage = codepage_of_codeset(locale_codeset());
  return codepage;
}

std::string terminal_text(std::string_view text, Codepage from) {
  const Codepage to = terminal_codepage();
  if (to == from) return std::string(text);
  // Big5 and UTF-8 meet through the one lossless pair, so that what a run
  // prints (user-defined characters, a half character) is what it holds.
  if (from == Codepage::Big5 && to == Codepage::Utf8) return big5_to_utf8(text);
  if (from == Codepage::Utf8 && to == Codepage::Big5) return utf8_to_big5(text);
  return convert(text, from, to, Unconvertible::Replace).text;
}

}  // namespace platform
