#include "editor/office/office_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/mark_total_hooks.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/dialogs/message_window.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/print/handoff_files.h"
#include "editor/links/command_targets.h"
#include "editor/links/document_lines.h"
#include "editor/links/document_links.h"
#include "editor/links/main_ini.h"
#include "editor/links/program_runs.h"
#include "editor/office/control_codes.h"
#include "editor/office/converters.h"
#include "editor/command/builtin_calls.h"
#include "editor/links/save_quit.h"
#include "platform/atomic_file_writer.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/regular_file.h"

std::function<int(WordDialogState& state)> word_dialog_window;

namespace {

namespace fs = std::filesystem;

std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

std::string temp_name(const char* name) {
  return platform::name_from_system((platform::temp_folder() / name).string());
}

// The name with its extension replaced (a name without one gets it added).
std::string with_extension(const std::string& name, const char* ext) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return name + ext;
  return name.substr(0, dot) + ext;
}

// Source and target of [txttoword] and [txttopdf]: argument 1 or the
// current document; argument 2, else the source with the extension, else
// "noname" in the temp folder for a work document. made_up: the target is
// not the user's word but a name the command made.
bool source_and_target(int length, const char* ext, std::string& source, std::string& target, bool& made_up) {
  const int words = length >= 0 ? argument_count() : 1;
  if (words >= 2) {
    const char* s = argument_text(1);
    source = s ? s : "";
  } else if (current_document) {
    source = current_document->name;
  }
  if (source.empty()) return false;
  if (words >= 3) {
    const char* t = argument_text(2);
    target = t ? t : "";
  }
  made_up = target.empty();
  if (target.empty())
    target = source[0] == '.' ? temp_name((std::string("noname") + ext).c_str()) : with_extension(source, ext);
  return !target.empty();
}

// Whose links a write of the target follows: the user's word follows the
// kernel's rule; a name the command made up (beside the source, in a
// folder that may be shared) only the user's own links.
platform::LinkTrust trust_for(bool made_up) { return made_up ? platform::LinkTrust::Own : platform::LinkTrust::Kernel; }

// Whether the command may write its target: as any command's (see
// may_write_target), and, for a name it made up, never through a link
// another user made, and over a file already there only when the user,
// asked in the window, lets it (a batch run refuses).
bool may_write_office_target(std::string_view command, const std::string& target, const std::string& source,
                             bool made_up) {
  if (!may_write_target(command, target, source)) return false;
  if (!made_up) return true;
  platform::ReachedName reached;
  std::string error;
  if (!platform::reach_name(platform::name_to_system(target), platform::LinkTrust::Own, reached, &error)) {
    report_write_failure(command, target, platform::name_from_system(error));
    return false;
  }
  struct stat st {};
  if (::fstatat(reached.folder.fd(), reached.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
  const std::string question = target + b5(" 已經存在，要寫入覆蓋它嗎？");
  if (editor_host().can_ask_user() && editor_host().ask_yes_no(question, std::string("[") + std::string(command) + "]"))
    return true;
  report_write_failure(command, target, b5("已經存在，不覆蓋"));
  return false;
}

// The source's current text: the open document's (switched to), else the
// file opened; keep_open false closes a file opened only for this.
bool source_lines(const std::string& source, bool keep_open, std::vector<std::string>& lines) {
  const bool was_open = find_document_by_name(source) != nullptr;
  Document* doc = edit_document(source);
  if (!doc) return false;
  lines = document_lines(*doc);
  if (!was_open && !keep_open) call_builtin(cmd_q, "q");
  return true;
}

// The page header a converted text gets when it sets no margins.
void add_page_header_line(std::vector<std::string>& lines) {
  if (holds_margin_code(lines)) return;
  lines.insert(lines.begin(), std::string(DEFAULT_PAGE_HEADER) + WORD_STYLE_CODES);
}

// A warning text (" ==> warning: first ==> warning: second") as one line.
std::string said_once(std::string text) {
  for (std::size_t at; (at = text.find(" ==> warning: ")) != std::string::npos;)
    text.replace(at, 14, at == 0 ? "" : "; ");
  return text;
}

bool is_one(std::string_view key) { return main_ini_string("QXWORD", key).substr(0, 1) == "1"; }

// A conversion that failed is said in a box; a run nobody watches names
// the command, the target and why. Either way it is a failure of the run.
int conversion_result(const Conversion& c, std::string_view command, const std::string& target, const char* done,
                      const char* failed) {
  if (c.ok) {
    command_results.error = 0;
    cmd_message(done, -1);
    return 0;
  }
  command_results.error = 1;
  report_failure_box(command, target, c.found ? b5(failed) : c.reason, c.found ? c.reason : std::string());
  return 0;
}

// The temp folder and why a file of this command's could not be made
// there (errno as the failed make left it).
std::string temp_file_failure(int err) {
  return b5("無法在暫存資料夾 ") + platform::name_from_system(platform::temp_folder().string()) + b5(" 寫入暫存檔：") +
         platform::name_from_system(std::strerror(err));
}

}  // namespace

int cmd_txttoword(const char* text, int length) {
  (void)text;
  commit_current_line();
  std::string source, target;
  bool made_up = false;
  if (!source_and_target(length, ".doc", source, target, made_up)) return 0;
  if (!may_write_office_target("txttoword", target, source, made_up)) {
    command_results.error = 1;
    return 0;
  }
  std::vector<std::string> lines;
  if (!source_lines(source, false, lines)) {
    command_results.error = 1;
    return -1;
  }
  lines = long_lines(lines, 64);
  add_page_header_line(lines);
  const Conversion c = convert_text_to_word(lines, target, trust_for(made_up));
  editor_host().redraw_window();
  return conversion_result(c, "txttoword", target, "Save text to .DOC OK!",
                           "Text->Word 轉檔失敗，可能新檔名的路徑錯誤，或無法寫入");
}

int cmd_txttopdf(const char* text, int length) {
  (void)text;
  commit_current_line();
  std::string source, target;
  bool made_up = false;
  if (!source_and_target(length, ".pdf", source, target, made_up)) return 0;
  if (!may_write_office_target("txttopdf", target, source, made_up)) {
    command_results.error = 1;
    return 0;
  }
  std::vector<std::string> lines;
  if (!source_lines(source, true, lines)) {
    command_results.error = 1;
    return -1;
  }
  add_page_header_line(lines);
  command_results.error = 1;
  // Files of this export's own, so that two exports at once (two editors)
  // never read each other's text or status. The print program writes the
  // PDF among them; the editor then puts it in the target's place itself,
  // under the rules of every other write of its own.
  errno = 0;
  const std::string copy = new_handoff_file("_qxpdf", ".tmp");
  const std::string status = new_handoff_file("_qxpdf", ".ini");
  const std::string pdf = new_handoff_file("_qxpdf", ".pdf");
  const int made_errno = errno;
  const auto remove_work_files = [&] {
    std::error_code ec;
    for (const std::string& f : {copy, status, pdf})
      if (!f.empty()) fs::remove(platform::name_to_system(f), ec);
  };
  const char* const failed = "Text->PDF 轉檔失敗";
  if (copy.empty() || status.empty() || pdf.empty()) {
    remove_work_files();
    report_failure_box("txttopdf", target, b5(failed), temp_file_failure(made_errno != 0 ? made_errno : EIO));
    return 0;
  }
  if (!write_text_lines(copy, lines)) {
    const int err = errno != 0 ? errno : EIO;
    remove_work_files();
    report_failure_box("txttopdf", target, b5(failed),
                       b5("無法寫入暫存檔 ") + copy + ": " + platform::name_from_system(std::strerror(err)));
    return 0;
  }
  const fs::path prentis = companion_path("prentis");
  if (prentis.empty()) {
    remove_work_files();
    report_failure_box("txttopdf", target, b5(failed), b5("找不到列印程式 prentis（應在編輯器的程式資料夾中）"));
    return 0;
  }
  // The status file says why an unattended export failed; no box of its own.
  // What the print program says goes to this editor's error stream, as a
  // print's does: a run without a window reads its warnings there.
  const ProgramRun run =
      run_program({prentis.string(), copy, "/XP='" + pdf + "'", "/I='" + status + "'"}, true, false);
  editor_host().redraw_window();
  std::string reason;
  if (run.ok()) {
    std::string why;
    const int in = platform::open_regular_file(platform::name_to_system(pdf), why);
    platform::AtomicFileWriter out(platform::name_to_system(target), platform::FileAccess::User, trust_for(made_up));
    const bool placed = in >= 0 && out.copy_from(in) && out.commit();
    if (in >= 0) ::close(in);
    if (placed) {
      // Done, with what the faces could not draw (characters drawn as
      // boxes), which the print program names in its status file.
      const std::string warning = platform::get_profile_string("System", "Warning", "", status);
      remove_work_files();
      command_results.error = 0;
      if (warning.empty()) cmd_message("Save text to .PDF OK!", -1);
      else cmd_message((b5("列印程式的警告：") + platform::utf8_to_big5(said_once(warning))).c_str(), MESSAGE_AS_TYPED);
      return 0;
    }
    reason = platform::name_from_system(in < 0 ? why : out.error());
  } else {
    reason = run.started ? platform::get_profile_string("System", "Status", "", status)
                         : platform::utf8_to_big5(run.error);
  }
  remove_work_files();
  report_failure_box("txttopdf", target, b5(failed), reason);
  return 0;
}

int word_to_text(const std::string& word_file, const std::string& text_file, bool open) {
  if (!may_write_target("wordtotxt", text_file, word_file)) {
    command_results.error = 1;
    return 0;
  }
  cmd_message(b5("轉換中，請稍待...").c_str(), -1);
  const Conversion c = convert_word_to_text(word_file, text_file);
  if (!c.ok) {
    command_results.error = 1;
    cmd_message("", -1);
    report_failure_box("wordtotxt", text_file, c.found ? b5("沒有安裝 Word，或檔名不正確，轉換失敗") : c.reason,
                       c.found ? c.reason : std::string());
    return 0;
  }
  command_results.error = 0;
  cmd_message(b5("轉換成功").c_str(), -1);
  if (open) edit_document(text_file);
  return 0;
}

int cmd_wordtotxt(const char* text, int length) {
  (void)text;
  const char* a = length >= 0 && argument_count() == 3 ? argument_text(1) : nullptr;
  const std::string word_file = a ? a : "";
  const char* b = word_file.empty() ? nullptr : argument_text(2);
  const std::string text_file = b ? b : "";
  if (word_file.empty() || text_file.empty()) {
    set_error_detail("[wordtotxt DocFile TxtFile]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  return word_to_text(word_file, text_file, false);
}

WordDialogState word_dialog_opening() {
  WordDialogState s;
  std::vector<std::string> lines;
  if (current_document) lines = document_lines(*current_document);
  s.to_word = is_one("TOWORD");
  s.marked_part = false;
  s.mark_available = mark_is_set_hook();
  s.has_codes = holds_control_code(lines);
  s.convert_codes = is_one("TEXTATTR");
  s.smart_paragraphs = is_one("PARALINE");
  s.word_style = is_one("WORDSTYLE");
  s.open_after = is_one("OPEN");
  if (current_document) {
    const std::string& name = current_document->name;
    s.new_file = current_document->is_work_document() ? temp_name("noname.doc") : with_extension(name, ".doc");
  }
  s.word_file = main_ini_string("QXWORD", "OPENDOC");
  s.text_file = main_ini_string("QXWORD", "SAVETXT");
  return s;
}

int word_dialog_confirm(const WordDialogState& s) {
  main_ini_write("QXWORD", "OPEN", s.open_after ? "1" : "0");
  if (!s.to_word) {
    if (s.word_file.empty() || s.text_file.empty()) {
      cmd_message(b5(s.word_file.empty() ? "沒有輸入Word檔名" : "沒有輸入文字檔檔名").c_str(), -1);
      return -1;
    }
    main_ini_write("QXWORD", "TOWORD", "0");
    main_ini_write("QXWORD", "OPENDOC", s.word_file);
    main_ini_write("QXWORD", "SAVETXT", s.text_file);
    return 1;
  }
  if (s.new_file.empty()) {
    cmd_message(b5("沒有輸入檔名").c_str(), -1);
    return -1;
  }
  main_ini_write("QXWORD", "TOWORD", "1");
  main_ini_write("QXWORD", "SAVEAS", s.new_file);
  if (s.has_codes) main_ini_write("QXWORD", "TEXTATTR", s.convert_codes ? "1" : "0");
  main_ini_write("QXWORD", "PARALINE", s.smart_paragraphs ? "1" : "0");
  main_ini_write("QXWORD", "WORDSTYLE", s.word_style ? "1" : "0");
  return 0;
}

int convert_from_word_dialog(const WordDialogState& s) {
  if (!may_write_target("worddialog", s.new_file, current_document ? current_document->name : std::string())) {
    command_results.error = 1;
    return 0;
  }
  cmd_open_message(b5("轉檔中...").c_str(), -1);
  std::vector<std::string> lines;
  if (s.marked_part && mark_is_set_hook()) {
    const std::string part = temp_name("_qxword.tmp");
    if (!save_marked_text_hook(part) || !read_text_lines(part, lines)) {
      command_results.error = 1;
      cmd_close_message(nullptr, -1);
      report_failure_box("worddialog", s.new_file, b5("轉檔失敗"), b5("無法寫入暫存檔 ") + part);
      return 0;
    }
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
  } else if (current_document) {
    lines = document_lines(*current_document);
  }
  // Content: 2 without codes, 1 convert them, 0 only the text.
  const int content = !s.has_codes ? 2 : s.convert_codes ? 1 : 0;
  const int unit = (content != 1 && s.word_style) ? 85 : 64;
  if (s.smart_paragraphs) lines = long_lines(lines, unit);
  if (content == 0)
    for (std::string& l : lines) l = delete_control_codes(l);
  if (lines.empty()) lines.emplace_back();
  std::string head;
  if (!holds_margin_code(lines)) head = DEFAULT_PAGE_HEADER;
  if (s.word_style) head += WORD_STYLE_CODES;
  lines[0].insert(0, head);
  const Conversion c = convert_text_to_word(lines, s.new_file);
  cmd_close_message(nullptr, -1);
  editor_host().redraw_window();
  if (!c.ok) {
    command_results.error = 1;
    report_failure_box("worddialog", s.new_file, c.found ? b5("轉檔失敗，可能新檔名的路徑錯誤，或無法寫入") : c.reason,
                       c.found ? c.reason : std::string());
    return 0;
  }
  command_results.error = 0;
  if (s.open_after) {
    cmd_message(b5("開啟 Word...").c_str(), -1);
    if (!platform::open_with_desktop(platform::name_to_system(s.new_file)))
      report_failure_box("worddialog", s.new_file, b5("沒有可開啟這個檔案的程式"), "");
  }
  return 0;
}

int cmd_worddialog(const char*, int) {
  commit_current_line();
  if (!word_dialog_window) return 0;
  WordDialogState state = word_dialog_opening();
  const int r = word_dialog_window(state);
  if (r == 0) return convert_from_word_dialog(state);
  if (r == 1) return word_to_text(state.word_file, state.text_file, state.open_after);
  return 0;
}
