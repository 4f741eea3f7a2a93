/*
 * Answers settings lookups from the profile file, falling back on a built-in table when a key is
 * missing there. An integer read goes through the string read, which looks up the default first
 * and hands it to the profile call. The file name is asked for at each read and write, so
 * switching the edition takes effect from the next call on.
 */
#include "editor/links/main_ini.h"

#include <cctype>
#include <cstdlib>

#include "platform/paths.h"
#include "platform/profile.h"

namespace {
bool other_edition = false;

// "FtpSite12" -> "FtpSite<n>": the site sections share their defaults.
std::string section_pattern(std::string_view section) {
  // The length test comes first so that section[7] exists: plain "FtpSite" is left as it is. Only
  // the first character after the prefix has to be a digit. The cast keeps isdigit defined for
  // bytes above 127.
  if (section.size() > 7 && platform::equals_ignore_case(section.substr(0, 7), "FtpSite") &&
      std::isdigit(static_cast<unsigned char>(section[7])))
    return "FtpSite<n>";
  return std::string(section);
}
}  // namespace

// Defaults are text, numbers included. "Set" and "SET" name the same section here, since lookups
// ignore case.
const MainIniKey main_ini_keys[] = {
    {"system", "version", ""},
    {"system", "InstanceCmd", "NULL"},
    {"Set", "MultiInstance", "0"},
    {"SET", "WindowX", "-999"},
    {"SET", "WindowY", ""},
    {"SET", "WindowW", ""},
    {"SET", "WindowH", ""},
    {"SET", "DefaultIMM", "NULL"},
    {"SET", "WorkView", "NULL"},
    {"SET", "FtpSite", "0"},
    {"SET", "FtpSiteDefault", "0"},
    {"SET", "GETURL_URL", "NULL"},
    {"SET", "GETURL_LOCAL", "NULL"},
    {"SET", "GETURL_OPEN", "1"},
    {"SET", "DelETCode", "0"},
    {"AUTOBACKUP", "TYPE", "3"},
    {"AUTOBACKUP", "PATH", "NULL"},
    {"AUTOBACKUP", "MAXFILENO", "200"},
    {"AUTOBACKUP", "MAXSIZE", "1024"},
    {"FtpSite<n>", "Name", ""},
    {"FtpSite<n>", "Url", ""},
    {"FtpSite<n>", "UserName", ""},
    {"FtpSite<n>", "PassWord", ""},
    {"FtpSite<n>", "Port", "21"},
    {"FtpSite<n>", "TimeOut", "5"},
    {"FtpSite<n>", "Path", "~"},
    {"PHRASE", "NUM", "1"},
    {"PHRASE", "DATE", "1"},
    {"PHRASE", "TIME", "1"},
    {"PHRASE", "CASE", "0"},
    {"PHRASE", "END", "0"},
    {"PHRASE", "MULTI", "0"},
    {"NETWORK", "ListingLimit", "67108864"},    // bytes of one FTP listing
    {"NETWORK", "DownloadLimit", "1073741824"}, // bytes of one HTTP or FTP download
    {"NETWORK", "LowSpeedBytes", "1024"},       // a transfer slower than this a second...
    {"NETWORK", "LowSpeedSeconds", "30"},       // ...for this long ends
    {"NETWORK", "ReplyDeadline", "120"},        // seconds for the replies of one FTP command
    {"NETWORK", "TransferDeadline", "3600"},    // seconds for one transfer, start to end
    {"DABRIX", "ACCESS_SRC", ""},
    {"DABRIX", "EXCEL_SRC", ""},
    {"DABRIX", "DEST", ""},
    {"DABRIX", "LIST", ""},
    {"DABRIX", "LISTNO", "0"},
    {"DABRIX", "COMMA", "1"},
    {"DABRIX", "TITLE", "1"},
    {"DABRIX", "OPEN", "1"},
    {"QXWORD", "TOWORD", "0"},
    {"QXWORD", "TEXTATTR", "1"},
    {"QXWORD", "PARALINE", "1"},
    {"QXWORD", "WORDSTYLE", "0"},
    {"QXWORD", "OPEN", "1"},
    {"QXWORD", "OPENDOC", ""},
    {"QXWORD", "SAVETXT", ""},
    {"QXWORD", "SAVEAS", ""},
    {"QXWORD", "ToWordCommand", ""},
    {"QXWORD", "ToTextCommand", ""},
};
const int main_ini_key_count = static_cast<int>(sizeof main_ini_keys / sizeof main_ini_keys[0]);

const std::string& main_ini_name() {
  // Both names are static because callers get a reference, which stays valid after the edition is
  // switched.
  static const std::string ours = "SCRIVANE.INI";
  static const std::string other = "ORNAVEL.INI";
  return other_edition ? other : ours;
}

void select_other_edition_ini(bool other) { other_edition = other; }

std::string main_ini_default(std::string_view section, std::string_view key) {
  const std::string pattern = section_pattern(section);
  // The first matching row wins, so a second row for the same section and key would have no
  // effect.
  for (const MainIniKey& k : main_ini_keys)
    if (platform::equals_ignore_case(k.section, pattern) && platform::equals_ignore_case(k.key, key))
      return k.default_value;
  return "";
}

std::string main_ini_string(std::string_view section, std::string_view key) {
  // Only the default is looked up by pattern. The file is read with the section as given, so
  // "FtpSite3" keeps its own values and shares just the fallback, such as Port 21.
  return platform::get_profile_string(section, key, main_ini_default(section, key), main_ini_name());
}

int main_ini_int(std::string_view section, std::string_view key) {
  // Text that does not begin with a number gives 0: a missing WindowY, whose default is empty,
  // reads as 0, and so does "NULL".
  return std::atoi(main_ini_string(section, key).c_str());
}

void main_ini_write(std::string_view section, std::string_view key, std::string_view value) {
  platform::write_profile_string(section, key, value, main_ini_name());
}
