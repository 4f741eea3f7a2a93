#include "editor/links/save_quit.h"

#include "editor/links/file_hooks.h"

#include "editor/document/redo_journal.h"
#include "editor/document/undo_journal.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/command/command_table.h"
#include "editor/core/run_outcome.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_file.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/links/document_commands.h"
#include "editor/links/converter_binding.h"
#include "editor/links/document_links.h"
#include "platform/atomic_file.h"
#include "platform/file_stamp.h"
#include "platform/link_target.h"
#include "platform/save_lock.h"
#include "platform/folders.h"
#include "editor/links/file_encoding.h"
#include "editor/links/file_log.h"
#include "editor/links/file_messages.h"
#include "editor/links/main_ini.h"
#include "platform/paths.h"

bool editor_exited = false;
void (*remove_print_work_files)() = nullptr;
std::int32_t push_button = 0;
int (*table_save_hook)(Document& doc, std::string& target) = nullptr;
bool background_run = false;

namespace {

namespace fs = std::filesystem;

bool user_macro_exists(const char* name) {
  for (UserMacro* m = user_macros; m; m = m->next)
    if (platform::equals_ignore_case(m->name, name)) return true;
  return false;
}

std::string file_name_of(const Document& doc) {
  // A name beginning "?" carries a five-byte tag before the path.
  if (!doc.name.empty() && doc.name[0] == '?') return doc.name.size() > 6 ? doc.name.substr(6) : "";
  return doc.name;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A save that did not happen, "file: why": a run with nobody to read the
// message line names it; the run's outcome holds it either way.
void say_save_failure(const std::string& text) {
  if (!editor_host().can_ask_user()) editor_host().message_box_ok(text, "");
  note_run_failure("[save] " + text, true);
}

// A save over a file another program changed, or that another save is
// writing now, is not made: the window says so, a run with nobody to ask
// names the file.
void refuse_write_over(const Document& doc) {
  say_save_failure(file_name_of(doc) + ": " + message_file_text(ERR_CHANGED_ON_DISK));
  error_number = ERR_CHANGED_ON_DISK;
}

// Whether a save over the document's own file may go on: the file is as
// it was read or last saved, or gone, or the user says to write over what
// another program put there. With nobody to ask the save is refused and
// the file named.
bool may_write_over(Document& doc, const std::string& target) {
  const platform::FileStamp now = platform::file_stamp(platform::name_to_system(target));
  if (!now.exists || now == doc.file_stamp) return true;
  if (editor_host().can_ask_user() &&
      editor_host().ask_yes_no(file_name_of(doc) + ": " + message_file_text(MSG_CHANGED_ON_DISK_QUESTION), "Scrivane"))
    return true;
  refuse_write_over(doc);
  return false;
}

// Applies a per-save option word; false when the word is none.
bool apply_save_option(const std::string& word) {
  if (platform::equals_ignore_case(word, "NOTABS")) file_options.blank_compress = 0;
  else if (platform::equals_ignore_case(word, "TABS")) file_options.blank_compress = 1;
  else if (platform::equals_ignore_case(word, "CR")) {
    file_options.save_without_cr = false;
    file_options.force_cr = true;
  }
  else if (platform::equals_ignore_case(word, "NOCR")) file_options.save_without_cr = true;
  else if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) file_options.fix_length = std::atoi(word.c_str());
  else return false;
  return true;
}

// The editor's own name for a document that has no file yet.
bool is_unnamed_document(const std::string& name) {
  return platform::equals_ignore_case(base_name(name), "NONAME");
}

// The folder a name lies in, for the save dialog to open at.
std::string folder_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) return slash == 0 ? "/" : name.substr(0, slash);
  std::error_code ec;
  return platform::name_from_system(fs::current_path(ec).string());
}

bool typed_keyword_is_force(int length) {
  if (length < 0 || !current_arguments || current_arguments->count == 0) return false;
  const char* w = current_arguments->words[0];
  return w && (w[0] == 'f' || w[0] == 'F');
}

// Closes one document (no question); ends the editor when it was the last.
void close_document(Document* doc, bool typed) {
  if (typed && document_count == 1 && !background_run && user_macro_exists("OnQuit")) {
    push_button = 0;
    run_macro_quietly("[OnQuit]");
    if (push_button == 2) return;
  }
  if (doc == current_document) line_changed = false;
  if (file_hooks.listing_document_closing) file_hooks.listing_document_closing(doc);
  if (workview_document_removed) workview_document_removed(doc->name);
  free_document(doc);
  if (current_document) switch_document(current_document);
  else cmd_all_quit(nullptr, -1);
}

// Whether a save to path would write the document's own file: its own
// name, or any other name that reaches that file (a symbolic or a hard
// link), the file its name reaches now or the one it was read from.
bool writes_own_file(const Document& doc, std::string_view path, bool own_name) {
  if (own_name) return true;
  const std::string target = platform::name_to_system(path), own = platform::name_to_system(file_name_of(doc));
  const platform::FileStamp reached = platform::file_stamp(target);
  if (reached.exists) return reached.same_file(platform::file_stamp(own)) || reached.same_file(doc.file_stamp);
  // Neither there yet: a link to the name the document will make.
  std::error_code ec, ec2;
  const fs::path a = fs::weakly_canonical(platform::link_target(target), ec);
  const fs::path b = fs::weakly_canonical(platform::link_target(own), ec2);
  return !ec && !ec2 && !a.empty() && a == b;
}

// One save as one step against other editors: the file the target
// reaches stays locked from the look at what is on disk until the new text
// is in its place, so that of two editors saving it at once the second is
// refused rather than writing over the first.
int save_checked(Document& doc, const std::string& target, bool own_name) {
  const std::string system = platform::name_to_system(target);
  platform::SaveLock lock;
  if (lock.take(platform::link_target(system)) == platform::SaveLock::Outcome::Busy) {
    // Another save of ours is writing it now: said as it is, with the file.
    error_number = ERR_SAVE_UNDER_WAY;
    say_save_failure(target + ": " + message_file_text(error_number));
    return -1;
  }
  const bool own_file = writes_own_file(doc, target, own_name);
  if (own_file && !may_write_over(doc, target)) return -1;
  SaveGuard guard;
  guard.checked = lock.file();
  int result = check_disk_space_for_save(target, doc.total_bytes);
  if (result == 0) {
    if (file_hooks.make_backup_copy) guard.backup = [&target] { return file_hooks.make_backup_copy(target); };
    if (file_hooks.replace_keeping_old)
      guard.replace_keeping_old = [&target](const ReplacedFile& replace) {
        return file_hooks.replace_keeping_old(target, replace);
      };
    result = write_document_and_close(doc, target, true, own_name, &guard);
  }
  if (result != 0) {
    // With nobody to read the message line, the file and the reason are
    // named: for a write the system refused with a reason the message does
    // not hold, the system's reason too.
    if (error_number != 0) {
      std::string text = target + ": " + message_file_text(error_number);
      if (error_number == ERR_CANNOT_WRITE_FILE && save_failure_errno != 0)
        text += ": " + platform::name_from_system(platform::system_reason(save_failure_errno));
      say_save_failure(text);
    }
    return -1;
  }
  // The document's file is now what was written, through whichever name
  // it was reached; the stamp comes from the file itself, so that a change
  // another program makes at once still shows.
  if (own_file) {
    const platform::FileStamp mine = platform::file_stamp(platform::name_to_system(file_name_of(doc)));
    if (guard.written.same_file(mine)) doc.file_stamp = guard.written;
    else if (own_name) doc.file_stamp = mine;
  }
  return 0;
}

}  // namespace

int quit_document(Document* doc, bool ask, bool typed);

void register_save_quit_variables() { bind_system_variable("PushButton", &push_button); }

void init_file_commands() {
  register_save_quit_variables();
  register_document_file_variables();
  free_file_log();
  editor_exited = false;
  push_button = 0;
}

int check_disk_space_for_save(std::string_view path, std::int64_t total_bytes) {
  const fs::path p(platform::name_to_system(path));
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  struct statvfs vfs;
  if (::statvfs(folder.c_str(), &vfs) != 0) return 0;  // the drive does not say: let the write decide
  std::int64_t need = total_bytes / 1024;
  struct stat st;
  if (::stat(p.c_str(), &st) == 0) need -= static_cast<std::int64_t>(st.st_size) / 1024;
  const std::int64_t free_kb = static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize) / 1024;
  if (free_kb < need) {
    error_number = ERR_DISK_FULL;
    return -1;
  }
  return 0;
}

int write_document_and_close(Document& doc, std::string_view path, bool real_save, bool own_name, SaveGuard* guard) {
  // A file whose text did not come through Big5 unchanged is never
  // written over; another name takes the text as the editor holds it.
  if (doc.read_only && writes_own_file(doc, path, own_name)) {
    error_number = ERR_READ_ONLY_FILE;
    return -1;
  }
  // Big5 goes to the file as the pages hold it.
  const SaveEncoder encode = doc.encoding == FileEncoding::Big5 ? nullptr : encode_document_bytes;
  if (save_document_file(doc, platform::name_to_system(path), encode, guard) != 0) {
    if (error_number == 0) error_number = ERR_CANNOT_WRITE_FILE;
    return -1;  // the document stays modified
  }
  if (real_save) {
    // What was saved is the new starting point: earlier steps are gone.
    clear_undo_journal();
    clear_redo_journal();
    if (auto_position) log_saved_document(doc);
    if (own_name) {
      doc.flags &= ~DOC_MODIFIED;
      if (&doc == current_document) line_changed = false;
    }
  }
  return 0;
}

int (*save_remote_document)() = nullptr;

int cmd_save(const char* text, int length) {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  // A remote document saved under its own name goes back to its server.
  const bool no_target = length < 0 ? !text || !*text : argument_count() <= 1;
  if (save_remote_document && no_target && doc->name.compare(0, 6, "FTP://") == 0) return save_remote_document();
  if (file_hooks.save_listing_descriptions && file_hooks.save_listing_descriptions(text, length)) return error_number != 0 ? -1 : 0;
  std::string target;
  const FileOptions saved = file_options;
  const int words = length < 0 ? 1 : argument_count();
  if (length < 0 && text && *text) {
    target = text;
  } else if (words == 3) {
    const char* option = argument_text(2);
    if (!option || !apply_save_option(option)) {
      const char* rest = argument_text(ARGUMENT_REST);
      target = rest ? rest : "";
    } else if (const char* first = argument_text(1)) {
      target = first;
    }
  } else if (words == 2) {
    if (const char* first = argument_text(1)) target = first;
  } else if (words > 3) {
    const char* rest = argument_text(ARGUMENT_REST);
    target = rest ? rest : "";
  }
  const bool with_argument = words > 1 && length >= 0;
  if (with_argument && target.empty()) {
    file_options = saved;
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  const std::string own = file_name_of(*doc);
  if (target.empty()) target = own;
  // A folder as target takes the document's own base name.
  std::error_code ec;
  if (!target.empty() && target.back() == '/') target += base_name(own);
  else if (fs::is_directory(platform::name_to_system(target), ec)) target += "/" + base_name(own);
  if (table_save_hook && (target.find(".TAB") != std::string::npos || target.find(".tab") != std::string::npos) &&
      target[0] != '.' && table_save_hook(*doc, target) < 0) {
    file_options = saved;
    return -1;
  }
  // "a.txt" and the full name of the same file are one target; names that
  // differ in case are two files.
  const bool own_name = full_document_name(target) == full_document_name(file_name_of(*doc));
  // A document without a file is never written as a file named NONAME:
  // the save dialog asks for a name.
  if (own_name && is_unnamed_document(own)) {
    file_options = saved;
    return save_unnamed_document(*doc);
  }
  int result = 0;
  if (target.empty()) {
    error_number = ERR_BAD_FILE_NAME;
    result = -1;
  } else if (target[0] == '.' && target.compare(0, 2, "..") != 0 && target.compare(0, 2, "./") != 0) {
    error_number = ERR_WORK_NAME_TARGET;  // work documents are not files
    result = -1;
  } else {
    result = save_checked(*doc, target, own_name);
  }
  file_options = saved;
  if (result != 0) return -1;
  editor_host().redraw_window();
  set_pending_message(MSG_FILE_SAVED);
  if (file_hooks.note_document_saved) file_hooks.note_document_saved(target);
  return 0;
}

int save_unnamed_document(Document& doc) {
  const std::string own = file_name_of(doc);
  std::string chosen;
  // Cancelling the dialog is no error: nothing is written, the document
  // stays as it was. Without a user nobody could name the file: the save
  // failed, and says so.
  if (!file_hooks.ask_save_file_name || !file_hooks.ask_save_file_name(folder_of(own), base_name(own), chosen) ||
      chosen.empty() || is_unnamed_document(chosen)) {
    if (!editor_host().can_ask_user()) {
      // The error itself is said where errors are.
      error_number = ERR_NO_FILE_NAME_GIVEN;
      note_run_failure("[save] " + doc.name + ": " + message_file_text(error_number), true);
    }
    return -1;
  }
  if (Document* other = find_document_by_name(chosen); other && other != &doc) {
    error_number = ERR_NAME_ALREADY_OPEN;  // one file, one document
    return -1;
  }
  if (cmd_save(chosen.c_str(), -1) != 0) return -1;
  doc.name = chosen;
  doc.flags &= ~DOC_MODIFIED;
  if (&doc == current_document) line_changed = false;
  doc.file_stamp = platform::file_stamp(platform::name_to_system(chosen));
  if (auto_position) log_saved_document(doc);
  editor_host().redraw_window();
  return 0;
}

int cmd_file(const char* text, int length) {
  if (cmd_save(text, length) != 0 || error_number != 0) return -1;
  cmd_q(nullptr, -1);
  return 0;
}

int cmd_all_save(const char*, int) {
  commit_current_line();
  while (current_document && !editor_exited) {
    if (is_document_modified(current_document)) {
      if (cmd_file(nullptr, -1) != 0) return -1;
    } else {
      cmd_q(nullptr, -1);
    }
  }
  return 0;
}

int ask_quit_modified(Document& doc) {
  if (doc.is_work_document() || !is_document_modified(&doc)) return 'Y';
  if (user_macro_exists("quitask")) {
    push_button = 0;
    run_macro_quietly("[quitask]");
    return push_button == 2 ? 'N' : push_button == 1 ? 'S' : 'Y';
  }
  const std::string question = message_file_text(MSG_QUIT_MODIFIED_QUESTION);
  const std::string shown = doc.name + ": " + question;
  // No default answer: Enter does not discard, and a run with nobody to
  // answer keeps the document.
  const int key = editor_host().ask_key(shown, "YNS", -1);
  if (key < 0) {
    error_number = ERR_NOBODY_TO_ANSWER;
    return 0;
  }
  const int upper = std::toupper(key);
  if (upper == 'Y' || upper == 'N' || upper == 'S') return upper;
  error_number = ERR_CANCELLED;
  return 0;
}

int ask_save_before_end(Document& doc) {
  // The question names the document even when the message file lacks it.
  const std::string text = message_file_text(MSG_SAVE_BEFORE_END_QUESTION);
  const std::size_t field = text.find("%s");
  const std::string question = field == std::string::npos ? doc.name + ": " + text
                                                          : text.substr(0, field) + doc.name + text.substr(field + 2);
  const int answer = editor_host().ask_save_changes(question);
  if (answer == 'S' || answer == 'D') return answer;
  error_number = answer == 0 ? static_cast<int>(ERR_NOBODY_TO_ANSWER) : static_cast<int>(ERR_CANCELLED);
  return 0;
}

int confirm_end_of_editor() {
  if (!current_document) return 0;
  commit_current_line();
  // The documents to ask about, gathered first: saving switches documents.
  std::vector<Document*> modified;
  Document* d = current_document;
  do {
    if (!d->is_work_document() && is_document_modified(d)) modified.push_back(d);
    d = d->next;
  } while (d && d != current_document);
  Document* keep = current_document;
  int result = 0;
  for (Document* doc : modified) {
    // The question stands over the document it is about: the window shows
    // that document's text, name and status line while it asks.
    if (doc != current_document) switch_document(doc);
    const int answer = ask_save_before_end(*doc);
    if (answer == 'D') continue;
    if (answer == 'S') {
      if (cmd_save(nullptr, -1) == 0 && error_number == 0) continue;
    }
    result = -1;  // cancelled, nobody to answer, or the save failed
    break;
  }
  if (current_document != keep) switch_document(keep);
  return result;
}

// Closes doc after asking (when ask) about unsaved changes: the document
// count left, 'N' when it is kept, 0 for Esc, -1 when S failed to save.
int quit_document(Document* doc, bool ask, bool typed) {
  int answer = 'Y';
  Document* keep = current_document;
  if (ask && doc != current_document && is_document_modified(doc) && !doc->is_work_document()) {
    // Another document is asked about over its own text.
    switch_document(doc);
  }
  if (ask) answer = ask_quit_modified(*doc);
  if (keep && keep != current_document) switch_document(keep);
  if (answer == 0 || answer == 'N') return answer;
  if (answer == 'S') {
    // S saves before closing; a failed save keeps the document open.
    if (doc != current_document) switch_document(doc);
    const int saved = cmd_save(nullptr, -1);
    if (keep != doc && keep) switch_document(keep);
    if (saved != 0) return -1;
  }
  const bool was_modified = ask && is_document_modified(doc) && !doc->is_work_document();
  close_document(doc, typed);
  if (was_modified && !editor_exited && file_hooks.note_modified_document_closed)
    file_hooks.note_modified_document_closed();
  return document_count;
}

int cmd_q(const char*, int length) {
  if (!current_document) return 0;
  commit_current_line();
  const bool typed = length >= 0;
  const bool force = typed_keyword_is_force(length);
  Document* doc = current_document;
  if (typed && !force && argument_count() == 2) {
    const char* word = argument_text(1);
    const std::string name = word ? word : "";
    Document* named = find_document_by_name(name);
    if (!named && !name.empty() && name[0] != '.') {
      const std::string wanted = logged_path_of(name);
      Document* d = current_document;
      do {
        if (platform::equals_ignore_case(logged_path_of(d->name), wanted)) named = d;
        d = d->next;
      } while (!named && d && d != current_document);
    }
    if (!named) return 0;
    doc = named;
  }
  // Another modified document named here is asked about too.
  return quit_document(doc, typed && !force, typed);
}

int quit_current_document_asking() {
  if (!current_document) return 0;
  commit_current_line();
  return quit_document(current_document, true, false);
}

int cmd_all_quit(const char*, int length) {
  // Typed (a key, a macro, the close hook): every modified document is
  // asked about first; a cancel keeps the editor and every document.
  if (length >= 0 && confirm_end_of_editor() != 0) return -1;
  // The place the start puts back: the same rectangle, or the frame would
  // grow by its border and title at every session.
  int left = 0, top = 0, width = 0, height = 0, screen_w = 0, screen_h = 0;
  bool maximised = false;
  if (editor_host().frame_place(left, top, width, height, maximised, screen_w, screen_h)) {
    if (maximised) {
      main_ini_write("SET", "WindowX", "-999");
    } else {
      left = std::max(left, 0);
      top = std::max(top, 0);
      if (screen_w > 0 && left >= screen_w) left = screen_w / 2;
      if (screen_h > 0 && top >= screen_h) top = screen_h / 2;
      main_ini_write("SET", "WindowX", std::to_string(left));
      main_ini_write("SET", "WindowY", std::to_string(top));
      main_ini_write("SET", "WindowW", std::to_string(width));
      main_ini_write("SET", "WindowH", std::to_string(height));
    }
  }
  exit_editor(-1);
  return 0;
}

std::vector<std::string> modified_document_names() {
  std::vector<std::string> names;
  if (editor_exited || !current_document) return names;
  Document* d = current_document;
  do {
    if (!d->is_work_document() && is_document_modified(d)) names.push_back(d->name);
    d = d->next;
  } while (d && d != current_document);
  return names;
}

int request_all_quit() {
  if (!modified_document_names().empty() && user_macro_exists("allquitask")) {
    push_button = 0;
    const int r = run_macro("[allquitask]");
    if (editor_exited) return 0;
    if (r != 0 || error_number != 0 || push_button == 2) return -1;
  }
  // Whatever is still modified (no hook, or a hook that did not end the
  // editor) is asked about: nothing is lost without an answer.
  if (confirm_end_of_editor() != 0) return -1;
  if (user_macro_exists("OnQuit")) {
    push_button = 0;
    run_macro_quietly("[OnQuit]");
    if (editor_exited) return 0;
    if (push_button == 2) return -1;
  }
  cmd_all_quit(nullptr, -1);
  return 0;
}

void exit_editor(int code) {
  if (editor_exited) return;
  editor_exited = true;
  interpreter_flags.exiting = true;
  // Also with auto-save off now: it may have been on earlier in the run,
  // and copies of ended editors taken at the start are this one's.
  if (file_hooks.remove_autosave_files) file_hooks.remove_autosave_files();
  if (auto_position) save_file_log();
  else free_file_log();
  if (code != -1) editor_host().message_box_ok(message_file_text(code), "");
  if (remove_print_work_files) remove_print_work_files();
  if (file_hooks.delete_topdir_cache) file_hooks.delete_topdir_cache();
  free_all_documents();
  if (file_hooks.unload_speller) file_hooks.unload_speller();
  unload_converter_library();
  editor_host().end_editor(code);
}
