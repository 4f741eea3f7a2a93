#include "shellext/registration.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "shellext/contexo.h"
#include "shellext/context_menu.h"

namespace contexo {

namespace {

using platform::RegistryRoot;

constexpr const char* kApprovedKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

std::string class_key() { return "CLSID\\" + guid_text(CLSID_SxContextMenu1); }
std::string handler_key() {
  return std::string(kFileType) + "\\shellex\\ContextMenuHandlers\\" + kExtensionName;
}
std::string typelib_key() { return "TypeLib\\" + guid_text(LIBID_Contexo); }

// Removes the keys on a path that registration may have created and that
// are now empty, from the deepest up.
void prune_empty(RegistryRoot root, std::string key) {
  while (!key.empty()) {
    if (!platform::registry_key_exists(root, key)) {
    } else if (platform::registry_subkeys(root, key).empty() &&
               platform::registry_value_names(root, key).empty()) {
      platform::registry_delete_key(root, key);
    } else {
      return;
    }
    auto cut = key.rfind('\\');
    if (cut == std::string::npos) return;
    key.resize(cut);
  }
}

// The desktop entry's Exec quoting: the program in double quotes with its
// reserved characters escaped.
std::string quote_exec_arg(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

std::string desktop_entry_text(const std::string& editor) {
  return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=" + kMenuCaption +
         "\n" + "Comment=" + kDescription + "\n" +
         // One start per file (%f): the editor's hand-over gathers them.
         "Exec=" + quote_exec_arg(editor) + " %f\n" +
         "MimeType=application/octet-stream;text/plain;all/allfiles;\n" + "NoDisplay=true\n" +
         "X-Contexo-Extension=" + kExtensionName + "\n";
}

}  // namespace

std::string guid_text(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::filesystem::path desktop_entry_path() {
  std::filesystem::path base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    base = std::filesystem::path(h) / ".local/share";
  else
    return {};
  return base / "applications" / "contexo-qxcontextmenu.desktop";
}

bool register_server(const std::string& library_path) {
  const std::string clsid = guid_text(CLSID_SxContextMenu1);
  bool ok = platform::registry_set_string(RegistryRoot::ClassesRoot, class_key(), "",
                                          kDescription) &&
            platform::registry_set_string(RegistryRoot::ClassesRoot,
                                          class_key() + "\\InprocServer32", "", library_path) &&
            platform::registry_set_string(RegistryRoot::ClassesRoot,
                                          class_key() + "\\InprocServer32", "ThreadingModel",
                                          "Apartment") &&
            platform::registry_set_string(RegistryRoot::ClassesRoot, handler_key(), "", clsid) &&
            platform::registry_set_string(RegistryRoot::LocalMachine, kApprovedKey, clsid,
                                          kDescription) &&
            platform::registry_set_string(RegistryRoot::ClassesRoot, typelib_key() + "\\1.0",
                                          "", "Contexo Library");
  if (!ok) return false;

  // The desktop entry needs to know where the editor is; without its folder
  // the entry is not offered at all.
  auto home = platform::registry_get_string(RegistryRoot::LocalMachine, kHomeKey, "HomeDir");
  if (!home || home->empty()) return true;
  auto path = desktop_entry_path();
  if (path.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::string editor = (std::filesystem::path(*home) / kEditorProgram).string();
  return platform::write_file_atomically(path, desktop_entry_text(editor));
}

bool unregister_server() {
  const std::string clsid = guid_text(CLSID_SxContextMenu1);
  platform::registry_delete_key(RegistryRoot::ClassesRoot, class_key());
  platform::registry_delete_key(RegistryRoot::ClassesRoot, handler_key());
  platform::registry_delete_key(RegistryRoot::ClassesRoot, typelib_key());
  platform::registry_delete_value(RegistryRoot::LocalMachine, kApprovedKey, clsid);
  prune_empty(RegistryRoot::ClassesRoot, "CLSID");
  prune_empty(RegistryRoot::ClassesRoot, std::string(kFileType) + "\\shellex\\ContextMenuHandlers");
  prune_empty(RegistryRoot::ClassesRoot, "TypeLib");
  prune_empty(RegistryRoot::LocalMachine, kApprovedKey);
  auto path = desktop_entry_path();
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove(path, ec);
  return !ec;
}

}  // namespace contexo
