#include "editor/fax/fax_commands.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

#include "editor/command/arguments.h"
#include "editor/command/external_programs.h"
#include "editor/command/interpreter.h"
#include "editor/command/mark_total_hooks.h"
#include "editor/core/run_outcome.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/links/document_lines.h"
#include "editor/links/document_links.h"
#include "editor/links/program_runs.h"
#include "editor/print/handoff_files.h"
#include "editor/print/user_font_folder.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"

FaxSettings fax_settings;
std::function<void()> fax_dialog_window;

namespace {

namespace fs = std::filesystem;

std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

// Says why the fax went nowhere. A run nobody watches also fails with
// it: a batch job must not go on as if the fax were sent.
void tell(const std::string& text) {
  editor_host().message_box_ok(text, b5("Tarvex傳真系統"));
  note_run_failure("[fax] " + text, true);
  if (!editor_host().can_ask_user()) error_number = ERR_FAX_NOT_DONE;
}

std::string temp_name(const char* name) {
  return platform::name_from_system((platform::temp_folder() / name).string());
}

std::string fax_log_path() {
  const fs::path found = platform::find_in_folder(platform::temp_folder(), "faxlog.txt");
  return platform::name_from_system((found.empty() ? platform::temp_folder() / "FaxLog.txt" : found).string());
}

// The fax command's words; empty when none is set.
std::vector<std::string> fax_command() {
  const auto command = platform::registry_get_string(platform::RegistryRoot::LocalMachine,
                                                     "Software\\Brenlow\\QxFax", "Command");
  if (!command) return {};
  return platform::split_command_line(*command);
}

}  // namespace

bool fax_log_exists() {
  std::error_code ec;
  return fs::is_regular_file(platform::name_to_system(fax_log_path()), ec);
}

int send_fax(FaxSettings& s, bool send) {
  command_results.error = 1;
  if (send && s.number.empty()) {
    tell(b5("必須輸入傳真號碼，或是傳真號碼清單檔"));
    return 0;
  }
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  std::vector<std::string> lines;
  remove_finished_handoff_files(false);
  if (s.range == FAX_MARK && mark_is_set_hook()) {
    const std::string part = new_handoff_file("_qxfax");
    const bool read = !part.empty() && save_marked_text_hook(part) && read_text_lines(part, lines);
    std::error_code ec;
    if (!part.empty()) fs::remove(platform::name_to_system(part), ec);
    if (!read) {
      tell(b5("無法寫入暫存檔 ") + part);
      return 0;
    }
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
  } else {
    lines = document_lines(*doc);
  }
  // A text with a page header of its own ("~{") keeps it and gets no prefix.
  if (lines.empty() || lines[0].compare(0, 2, "~{") != 0) {
    const std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    lines.insert(lines.begin(), build_fax_codes(s, doc->name, now));
  }
  // A file of its own: a previewing fax program may still read it when the
  // next fax or print is prepared.
  const std::string preview = new_handoff_file("preview");
  if (preview.empty() || !write_text_lines(preview, lines)) {
    tell(b5("無法寫入暫存檔 ") + preview);
    hand_off_file(preview, -1);
    return 0;
  }
  // Removed when this returns, or once a previewing program has ended.
  struct HandedPreview {
    std::string path;
    int pid = -1;
    ~HandedPreview() { hand_off_file(path, pid); }
  } handed{preview};

  std::vector<std::string> argv = fax_command();
  if (argv.empty()) {
    tell(b5("沒有安裝Tarvex傳真系統（請在設定中指定傳真程式）"));
    return 0;
  }
  const fs::path program = tool_path(argv[0]);
  if (program.empty()) {
    tell(b5("找不到傳真程式 ") + argv[0]);
    return 0;
  }
  argv[0] = program.string();
  argv.push_back(preview);
  if (s.range == FAX_PAGES) {
    std::string pages = std::string("/") + (send ? "P" : "G") + (s.from_page.empty() ? "1" : s.from_page);
    if (send && !s.to_page.empty()) pages += ":" + s.to_page;
    argv.push_back(pages);
  } else if (send) {
    argv.emplace_back("/P1");
  }
  // The fax program reads a quoted value up to the next quote: the shown
  // name goes without its quotes, and a number holding one is refused, so
  // that no part of either is ever read as a further switch.
  if (s.number.find('\'') != std::string::npos) {
    tell(b5("傳真號碼不能含有單引號 '"));
    return 0;
  }
  std::string shown = doc->name;
  shown.erase(std::remove(shown.begin(), shown.end(), '\''), shown.end());
  argv.push_back("/FN='" + shown + "'");
  if (print_user_font_folder)
    if (const auto folder = print_user_font_folder()) argv.push_back("/U=" + *folder);
  argv.push_back("/D='" + temp_name("FaxLog.txt") + "'");
  argv.push_back("/XN='" + s.number + "'");

  // A send is waited for so that a failing fax command is reported; a
  // preview shows its own window and runs on.
  const ProgramRun run = [&] {
    const HeldHandoffFiles held({preview});
    return run_program(argv, send, false);
  }();
  if (run.started && !send) handed.pid = last_launched_pid;
  editor_host().redraw_window();
  if (!run.started) {
    tell(b5("傳真程式無法啟動：") + platform::utf8_to_big5(run.error));
    return 0;
  }
  if (run.exit_code != 0) {
    tell(b5("傳真沒有送出（傳真程式結束碼 ") + std::to_string(run.exit_code) + b5("）"));
    return 0;
  }
  command_results.error = 0;
  return 1;
}

void fax_dialog_button(FaxSettings& s, int button) {
  switch (button) {
    case FAX_SEND:
    case FAX_PREVIEW:
      if (fax_command().empty()) {
        tell(b5("沒有安裝Tarvex傳真系統（請在設定中指定傳真程式）"));
        return;
      }
      send_fax(s, button == FAX_SEND);
      return;
    case FAX_EDIT_LIST: {
      std::string upper = s.number;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper.find(".TXT") != std::string::npos || upper.find(".LST") != std::string::npos) {
        edit_document(s.number);
      } else if (edit_document(temp_name("FaxNumber.lst"))) {
        cmd_message(b5("每個傳真號碼一行").c_str(), -1);
      }
      editor_host().redraw_window();
      return;
    }
    case FAX_VIEW_LOG:
      edit_document(fax_log_path());
      editor_host().redraw_window();
      return;
    case FAX_DELETE_LOG: {
      std::error_code ec;
      fs::remove(platform::name_to_system(fax_log_path()), ec);
      cmd_message(b5("記錄檔已刪除").c_str(), -1);
      return;
    }
    case FAX_SAVE_SETTINGS:
      save_fax_settings(s);
      return;
    case FAX_LOAD_SETTINGS:
      load_fax_settings(s);
      return;
    default:
      return;
  }
}

int cmd_faxdialog(const char*, int length) {
  commit_current_line();
  const int words = length >= 0 ? argument_count() : 1;
  if (words < 2) {
    if (fax_dialog_window) fax_dialog_window();
    return 0;
  }
  const char* what = argument_text(1);
  const char c = what ? static_cast<char>(std::toupper(static_cast<unsigned char>(what[0]))) : 0;
  if (c != 'P' && c != 'W') return 0;
  const int remembered = fax_settings.range;
  if (words >= 3) {
    const char* part = argument_text(2);
    if (part && (part[0] == 'M' || part[0] == 'm')) fax_settings.range = FAX_MARK;
  }
  send_fax(fax_settings, c == 'P');
  if (remembered != FAX_MARK) fax_settings.range = remembered;
  return 0;
}

void reset_fax_dialog() {
  fax_settings = default_fax_settings();
}
