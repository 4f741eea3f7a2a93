#include "shellext/registration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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

// The HomeDir that registration wrote itself (none was set), kept beside the
// class so that unregistering takes it away again and leaves one the user
// or an installer set.
constexpr const char* kHomeDirWritten = "HomeDirWritten";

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

// Every entry puts "--" before the selected names: a name is never a switch.

// A key file's string value is unescaped ("\\" to "\") before its command
// line is split, so every backslash of the quoting is itself written twice.
std::string key_file_value(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The desktop entry's Exec quoting: the program in double quotes with its
// reserved characters escaped, as the key file stores it.
std::string quote_exec_arg(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return key_file_value(out + "\"");
}

// A program path for a command line that a file manager splits as a shell
// would (Nemo's Exec, in a key file): double quotes, with the characters a
// shell treats specially inside them escaped.
std::string quote_shell_word(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return key_file_value(out + "\"");
}

// A word of a POSIX shell script: single quotes, each ' written as '\''.
std::string quote_script_word(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string dolphin_entry_text(const std::string& editor) {
  return std::string("[Desktop Entry]\n") + "Type=Service\n" + "MimeType=all/allfiles;\n" +
         "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n" + "Actions=open;\n" +
         "X-Contexo-Extension=" + kExtensionName + "\n\n" + "[Desktop Action open]\n" +
         "Name=" + kMenuCaption + "\n" +
         // %F: all selected files in one start, in the selection's order.
         "Exec=" + quote_exec_arg(editor) + " -- %F\n";
}

std::string nemo_action_text(const std::string& editor) {
  return std::string("[Nemo Action]\n") + "Active=true\n" + "Name=" + kMenuCaption + "\n" +
         "Comment=" + kDescription + "\n" + "Exec=" + quote_shell_word(editor) + " -- %F\n" +
         "Selection=notnone\n" + "Extensions=any;\n" + "Quote=double\n";
}

std::string nautilus_script_text(const std::string& editor) {
  return std::string("#!/bin/sh\n") +
         "# " + kDescription + ": opens the selected files, in order, in one editor.\n" +
         "exec " + quote_script_word(editor) + " -- \"$@\"\n";
}

// A line that every entry of ours carries, by which unregistering and a
// later registering know the file at the entry's place as one they made.
std::string extension_mark() { return std::string("\nX-Contexo-Extension=") + kExtensionName + "\n"; }
std::string nemo_mark() { return std::string("\nComment=") + kDescription + "\n"; }
std::string nautilus_mark() { return std::string("\n# ") + kDescription + ": "; }

// Whether the entry's place holds a file that registering made: a plain
// file (never a link, a folder or anything else the user put there) of
// this user's, with the mark. A place with nothing in it holds nothing of
// the user's either.
enum class Place { Empty, Ours, Foreign };
Place entry_place(const std::filesystem::path& path, const std::string& mark, std::string* text_out = nullptr) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? Place::Empty : Place::Foreign;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return Place::Foreign;
  std::string text;
  if (!platform::read_whole_file(path, text)) return Place::Foreign;
  if (text.find(mark) == std::string::npos) return Place::Foreign;
  if (text_out) *text_out = std::move(text);
  return Place::Ours;
}

// Why the last registering or unregistering failed.
std::string last_problem;

// What registering changed, so that a step that fails takes back every
// step before it: the values set (with what they held before), the keys
// made for them, the entries written (with what they held before) and
// the folders made for them. Failures are said once, in last_problem.
class Changes {
 public:
  bool set(RegistryRoot root, const std::string& key, const std::string& name, const std::string& data) {
    Value v{root, key, name, platform::registry_get_string(root, key, name), {}};
    // The keys on the way that are not there yet, deepest first.
    for (std::string k = key; !k.empty() && !platform::registry_key_exists(root, k);) {
      v.made_keys.push_back(k);
      const std::size_t cut = k.rfind('\\');
      k = cut == std::string::npos ? std::string() : k.substr(0, cut);
    }
    if (platform::registry_set_string(root, key, name, data)) {
      values_.push_back(v);
      return true;
    }
    const std::string why = platform::registry_write_problem();
    return fail(why.empty() ? "the registry store cannot be written" : why);
  }

  // Writes an entry whole (mark: what a file of ours there carries); the
  // executable ones (a script, a service menu that Dolphin runs only when
  // it may) get the execute bits.
  bool write_entry(const std::filesystem::path& path, const std::string& text, bool executable,
                   const std::string& mark) {
    if (path.empty()) return true;
    Entry entry{path, std::nullopt};
    std::string before;
    if (entry_place(path, mark, &before) == Place::Ours) entry.before = std::move(before);
    const std::filesystem::path folder = path.parent_path();
    std::error_code ec;
    for (std::filesystem::path f = folder; !f.empty() && !std::filesystem::exists(f, ec); f = f.parent_path()) {
      made_folders_.push_back(f);
      if (f == f.parent_path()) break;
    }
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail("cannot make the folder " + folder.string() + ": " + ec.message());
    entries_.push_back(entry);
    std::string why;
    if (!platform::write_file_atomically(path, text, &why)) return fail(why);
    if (executable) {
      std::filesystem::permissions(path,
                                   std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                       std::filesystem::perms::others_exec,
                                   std::filesystem::perm_options::add, ec);
      if (ec) return fail("cannot make " + path.string() + " executable: " + ec.message());
    }
    return true;
  }

  // Takes back every change, the last first; what cannot be taken back is
  // added to the problem.
  void undo() {
    std::string left;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      std::string why;
      if (it->before) {
        if (!platform::write_file_atomically(it->path, *it->before, &why)) left += "; " + why;
        continue;
      }
      std::error_code ec;
      if (std::filesystem::exists(it->path, ec) && !std::filesystem::remove(it->path, ec))
        left += "; " + it->path.string() + ": " + ec.message();
    }
    for (const std::filesystem::path& folder : made_folders_) {
      std::error_code ec;
      if (std::filesystem::is_empty(folder, ec) && !ec) std::filesystem::remove(folder, ec);
    }
    for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
      const bool back = it->before ? platform::registry_set_string(it->root, it->key, it->name, *it->before)
                                   : platform::registry_delete_value(it->root, it->key, it->name) ||
                                         platform::registry_write_problem().empty();
      if (!back) left += "; " + platform::registry_write_problem();
      for (const std::string& key : it->made_keys)
        if (platform::registry_key_exists(it->root, key) && platform::registry_subkeys(it->root, key).empty() &&
            platform::registry_value_names(it->root, key).empty())
          platform::registry_delete_key(it->root, key);
    }
    if (!left.empty()) last_problem += "; what was written could not all be taken back" + left;
    else last_problem += "; what was written was taken back";
  }

  bool fail(const std::string& why) {
    if (last_problem.empty()) last_problem = why;
    return false;
  }

 private:
  struct Value {
    RegistryRoot root;
    std::string key, name;
    std::optional<std::string> before;
    std::vector<std::string> made_keys;
  };
  struct Entry {
    std::filesystem::path path;
    std::optional<std::string> before;
  };
  std::vector<Value> values_;
  std::vector<Entry> entries_;
  std::vector<std::filesystem::path> made_folders_;  // deepest first
};

struct Entry {
  std::filesystem::path path;
  std::string mark;
};

// A relative folder would be taken from whatever folder the file manager or
// the command happens to run in, and the entries then lost to a later
// unregistering: such a setting counts as none.
std::filesystem::path data_home() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return x;
  if (const char* h = std::getenv("HOME"); h && *h == '/') return std::filesystem::path(h) / ".local/share";
  return {};
}

std::string desktop_entry_text(const std::string& editor) {
  return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=" + kMenuCaption +
         "\n" + "Comment=" + kDescription + "\n" +
         // One start per file (%f): the editor's hand-over gathers them.
         "Exec=" + quote_exec_arg(editor) + " -- %f\n" +
         // Every file is an application/octet-stream to the desktop's type
         // database; "all/allfiles" is Dolphin's own word, not a MIME type.
         "MimeType=application/octet-stream;text/plain;\n" + "NoDisplay=true\n" +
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
  const std::filesystem::path base = data_home();
  if (base.empty()) return {};
  return base / "applications" / "contexo-qxcontextmenu.desktop";
}

FileManagerEntries file_manager_entry_paths() {
  const std::filesystem::path base = data_home();
  if (base.empty()) return {};
  return {base / "kio" / "servicemenus" / "contexo-qxcontextmenu.desktop",
          base / "nemo" / "actions" / "contexo-qxcontextmenu.nemo_action",
          base / "nautilus" / "scripts" / kMenuCaption};
}

namespace {

std::vector<Entry> entries_with_marks() {
  const FileManagerEntries entries = file_manager_entry_paths();
  return {{desktop_entry_path(), extension_mark()},
          {entries.dolphin, extension_mark()},
          {entries.nemo, nemo_mark()},
          {entries.nautilus, nautilus_mark()}};
}

}  // namespace

const std::string& registration_problem() { return last_problem; }

namespace {

bool register_steps(const std::string& library_path, Changes& changes) {
  // A file of the same name that is not ours (a script of the user's own,
  // a link into their own folders) is never written over: nothing is
  // registered then.
  for (const Entry& entry : entries_with_marks())
    if (!entry.path.empty() && entry_place(entry.path, entry.mark) == Place::Foreign)
      return changes.fail(entry.path.string() + ": a file contexo-register did not make is in the way");
  const std::string clsid = guid_text(CLSID_SxContextMenu1);
  if (!changes.set(RegistryRoot::ClassesRoot, class_key(), "", kDescription) ||
      !changes.set(RegistryRoot::ClassesRoot, class_key() + "\\InprocServer32", "", library_path) ||
      !changes.set(RegistryRoot::ClassesRoot, class_key() + "\\InprocServer32", "ThreadingModel", "Apartment") ||
      !changes.set(RegistryRoot::ClassesRoot, handler_key(), "", clsid) ||
      !changes.set(RegistryRoot::LocalMachine, kApprovedKey, clsid, kDescription) ||
      !changes.set(RegistryRoot::ClassesRoot, typelib_key() + "\\1.0", "", "Contexo Library"))
    return false;

  // The entries need to know where the editor is: the folder the settings
  // name, else this library's own folder when the editor is installed
  // beside it (as the suite installs them), which is then remembered for
  // the command of the menu. Without an editor nothing is offered, and
  // registering fails: the user must hear that no entry was made.
  auto home = platform::registry_get_string(RegistryRoot::LocalMachine, kHomeKey, "HomeDir");
  if (!home || home->empty()) {
    const std::filesystem::path beside = std::filesystem::path(library_path).parent_path();
    std::error_code ec;
    if (library_path.empty() || !std::filesystem::is_regular_file(beside / kEditorProgram, ec))
      return changes.fail(std::string("the editor \"") + kEditorProgram + "\" is not beside " + library_path +
                          " and no HomeDir names its folder");
    home = beside.string();
    if (!changes.set(RegistryRoot::LocalMachine, kHomeKey, "HomeDir", *home) ||
        !changes.set(RegistryRoot::ClassesRoot, class_key(), kHomeDirWritten, *home))
      return false;
  }
  auto path = desktop_entry_path();
  if (path.empty()) return changes.fail("there is no data folder: neither XDG_DATA_HOME nor HOME names one");
  std::string editor = (std::filesystem::path(*home) / kEditorProgram).string();
  const FileManagerEntries entries = file_manager_entry_paths();
  return changes.write_entry(path, desktop_entry_text(editor), false, extension_mark()) &&
         changes.write_entry(entries.dolphin, dolphin_entry_text(editor), true, extension_mark()) &&
         changes.write_entry(entries.nemo, nemo_action_text(editor), false, nemo_mark()) &&
         changes.write_entry(entries.nautilus, nautilus_script_text(editor), true, nautilus_mark());
}

// A registry deletion that failed (deleting what is not there is no
// failure): noted in problems.
void note_registry_problem(std::string& problems) {
  if (const std::string why = platform::registry_write_problem(); !why.empty()) problems += "; " + why;
}

}  // namespace

bool register_server(const std::string& library_path) {
  last_problem.clear();
  Changes changes;
  if (register_steps(library_path, changes)) return true;
  // Nothing of a registering that failed stays behind.
  changes.undo();
  return false;
}

bool unregister_server() {
  last_problem.clear();
  std::string problems;
  const std::string clsid = guid_text(CLSID_SxContextMenu1);
  const auto written = platform::registry_get_string(RegistryRoot::ClassesRoot, class_key(), kHomeDirWritten);
  if (written && platform::registry_get_string(RegistryRoot::LocalMachine, kHomeKey, "HomeDir") == written) {
    platform::registry_delete_value(RegistryRoot::LocalMachine, kHomeKey, "HomeDir");
    note_registry_problem(problems);
    prune_empty(RegistryRoot::LocalMachine, kHomeKey);
  }
  for (const std::string& key : {class_key(), handler_key(), typelib_key()}) {
    platform::registry_delete_key(RegistryRoot::ClassesRoot, key);
    note_registry_problem(problems);
  }
  platform::registry_delete_value(RegistryRoot::LocalMachine, kApprovedKey, clsid);
  note_registry_problem(problems);
  prune_empty(RegistryRoot::ClassesRoot, "CLSID");
  prune_empty(RegistryRoot::ClassesRoot, std::string(kFileType) + "\\shellex\\ContextMenuHandlers");
  prune_empty(RegistryRoot::ClassesRoot, "TypeLib");
  prune_empty(RegistryRoot::LocalMachine, kApprovedKey);
  for (const Entry& entry : entries_with_marks()) {
    // Only what registering made goes; a file of the user's by that name stays.
    if (entry.path.empty() || entry_place(entry.path, entry.mark) != Place::Ours) continue;
    std::error_code ec;
    if (!std::filesystem::remove(entry.path, ec) && ec)
      problems += "; cannot remove " + entry.path.string() + " from " + entry.path.parent_path().string() + ": " +
                  ec.message();
  }
  // The folders made for the entries, once nothing else is in them, deepest
  // first; the data folder itself stays.
  if (const std::filesystem::path base = data_home(); !base.empty()) {
    for (const char* folder : {"applications", "kio/servicemenus", "kio", "nemo/actions", "nemo",
                               "nautilus/scripts", "nautilus"}) {
      std::error_code ec;
      if (std::filesystem::is_empty(base / folder, ec) && !ec) std::filesystem::remove(base / folder, ec);
    }
  }
  if (problems.empty()) return true;
  last_problem = problems.substr(2);
  return false;
}

}  // namespace contexo
