#include "editor/print/print_handoff.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "editor/command/arguments.h"
#include "editor/command/input_events.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/run_outcome.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_file.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/links/program_runs.h"
#include "editor/links/save_quit.h"
#include "editor/print/handoff_files.h"
#include "editor/print/page_header.h"
#include "editor/print/prentis_command_line.h"
#include "editor/print/print_settings.h"
#include "editor/print/user_font_folder.h"
#include "editor/xml/big5_text.h"
#include "editor/editing/block_operations.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/paths.h"

PrintDialogState print_dialog;
void (*show_print_dialog)() = nullptr;
std::optional<std::string> (*print_user_font_folder)() = nullptr;

namespace {

namespace fs = std::filesystem;

// Where the print program being started writes its messages: a file of
// this print's, read when the program ends (empty: the editor's own error
// stream).
fs::path print_messages_file;

platform::ProcessResult start_with_program_folder(const std::vector<std::string>& argv) {
  return platform::start_process(argv, false, platform::program_folder(), false, print_messages_file);
}

std::vector<int> started_pids;

// A print this editor started and has not yet heard the end of: its
// messages' file and the document it prints.
struct WatchedPrint {
  int pid = 0;
  fs::path messages;
  std::string document;
  std::size_t told = 0;  // how much of its messages the message line has shown
};
std::vector<WatchedPrint> watched_prints;

std::string replace_field(std::string text, const std::string& value) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

void box(const std::string& text, const std::string& caption = {}) { editor_host().message_box_ok(text, caption); }

// A print that did not happen: the box says why, and the run's outcome
// holds it.
void print_failure(const std::string& text) {
  box(text);
  note_run_failure("[print] " + text, true);
  command_results.error = 1;
}

// The print program's own messages, each after a line break (Big5).
std::string print_program_messages(const std::string& said) { return companion_messages(said, "prentis", 2000); }

// What an ended print program said: passed on to the editor's own error
// stream (a terminal reads it as before), its file removed, its own
// messages returned.
std::string take_print_messages(const fs::path& file) {
  if (file.empty()) return {};
  std::string said;
  platform::read_whole_file(file, said);
  std::error_code ec;
  fs::remove(file, ec);
  if (!said.empty()) std::fwrite(said.data(), 1, said.size(), stderr);
  return print_program_messages(said);
}

// How a print program ended, told where the user looks: a failure in a
// box and in the run's outcome, a warning (characters it drew as boxes)
// on the message line.
void report_print_end(const std::string& document, std::optional<int> code, const std::string& messages) {
  if (code && *code != 0) {
    print_failure(replace_field(b5("列印程式結束時回報錯誤（結束狀態 %s）"), std::to_string(*code)) +
                  (document.empty() ? std::string() : " " + document) + messages);
  } else if (!messages.empty()) {
    const std::string line = b5("列印程式的警告：") + messages.substr(1);
    cmd_message(line.substr(0, line.find('\n')).c_str(), MESSAGE_AS_TYPED);
  }
}

std::string to_engine(const fs::path& p) { return platform::name_from_system(p.string()); }

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A document outside the ring, for a copy being prepared.
struct DetachedDocument {
  Document doc;
  ~DetachedDocument() { free_document_lines(doc); }
};

// The copy at path gets the page-format header (and the PROGRAM and title
// transforms) and is written back. -1 with error_number set.
int add_header_to_copy(const std::string& path) {
  auto copy = std::make_unique<DetachedDocument>();
  copy->doc.name = path;
  const fs::path file = platform::name_to_system(path);
  if (read_document_file(copy->doc, file) != 0) return -1;
  if (build_page_header(copy->doc, false) != 0) return -1;
  return save_document_file(copy->doc, file);
}

// Writes the document's present text (changes included) to path.
int write_current_text(Document& doc, const std::string& path) {
  if (&doc == current_document) commit_current_line();
  return save_document_file(doc, platform::name_to_system(path));
}

// The marked text, copied into a work copy outside the ring and written to
// path. The user's document stays current, its caret, marks and undo
// history as they were: the copy's edits are no step of the user's.
int prepare_marked_copy(const std::string& path) {
  // A line mark, and a form field's mark, are copied as whole lines.
  const bool as_lines = current_mark && (current_mark->type == LINE_MARK || (current_mark->flags & FIELD_MARK));
  auto work = std::make_unique<DetachedDocument>();
  work->doc.name = ".preview";
  if (append_line(work->doc, "", 0) != 0) return -1;
  seek_line(work->doc, 0);
  suspend_undo_recording();
  copy_mark(work->doc);
  resume_undo_recording();
  if (error_number != 0) return -1;
  // Copied lines go below the work copy's own empty first line, which is
  // not part of the mark.
  if (as_lines && work->doc.line_count > 1) {
    seek_line(work->doc, 0);
    const unsigned char* r = current_record(work->doc);
    if (r && LineRecord::read(r).length == 0) delete_line(work->doc);
    seek_line(work->doc, 0);
  }
  if (build_page_header(work->doc, false) != 0) return -1;
  return save_document_file(work->doc, platform::name_to_system(path));
}

// A fresh name in the temp folder for the copy of a listed file, so that
// two files of the same name in different folders both print.
std::string copy_path_for(const std::string& source) {
  return new_handoff_file("p", "-" + platform::name_to_system(base_name(source)));
}

// The listed files copied with their headers: the paths of the copies, or
// none with error_number set. Every copy made goes to work_files.
std::optional<std::vector<std::string>> prepare_listed_copies(std::vector<std::string>& work_files) {
  std::vector<std::string> copies;
  for (const std::string& source : print_dialog.files) {
    const std::string copy = copy_path_for(source);
    if (copy.empty()) {
      error_number = ERR_CANNOT_WRITE_FILE;
      return std::nullopt;
    }
    work_files.push_back(copy);
    copies.push_back(copy);
    reserved_name_length = std::max(reserved_name_length, static_cast<int>(copy.size()));
    if (Document* open = find_document_by_name(source)) {
      if (write_current_text(*open, copy) != 0) return std::nullopt;
    } else {
      std::error_code ec;
      if (!fs::is_regular_file(platform::name_to_system(source), ec)) {
        print_failure(replace_field(b5("找不到要列印的檔案 %s"), source));
        error_number = ERR_BAD_FILE_NAME;
        return std::nullopt;
      }
      auto doc = std::make_unique<DetachedDocument>();
      doc->doc.name = copy;
      if (read_document_file(doc->doc, platform::name_to_system(source)) != 0 ||
          save_document_file(doc->doc, platform::name_to_system(copy)) != 0)
        return std::nullopt;
    }
    if (add_header_to_copy(copy) != 0) return std::nullopt;
  }
  return copies;
}

bool write_file_list(const std::string& path, const std::vector<std::string>& files) {
  std::string text;
  for (const std::string& f : files) text += platform::name_to_system(f) + "\n";
  std::ofstream out(platform::name_to_system(path), std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// Starts the print program; pid is its process (0 when not known).
bool launch(const std::vector<std::string>& words, int& pid) {
  const fs::path program = platform::companion_program("prentis");
  std::error_code ec;
  if (program.empty() || !fs::is_regular_file(program, ec)) {
    print_failure(replace_field(b5("找不到列印程式 %s"), to_engine(program)));
    return false;
  }
  std::vector<std::string> argv{program.string()};
  for (const std::string& w : words) argv.push_back(platform::name_to_system(w));
  const platform::ProcessResult r = start_print_program(argv);
  if (!r.started) {
    print_failure(replace_field(b5("無法啟動列印程式：%s"), platform::name_from_system(r.error)));
    return false;
  }
  if (r.pid > 0) started_pids.push_back(r.pid);
  pid = r.pid;
  return true;
}

void remove_files(const std::vector<std::string>& files) {
  for (const std::string& f : files) hand_off_file(f, -1);
}

std::string chosen_printer_entry() {
  const auto& d = print_dialog;
  if (d.printer >= 0 && d.printer < static_cast<int>(d.printers.size())) return d.printers[static_cast<std::size_t>(d.printer)];
  return d.default_printer.entry.entry_text;
}

void init_print_dialog() {
  print_dialog.settings = load_print_settings_list();
  print_dialog.printers.clear();
  for (const PrinterEntry& e : printer_source().printers()) print_dialog.printers.push_back(e.entry_text);
  choose_setting_printer();
  print_dialog.range = PrintDialogState::ALL;
  print_dialog.copies = "1";
  print_dialog.created = true;
}

bool is_switch_word(std::string_view w, std::string_view name) {
  return w.size() >= name.size() && platform::equals_ignore_case(w.substr(0, name.size()), name);
}

// One name from text at pos, in double or single quotes or up to a blank.
std::string take_name(std::string_view text, std::size_t& pos) {
  if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
    const std::size_t close = text.find(text[pos], pos + 1);
    const std::size_t end = close == std::string_view::npos ? text.size() : close;
    std::string name(text.substr(pos + 1, end - pos - 1));
    pos = close == std::string_view::npos ? text.size() : close + 1;
    return name;
  }
  std::size_t end = text.find(' ', pos);
  if (end == std::string_view::npos) end = text.size();
  std::string name(text.substr(pos, end - pos));
  pos = end;
  return name;
}

// A word that names a switch of the print commands: "/" and letters only
// (paths have further slashes or dots).
bool looks_like_switch(std::string_view text, std::size_t pos) {
  std::size_t i = pos + 1;
  while (i < text.size() && text[i] != ' ' && text[i] != '=') {
    const char c = text[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    ++i;
  }
  return i > pos + 1;
}

}  // namespace

platform::ProcessResult (*start_print_program)(const std::vector<std::string>& argv) = start_with_program_folder;

void reset_print_handoff() {
  print_dialog = PrintDialogState{};
  watched_prints.clear();
  print_idle_hook = check_finished_prints;
  reserved_name_length = 0;
  remove_print_work_files = [] { remove_finished_handoff_files(true); };
}

bool print_program_running() {
  std::erase_if(started_pids, [](int pid) { return !platform::process_running(pid); });
  return !started_pids.empty();
}

bool choose_setting_printer() {
  auto& d = print_dialog;
  const auto named = setting_value(b5("印表機"));
  const bool names_one = named && !platform::equals_ignore_case(*named, "DEFAULT");
  d.printer = -1;
  for (std::size_t i = 0; i < d.printers.size() && d.printer < 0; ++i) {
    if (names_one ? platform::equals_ignore_case(d.printers[i], *named)
                  : d.printers[i].compare(0, d.default_printer.entry.entry_text.size(),
                                          d.default_printer.entry.entry_text) == 0)
      d.printer = static_cast<int>(i);
  }
  if (d.printer < 0)
    for (std::size_t i = 0; i < d.printers.size() && d.printer < 0; ++i)
      if (d.printers[i] == d.default_printer.entry.entry_text) d.printer = static_cast<int>(i);
  return names_one;
}

void choose_print_setting(const std::string& name) {
  print_setting = name;
  choose_setting_printer();
}

int cmd_printdialog(const char* text, int length) {
  const auto def = printer_source().default_printer();
  if (!def) {
    // No printer listed because the print service never answered: say
    // that, and where it was looked for.
    if (const auto where = printer_source().unreachable_service()) print_failure(replace_field(b5("無法連上列印服務（CUPS，%s）"), *where));
    else print_failure(b5("沒有預設的印表機"));
    return 0;
  }
  print_dialog.default_printer = *def;
  commit_current_line();
  if (!print_dialog.created) init_print_dialog();
  print_dialog.files.clear();
  print_dialog.quit_after_print = false;
  std::optional<std::string> saved_setting;
  const std::string_view rest = rest_of_command();
  std::size_t pos = 0;
  while (pos < rest.size()) {
    if (rest[pos] == ' ') {
      ++pos;
      continue;
    }
    if (rest[pos] == '/' && looks_like_switch(rest, pos)) {
      const std::string_view word = rest.substr(pos);
      if (is_switch_word(word, "/SET") && (word.size() == 4 || !std::isalpha(static_cast<unsigned char>(word[4])))) {
        saved_setting = print_setting;
        pos += std::min<std::size_t>(5, word.size());
        print_setting = take_name(rest, pos);
        choose_setting_printer();
        continue;
      }
      if (is_switch_word(word, "/QUIT") && (word.size() == 5 || word[5] == ' ')) {
        print_dialog.quit_after_print = true;
        pos += 5;
        continue;
      }
      box(b5("列印參數錯誤") + std::string(text, static_cast<std::size_t>(std::max(length, 0))));
      return 0;
    }
    std::string name = take_name(rest, pos);
    if (static_cast<int>(print_dialog.files.size()) < PRINT_FILE_LIMIT && !name.empty())
      print_dialog.files.push_back(std::move(name));
  }
  std::sort(print_dialog.files.begin(), print_dialog.files.end());
  const std::string keyword =
      current_arguments ? std::string(current_arguments->words[0], static_cast<std::size_t>(current_arguments->lengths[0])) : "";
  if (keyword == "printdialog") {
    if (show_print_dialog) show_print_dialog();
  } else if (keyword == "print" || keyword == "preview") {
    send_to_print_program(keyword == "print");
  } else if (keyword == "printmark" || keyword == "previewmark") {
    if (no_mark_set()) {
      error_number = ERR_MARK_MISSING;
    } else {
      print_dialog.range = PrintDialogState::MARKED;
      send_to_print_program(keyword == "printmark");
      print_dialog.range = PrintDialogState::ALL;
    }
  }
  if (saved_setting && keyword != "printdialog") choose_print_setting(*saved_setting);
  return 0;
}

bool send_to_print_program(bool print) {
  enable_progress_line(false);
  reserved_name_length = 0;
  const int error_before = error_number;
  const std::size_t failures_before = run_failures().size();
  error_number = 0;
  Document* original = current_document;
  remove_finished_handoff_files(false);
  // Every hand-off has a work file of its own: the print program may read
  // it long after this returns, while the next print is being prepared.
  std::vector<std::string> work_files;
  std::string preview;
  const auto new_preview = [&] {
    preview = new_handoff_file("preview");
    if (preview.empty()) error_number = ERR_CANNOT_WRITE_FILE;
    else work_files.push_back(preview);
    return !preview.empty();
  };
  PrintRequest request;
  request.print = print;
  bool prepared = true;
  if (print_dialog.range == PrintDialogState::MARKED && !no_mark_set()) {
    prepared = new_preview() && prepare_marked_copy(preview) == 0;
    request.document = preview;
    if (original) request.display_name = original->name;
  } else if (!print_dialog.files.empty()) {
    if (!print && print_dialog.files.size() > 1) {
      // The print program prints a list at once: a preview takes one file.
      enable_progress_line(true);
      box(b5("一次只能預視一個檔案"));
      return false;
    }
    const auto copies = prepare_listed_copies(work_files);
    prepared = copies.has_value();
    if (prepared && copies->size() > 1) {
      prepared = new_preview();
      request.document = preview;
      request.list = true;
      if (prepared && !write_file_list(preview, *copies)) {
        error_number = ERR_CANNOT_WRITE_FILE;
        prepared = false;
      }
    } else if (prepared) {
      request.document = copies->front();
    }
  } else if (original) {
    reserved_name_length = static_cast<int>(original->name.size());
    prepared = new_preview() && write_current_text(*original, preview) == 0 && add_header_to_copy(preview) == 0;
    request.document = preview;
    request.display_name = original->name;
  } else {
    prepared = false;
  }
  if (original) load_current_line(*original);
  clear_message_line();
  enable_progress_line(true);
  if (!prepared || error_number != 0) {
    if (error_number == 0) error_number = error_before;
    remove_files(work_files);
    // A copy that could not be prepared and no box saying why: the error
    // names it.
    if (run_failures().size() == failures_before)
      note_run_failure("[print] " + (original ? original->name + ": " : std::string()) +
                       error_message_text(error_number != 0 ? error_number : ERR_CANNOT_WRITE_FILE));
    return false;
  }
  error_number = error_before;
  if (print_dialog.range == PrintDialogState::PAGES) {
    request.pages = true;
    request.from_page = print_dialog.from_page;
    request.to_page = print_dialog.to_page;
  }
  request.copies = print_dialog.copies;
  request.user_font_folder = print_user_font_folder ? print_user_font_folder() : std::nullopt;
  const std::string entry = chosen_printer_entry();
  if (!entry.empty() && entry != print_dialog.default_printer.entry.entry_text)
    request.printer = printer_name_of_entry(entry);
  // Every copy is the print program's to remove once it has read it (a
  // preview reads it again after a settings change: it removes it when it
  // ends).
  request.delete_after = true;
  std::string why;
  const auto words = prentis_arguments(request, why);
  int pid = 0;
  bool launched = false;
  // A print's messages are caught, to be told where the user looks once
  // the print program ends; a preview is a window that speaks for itself.
  print_messages_file = print ? platform::create_temp_file("QX", ".TMP") : fs::path();
  if (words) {
    const HeldHandoffFiles held(work_files);
    launched = launch(*words, pid);
  }
  if (!launched) {
    if (!words) print_failure(b5("列印參數錯誤") + " (" + why + ")");
    remove_files(work_files);
    take_print_messages(std::exchange(print_messages_file, fs::path()));
    return false;
  }
  for (const std::string& f : work_files) hand_off_file(f, pid);
  const fs::path messages = std::exchange(print_messages_file, fs::path());
  const std::string document = original ? original->name : std::string();
  if (print && pid > 0 && !editor_host().can_ask_user()) {
    // Nobody watches this run: it learns how the print went by waiting for
    // the print program.
    const std::optional<int> code = platform::wait_process(pid);
    remove_finished_handoff_files(false);
    report_print_end(document, code, take_print_messages(messages));
  } else if (print && pid > 0) {
    // The window goes on; the idle work hears how the print ended.
    watched_prints.push_back({pid, messages, document});
  } else {
    take_print_messages(messages);
  }
  quit_after_print();
  editor_host().update_title();
  return true;
}

void check_finished_prints() {
  for (std::size_t i = 0; i < watched_prints.size();) {
    const std::optional<int> code = platform::wait_process(watched_prints[i].pid, std::chrono::milliseconds(0));
    if (!code && platform::process_running(watched_prints[i].pid)) {
      // A warning it gives while it still runs (a stopped queue holds it
      // long) is shown now.
      WatchedPrint& print = watched_prints[i];
      std::string said;
      platform::read_whole_file(print.messages, said);
      if (said.size() > print.told) {
        const std::size_t line_end = said.rfind('\n');
        if (line_end != std::string::npos && line_end + 1 > print.told) {
          report_print_end(print.document, 0, print_program_messages(said.substr(print.told, line_end + 1 - print.told)));
          print.told = line_end + 1;
        }
      }
      ++i;
      continue;
    }
    const WatchedPrint ended = watched_prints[i];
    watched_prints.erase(watched_prints.begin() + static_cast<std::ptrdiff_t>(i));
    const std::string messages = take_print_messages(ended.messages);
    // A failure says all; a warning already shown is not shown again.
    if (code && *code != 0) report_print_end(ended.document, code, messages);
    else if (ended.told == 0) report_print_end(ended.document, code, messages);
  }
}

void quit_after_print() {
  if (!print_dialog.quit_after_print) return;
  print_dialog.quit_after_print = false;
  // Printed is not saved: a modified document is asked about as [q] asks,
  // and a run with nobody to answer keeps it (error 245).
  quit_current_document_asking();
  editor_host().redraw_window();
}

bool add_print_setting(const std::string& name, bool rename) {
  auto& d = print_dialog;
  const std::string caption = b5(rename ? "設定改名" : "新增設定");
  for (const std::string& s : d.settings)
    if (platform::equals_ignore_case(s, name)) {
      box(b5(rename ? "名稱重複，請先輸入新的名稱再按「改名」" : "名稱重複，請先輸入新的名稱再按「新增」"), caption);
      return false;
    }
  if (!is_valid_setting_name(name)) {
    box(b5("設定名稱最多 23 個字元，不能有空白、/、( )、< >、= 或引號"), caption);
    return false;
  }
  const bool ok = rename ? rename_current_setting(name) : copy_current_setting(name);
  if (!ok) {
    box(b5("無法寫入 printer.xml"), caption);
    return false;
  }
  auto at = std::find(d.settings.begin(), d.settings.end(), print_setting);
  if (rename && at != d.settings.end()) {
    *at = name;
  } else {
    d.settings.insert(at == d.settings.end() ? at : at + 1, name);
    if (!rename) {
      const std::string hint = b5("已新增，請按「設定」按鈕，設定其中項目");
      cmd_message(hint.c_str(), -1);
    }
  }
  print_setting = name;
  return true;
}

bool delete_print_setting() {
  auto& d = print_dialog;
  const std::string caption = b5("刪除設定");
  if (print_setting == b5("系統預設")) {
    box(b5("不能刪除此項目"), caption);
    return false;
  }
  if (!editor_host().ask_yes_no(replace_field(b5("確定要刪除 %s？"), print_setting), caption)) return false;
  auto at = std::find(d.settings.begin(), d.settings.end(), print_setting);
  std::size_t place = static_cast<std::size_t>(at - d.settings.begin());
  if (at != d.settings.end()) d.settings.erase(at);
  if (d.settings.empty()) return false;
  if (place >= d.settings.size()) place = d.settings.size() - 1;
  const bool ok = delete_current_setting(d.settings[place]);
  choose_setting_printer();
  return ok;
}

bool run_print_dialog(bool print) {
  remember_current_setting();
  const bool started = send_to_print_program(print);
  const std::string entry = chosen_printer_entry();
  if (!entry.empty() && write_setting_value(b5("印表機"), entry)) save_printer_xml();
  return started;
}

std::vector<std::string> fill_printer_list(int& selected) {
  std::vector<std::string> out;
  selected = -1;
  const auto def = printer_source().default_printer();
  for (const PrinterEntry& e : printer_source().printers()) {
    if (def && e.entry_text == def->entry.entry_text) selected = static_cast<int>(out.size());
    out.push_back(e.entry_text);
  }
  return out;
}
