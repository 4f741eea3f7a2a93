/*
 * Keeps the named print settings in printer.xml, each a child element of the root, and reads and
 * writes values by a path below the current one, whose name is held in print_setting. Access goes
 * through use_printer_xml, which makes that file the XML engine's working document before a path
 * is looked up. Value writes change the loaded document and need save_printer_xml afterwards,
 * while remembering, copying, renaming and deleting a setting save by themselves.
 */
#include "editor/print/print_settings.h"

#include <filesystem>

#include "editor/core/system_variables.h"
#include "editor/xml/big5_text.h"
#include "editor/xml/xml_edit.h"
#include "editor/xml/xml_engine.h"
#include "editor/xml/xml_path.h"
#include "platform/folders.h"
#include "platform/paths.h"

std::string print_setting;

namespace {

namespace fs = std::filesystem;

const std::string& remembered_tag() {
  static const std::string tag = b5("預設");
  return tag;
}

bool loaded_document(const std::string& name) {
  for (const auto& d : xml_engine.documents)
    if (platform::equals_ignore_case(d->file_name, name)) return true;
  return false;
}

// An empty path gives the setting's own element, which write_setting_value relies on when it looks
// for the parent of a first segment.
std::string setting_path(std::string_view path) {
  std::string p = print_setting;
  if (!path.empty()) p += "/" + std::string(path);
  return p;
}

}  // namespace

void init_print_settings() {
  print_setting.clear();
  bind_system_variable("PrintSetting", &print_setting);
}

// The user's own copy wins; without one the program folder's file is copied there first. Empty
// when neither exists.
std::string printer_xml_path() {
  std::error_code ec;
  const fs::path own = platform::settings_folder() / "printer.xml";
  if (fs::is_regular_file(own, ec)) return platform::name_from_system(own.string());
  const fs::path seed = platform::find_in_folder(platform::program_folder(), "printer.xml");
  if (seed.empty()) return {};
  // The program folder may be read-only: changes go to the user's copy.
  if (fs::copy_file(seed, own, ec)) return platform::name_from_system(own.string());
  return platform::name_from_system(seed.string());
}

bool use_printer_xml() {
  const std::string path = printer_xml_path();
  if (path.empty()) return false;
  // A document already loaded is only selected, so values written but not yet saved are still
  // there.
  if (!loaded_document(path)) {
    if (xml_load(path) != 0) return false;
  } else if (!xml_use(path)) {
    return false;
  }
  xml_root();
  return xml_working_root() != nullptr;
}

std::optional<std::string> setting_value(std::string_view path) {
  if (print_setting.empty() || !use_printer_xml()) return std::nullopt;
  const std::string value = xml_get(setting_path(path));
  // The text NULL counts as no value, so callers get nullopt for it.
  if (value == "NULL") return std::nullopt;
  return value;
}

bool write_setting_value(std::string_view path, std::string_view value) {
  if (print_setting.empty() || !use_printer_xml()) return false;
  if (!xml_locate(setting_path(path))) {
    // A setting that lacks the element gets it, so that no change is lost.
    if (!xml_locate(print_setting)) return false;
    std::string prefix;
    for (const XmlSegment& seg : split_xml_path(path)) {
      prefix += (prefix.empty() ? "" : "/") + seg.name;
      if (!xml_locate(setting_path(prefix))) {
        // Back to the parent before inserting: for path "a/b" at "b", the prefix has 3 characters,
        // less 1 for the name and 1 for the slash, which leaves "a".
        if (!xml_locate(setting_path(prefix.substr(0, prefix.size() - seg.name.size() - (prefix.size() > seg.name.size() ? 1 : 0)))))
          return false;
        XmlInsert child;
        child.tag = seg.name;
        child.place = XmlPlace::ChildLast;
        if (xml_insert(child) != 0 || !xml_locate(setting_path(prefix))) return false;
      }
    }
  }
  return xml_replace(value) == 0;
}

bool save_printer_xml() { return use_printer_xml() && xml_save("") == 0; }

std::vector<std::string> load_print_settings_list() {
  std::vector<std::string> names;
  if (!use_printer_xml()) return names;
  for (const auto& child : xml_working_root()->children) {
    if (child->tag == remembered_tag()) {
      // Listing also restores the current setting from the remembered element, which is itself
      // kept out of the names.
      if (child->text) print_setting = *child->text;
    } else if (is_valid_setting_name(child->tag)) {
      names.push_back(child->tag);
    }
  }
  command_results.string_value = "NULL";
  return names;
}

bool is_valid_setting_name(std::string_view name) {
  if (!is_valid_xml_name(name) || name.size() > 23) return false;
  return name != remembered_tag();
}

bool remember_current_setting() {
  if (!use_printer_xml()) return false;
  if (!xml_locate(remembered_tag()) || xml_replace(print_setting) != 0) return false;
  return xml_save("") == 0;
}

// The copy does not become current here: add_print_setting assigns print_setting once this
// succeeds.
bool copy_current_setting(std::string_view name) {
  if (!is_valid_setting_name(name) || !use_printer_xml()) return false;
  if (!xml_locate(print_setting) || xml_copy(name) != 0) return false;
  return xml_save("") == 0;
}

bool rename_current_setting(std::string_view name) {
  if (!is_valid_setting_name(name) || !use_printer_xml()) return false;
  if (!xml_locate(print_setting) || xml_rename(name) != 0) return false;
  return xml_save("") == 0;
}

bool delete_current_setting(std::string_view next_current) {
  if (!use_printer_xml()) return false;
  if (xml_delete(print_setting) != 0) return false;
  print_setting = std::string(next_current);
  // The deletion reaches the disk through this save, together with the new current name.
  return remember_current_setting();
}
