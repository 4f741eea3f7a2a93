#pragma once
// The named printer settings of printer.xml (PrintSettingEntry): the root's
// child "預設" names the current setting, every other child is a setting
// whose elements hold its values. All access goes through the XML engine.
// printer.xml is kept in the settings folder; the first use copies the one
// shipped beside the program there.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// %PrintSetting: the name of the current setting.
extern std::string print_setting;

// Binds %PrintSetting and forgets that printer.xml was loaded (engine start).
void init_print_settings();
// The printer.xml in use (Big5 name); empty when there is none at all.
std::string printer_xml_path();
// Selects printer.xml in the XML engine (loading it the first time) with
// its root as the current node; false when there is no printer.xml.
bool use_printer_xml();

// A value of the current setting, by its path below the setting
// ("紙張/代碼"); none when it is absent.
std::optional<std::string> setting_value(std::string_view path);
// Writes a value of the current setting where the element or attribute
// exists; false when it does not or the value cannot be stored.
bool write_setting_value(std::string_view path, std::string_view value);
// Writes printer.xml back; false when it cannot be written.
bool save_printer_xml();

// The names of the settings; %PrintSetting becomes the remembered one.
std::vector<std::string> load_print_settings_list();
// Whether a name can be a setting: a name the XML file can hold that is no
// path and none of the reserved elements.
bool is_valid_setting_name(std::string_view name);
// The current setting becomes the remembered one ("預設"), saved.
bool remember_current_setting();
// A copy of the current setting under a new name, saved.
bool copy_current_setting(std::string_view name);
// The current setting renamed, saved.
bool rename_current_setting(std::string_view name);
// The current setting removed; the remembered one becomes next_current.
bool delete_current_setting(std::string_view next_current);
