/*
 * Does the work behind the checker's settings dialog and the one for corrections, apart from
 * drawing them. open_spell_setup fills a model from the INI file, the list functions change that
 * model, and spell_setup_confirm writes it back and applies it to the running checker. Adding or
 * deleting a list touches the disk at once and does not wait for the confirmation. Names are held
 * in the editor's encoding and converted where a file is opened, so each path has to be in the
 * form its receiver expects. Corrections go separately, as lines in the user's SUGEST.DIC.
 */
#include "editor/proof/proof_dialogs.h"

#include <algorithm>
#include <filesystem>

#include "editor/command/big5_strings.h"
#include "editor/core/messages.h"
#include "editor/document/proof_marks.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/proof/speller_binding.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t LIST_NAME_LIMIT = 29;
constexpr std::size_t LOG_NAME_LIMIT = 79;
constexpr std::size_t SUGGESTION_LIMIT = 19;

std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }
void box(const char* utf8) { editor_host().message_box_ok(big5(utf8), "Scrivane"); }

std::string cut(const std::string& text, std::size_t n) { return text.substr(0, std::min(text.size(), n)); }

// A list name is a plain file name: no folder, drive or extension in it.
bool plain_list_name(const std::string& name) {
  return name.find_first_of(":\\./") == std::string::npos;
}

// Both an empty name and the entry shown for "no list" count as no choice; the INI file stores the
// empty form.
bool no_list(const std::string& name) { return name.empty() || name == no_list_name(); }

// The file of a user list (a system path; the name is Big5).
std::string list_path(const std::string& name) {
  return (fs::path(checker_user_folder()) / (platform::name_to_system(name) + ".DIC")).string();
}

// ZEPHLINT.INI as the settings dialog writes it: the user's copy, made
// from the shipped file the first time so that none of its keys is lost.
std::string writable_settings_file() {
  const std::string own = checker_user_file("ZEPHLINT.INI");
  const std::string current = checker_settings_file();
  std::error_code ec;
  if (current != own && !fs::exists(own, ec)) fs::copy_file(current, own, ec);
  return own;
}

// The user lists: every .DIC file of the user's checker folder and of the
// shipped one, but the correction list; names as the editor shows them.
std::vector<std::string> user_list_names() {
  std::vector<std::string> names;
  for (const std::string& folder : {checker_user_folder(), checker_folder()}) {
    std::error_code ec;
    // With ec a folder that is missing gives an iterator already at its end, so it adds no names
    // and nothing is thrown.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string file = entry.path().filename().string();
      const std::size_t dot = file.rfind('.');
      if (dot == std::string::npos || !platform::equals_ignore_case(file.substr(dot), ".DIC")) continue;
      if (platform::equals_ignore_case(file, "SUGEST.DIC")) continue;
      const std::string name = platform::name_from_system(file.substr(0, dot));
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  return names;
}

// Whole lines of a text file, line ends dropped.
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text;
  if (!platform::read_whole_file(platform::name_to_system(path), text)) return lines;
  std::size_t at = 0;
  // "a\r\nb" gives "a" and "b". A line end at the close of the file adds no empty line, but empty
  // lines in between are kept.
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

}  // namespace

const std::string& no_list_name() {
  static const std::string name = big5("無");
  return name;
}

// The result of load_speller is not looked at, so the settings open even when the checker does not
// load. The "no list" entry goes in first and is never deleted, which leaves the list box at least
// one entry to fall back on.
SpellSetupModel open_spell_setup() {
  SpellSetupModel m;
  load_speller();
  m.lists.push_back(no_list_name());
  for (std::string& name : user_list_names()) m.lists.push_back(std::move(name));
  const std::string ini = checker_settings_file();
  m.selected = cut(platform::get_profile_string("SET", "SELECTDIC", "", ini), LIST_NAME_LIMIT);
  if (m.selected.empty()) m.selected = no_list_name();
  // A flag is on only when its value begins with '1'; a missing key takes the default, so Chinese
  // starts on and the other two off. LOG below is read differently: there, whatever is not "0"
  // means on.
  auto flag = [&](const char* key, const char* dflt) {
    const std::string v = platform::get_profile_string("SET", key, dflt, ini);
    return !v.empty() && v[0] == '1';
  };
  m.chinese = flag("CHINESE", "1");
  m.english = flag("ENGLISH", "0");
  m.digit = flag("DIGIT", "0");
  proof_state.shown[PROOF_CHINESE] = m.chinese;
  proof_state.shown[PROOF_ENGLISH] = m.english;
  proof_state.shown[PROOF_NUMBER] = m.digit;
  m.log_file = cut(platform::get_profile_string("SET", "LOGFILE", "", ini), LOG_NAME_LIMIT);
  m.log = platform::get_profile_string("SET", "LOG", "0", ini) != "0";
  return m;
}

bool spell_setup_edit_list(const SpellSetupModel& model) {
  const std::string name = cut(model.selected, LIST_NAME_LIMIT);
  if (!plain_list_name(name)) {
    box("不能有 : \\ . 等符號");
    return false;
  }
  if (no_list(name)) {
    box("必須先選一個詞庫");
    return false;
  }
  // Opened directly: the name never becomes part of a command text.
  edit_document(platform::name_from_system(list_path(name)));
  return true;
}

bool spell_setup_delete_list(SpellSetupModel& model) {
  const std::string name = model.selected;
  if (no_list(name)) {
    box("必須先選一個詞庫");
    return false;
  }
  // The name becomes part of the path that is removed below, so it must not carry a folder, a
  // drive or an extension.
  if (!plain_list_name(name) || name.find("..") != std::string::npos) {
    box("不能有 : \\ . 等符號");
    return false;
  }
  char question[200];
  format_text(question, sizeof question, big5("確定要刪除「%s」嗎？").c_str(), {name.c_str()});
  if (!editor_host().ask_yes_no(question, big5("分類詞庫"))) return false;
  auto it = std::find(model.lists.begin(), model.lists.end(), name);
  std::size_t index = static_cast<std::size_t>(it - model.lists.begin());
  if (it != model.lists.end()) model.lists.erase(it);
  std::error_code ec;
  fs::remove(list_path(name), ec);
  // After the erase the same index points at the next list; when the last one went, it steps back
  // by one. From {無, A, B}, deleting A selects B and deleting B selects A.
  if (index >= model.lists.size()) index = model.lists.empty() ? 0 : model.lists.size() - 1;
  model.selected = model.lists.empty() ? std::string() : model.lists[index];
  if (!no_list(model.selected))
    platform::write_profile_string("SET", "SELECTDIC", model.selected, writable_settings_file());
  return true;
}

bool spell_setup_add_list(SpellSetupModel& model, const std::string& entered) {
  const std::string name = cut(entered, LIST_NAME_LIMIT);
  if (name.empty()) return false;
  if (!plain_list_name(name)) {
    box("不能有 : \\ . 等符號");
    return false;
  }
  for (const std::string& list : model.lists) {
    if (list.size() >= name.size() && platform::equals_ignore_case(list.substr(0, name.size()), name)) {
      box("已經存在");
      return false;
    }
  }
  model.lists.push_back(name);
  model.selected = name;
  set_selected_user_list(list_path(name));
  // The empty file is made straight away, because user_list_names finds lists by their files:
  // without it the new list would be gone the next time the dialog opens.
  platform::write_file_atomically(checker_user_file(platform::name_to_system(name) + ".DIC"), "");
  return true;
}

void spell_setup_edit_suggestions() { edit_document(user_suggestion_file()); }

// The order matters: the chosen name is stored, the selection is read again, and only then is the
// result passed to the checker. The display flags are set before the redraw so that the window
// shows the new choice.
void spell_setup_confirm(const SpellSetupModel& model) {
  const std::string ini = writable_settings_file();
  const std::string name = no_list(model.selected) ? std::string() : cut(model.selected, LIST_NAME_LIMIT);
  platform::write_profile_string("SET", "SELECTDIC", name, ini);
  read_selected_user_list();
  speller_select_user_list(selected_user_list().c_str());
  // With all three kinds switched off Chinese is turned back on, both for display and in the INI
  // file, so a check always has something to show.
  const bool none = !model.chinese && !model.english && !model.digit;
  proof_state.shown[PROOF_CHINESE] = model.chinese || none;
  proof_state.shown[PROOF_ENGLISH] = model.english;
  proof_state.shown[PROOF_NUMBER] = model.digit;
  platform::write_profile_string("SET", "CHINESE", proof_state.shown[PROOF_CHINESE] ? "1" : "0", ini);
  platform::write_profile_string("SET", "ENGLISH", model.english ? "1" : "0", ini);
  platform::write_profile_string("SET", "DIGIT", model.digit ? "1" : "0", ini);
  if (is_proofing_document()) editor_host().redraw_window();
  // Logging is switched off first, in the checker and in the file, and comes back only with a file
  // name. Ticking the log without a name therefore leaves it off, and an earlier LOGFILE stays in
  // the INI file.
  set_proof_logging(false, "");
  platform::write_profile_string("SET", "LOG", "0", ini);
  const std::string log_file = cut(model.log_file, LOG_NAME_LIMIT);
  if (model.log && !log_file.empty()) {
    platform::write_profile_string("SET", "LOGFILE", log_file, ini);
    platform::write_profile_string("SET", "LOG", "1", ini);
    set_proof_logging(true, log_file);
  }
}

// The shipped file is copied the first time so that new pairs extend its corrections. Without a
// shipped file the path is still returned, though nothing exists there yet. The result is in the
// editor's encoding, so file calls have to convert it back.
std::string user_suggestion_file() {
  const std::string own = checker_user_file("SUGEST.DIC");
  std::error_code ec;
  if (!fs::exists(own, ec)) {
    const fs::path shipped = platform::find_in_folder(checker_folder(), "SUGEST.DIC");
    if (!shipped.empty()) fs::copy_file(shipped, own, ec);
  }
  return platform::name_from_system(own);
}

bool add_suggestion_pair(const std::string& wrong_text, const std::string& right_text) {
  const std::string wrong = cut(wrong_text, SUGGESTION_LIMIT);
  const std::string right = cut(right_text, SUGGESTION_LIMIT);
  // Looks at the first byte only: it must have the high bit set, as a Big5 lead byte does. Empty
  // text, or a space anywhere, is refused.
  auto chinese = [](const std::string& t) {
    return !t.empty() && (static_cast<unsigned char>(t[0]) & 0x80) && t.find(' ') == std::string::npos;
  };
  if (!chinese(wrong) || !chinese(right)) {
    box("不能有空白，必須是中文");
    return false;
  }
  const std::string path = user_suggestion_file();
  for (const std::string& line : file_lines(path)) {
    // The comma is part of the comparison, so that a longer entry that merely starts with the same
    // word does not count as a duplicate.
    if (line.compare(0, wrong.size() + 1, wrong + ",") == 0) {
      box("原詞已在建議詞詞庫中了");
      return false;
    }
  }
  const bool updated = platform::update_file_atomically(platform::name_to_system(path), [&](std::string& bytes) {
    if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
    bytes += wrong + "," + right + "\n";
    return true;
  });
  if (!updated) {
    box("無法寫入建議詞詞庫");
    return false;
  }
  cmd_message(big5("已建入").c_str(), -1);
  return true;
}
