#pragma once
// The editor's one settings file. Every reader and writer goes through the
// platform profile functions by the file's bare name (so it lives in the
// settings folder); nothing here caches it. The key table gives each key
// its default, so all callers share one vocabulary.
#include <string>
#include <string_view>

// "SCRIVANE.INI", or "ORNAVEL.INI" once the other edition was chosen.
const std::string& main_ini_name();
void select_other_edition_ini(bool other);

struct MainIniKey {
  const char* section;
  const char* key;
  const char* default_value;
};
// Every fixed key with its default ("NULL" means not set). Numbered keys
// (FtpSite<n>, DABRIX list keys) take their section's pattern.
extern const MainIniKey main_ini_keys[];
extern const int main_ini_key_count;

// The default of a key (section and key without regard to case; the
// numbered sections "FtpSite<n>" share one row); "" when unknown.
std::string main_ini_default(std::string_view section, std::string_view key);
// The value, or the key's default when it is missing.
std::string main_ini_string(std::string_view section, std::string_view key);
int main_ini_int(std::string_view section, std::string_view key);
// Writes at once; a failed write is not reported (the next read gives the
// default or the old value).
void main_ini_write(std::string_view section, std::string_view key, std::string_view value);
