#include "editor/document/marks.h"
#include "editor/links/document_links.h"

#include "editor/command/definitions_listing.h"
#include "editor/command/key_table.h"
#include "editor/document/undo_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/command/arguments.h"
#include "editor/command/command_table.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/document_file.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/paragraph_headers.h"
#include "editor/document/proof_marks.h"
#include "editor/core/set_options.h"
#include "editor/core/host.h"
#include "editor/document/undo_journal.h"
#include "editor/links/extension_macros.h"
#include "editor/links/file_encoding.h"
#include "editor/links/file_log.h"
#include "editor/links/file_messages.h"
#include "editor/links/file_type.h"
#include "editor/links/file_hooks.h"
#include "platform/codec.h"
#include "platform/file_stamp.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

Document* previous_document = nullptr;
void (*form_switch_hook)(Document* doc) = nullptr;
void (*form_close_hook)(Document* doc) = nullptr;

void (*workview_document_added)(const std::string&) = nullptr;
void (*workview_document_removed)(const std::string&) = nullptr;

namespace {

void link_after_current(Document* doc) {
  if (!first_document) {
    doc->prev = doc->next = doc;
    first_document = doc;
    return;
  }
  // Without a current document (only a result document not made current
  // is open) the new one joins the ring at its end, never replacing it.
  Document* at = current_document ? current_document : first_document->prev;
  doc->prev = at;
  doc->next = at->next;
  at->next->prev = doc;
  at->next = doc;
}

void unlink(Document* doc) {
  if (doc->next == doc || !doc->next) {
    if (first_document == doc) first_document = nullptr;
  } else {
    doc->prev->next = doc->next;
    doc->next->prev = doc->prev;
    if (first_document == doc) first_document = doc->next;
  }
  doc->prev = doc->next = nullptr;
}

// TWOFILECOLOR: switching to the document named when the option came on
// runs the user's FileColor1 (once, until another document was current),
// every other switch FileColor2, so two documents can show in two colours.
bool two_file_toggle = true;

void run_user_macro_by_name(const char* name) {
  const int saved = error_number;
  find_user_macro(command_hash(name), name, 1);
  if (error_number == 0) error_number = saved;
}

void run_two_file_colour(const Document& doc) {
  if (!editor_options.two_file_color) return;
  if (two_file_toggle && platform::equals_ignore_case(doc.name, editor_options.two_file_name)) {
    run_user_macro_by_name("FileColor1");
    two_file_toggle = false;
  } else {
    run_user_macro_by_name("FileColor2");
    two_file_toggle = true;
  }
}

}  // namespace

bool start_up_names_unopened_files = false;

Document* load_document(std::string_view name) {
  // The file side first: a macro of the extension may take the file, and a
  // file that is not text goes to the hex editor, so no document is made.
  TextFileForm form;
  if (name.empty() || name[0] != '.') {
    if (!extension_macro_running) {
      if (Document* taken = run_extension_macro(name)) return taken;
    }
    const std::string_view file = !name.empty() && name[0] == '?' ? name.substr(std::min<std::size_t>(6, name.size())) : name;
    const std::string path = platform::name_to_system(file);
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      // A FIFO, device or socket is never read as a document: the open
      // of a FIFO waits for a writer for ever, /dev/zero never ends.
      error_number = ERR_BAD_FILE_NAME;
      return nullptr;
    }
    if (exists && S_ISREG(st.st_mode) && st.st_size > 0) {
      const TextProbe probe = probe_text_file(path, st.st_size, form);
      if (probe == TextProbe::Unreadable) {
        error_number = ERR_EXISTING_FILE_UNREADABLE;
        set_error_text(error_number, {});  // its own message: it cannot be opened
        return nullptr;
      }
      if (probe == TextProbe::NotText) {
        if (!open_in_hex_editor(file)) {
          // Nobody watches this run: it names the file and what in it is
          // not text, whichever command opened it.
          if (!start_up_names_unopened_files) {
            const std::string what = why_not_text(path);
            editor_host().message_box_ok(std::string(file) + ": " + message_file_text(ERR_NOT_TEXT_WITHOUT_WINDOW) +
                                             (what.empty() ? "" : " (" + platform::utf8_to_big5(what) + ")"),
                                         "");
          }
          error_number = ERR_NOT_TEXT_WITHOUT_WINDOW;
          return nullptr;
        }
        return current_document;
      }
    }
  }
  auto* doc = new (std::nothrow) Document;
  if (!doc) {
    error_number = ERR_OUT_OF_MEMORY;
    return nullptr;
  }
  doc->name.assign(name);
  link_after_current(doc);
  bool from_file = false;
  bool failed = false;
  int lossy_line = 0;
  if (doc->is_work_document()) {
    if (append_line(*doc, "", 0) != 0) {
      if (error_number == 0) error_number = ERR_OUT_OF_MEMORY;
      failed = true;
    } else {
      seek_line(*doc, 0);
    }
  } else {
    const std::string_view file = !name.empty() && name[0] == '?' ? name.substr(std::min<std::size_t>(6, name.size())) : name;
    const std::string path = platform::name_to_system(file);
    struct stat st;
    from_file = ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
    // Taken before the read: a change while it reads shows at the save.
    doc->file_stamp = platform::file_stamp(path);
    failed = read_file_in_its_form(*doc, path, form, lossy_line) != 0;
  }
  if (failed) {
    // A half-built document is never left in the ring.
    Document* keep = current_document == doc ? nullptr : current_document;
    free_document_lines(*doc);
    unlink(doc);
    delete doc;
    current_document = keep;
    return nullptr;
  }
  if (doc->read_only) report_read_only_file(*doc, lossy_line);
  if (from_file && auto_position) {
    restore_logged_position(*doc);
    if (seek_line(*doc, doc->current_line) != 0) seek_line(*doc, 0);
  }
  doc->flags |= DOC_IN_COMMAND_LINE;
  document_count += 1;
  if (doc->name != ".SEARCH") switch_document(doc);
  // Program text keeps no margins: typing never wraps a line of code.
  if (doc->name != ".SEARCH" && margin_state.default_right != 4095 && !looks_like_program_text(*doc, doc->name))
    remember_document_margins(doc);
  if (from_file && !editor_options.reflow_chars.empty()) mark_header_lines(doc);
  if (!doc->is_work_document()) set_pending_message(from_file ? MSG_FILE_LOADED : MSG_NEW_FILE);
  if (workview_document_added) workview_document_added(doc->name);
  return doc;
}

void free_document(Document* doc) {
  if (!doc) return;
  forget_closed_document_undo(doc);  // no step may point at a freed document
  forget_document_marks(doc);  // nor any Mark
  if (form_close_hook) form_close_hook(doc);
  forget_proofed_document(doc);  // proofing ends with its document
  free_document_lines(*doc);
  const bool in_ring = doc->next != nullptr;
  Document* successor = doc->next != doc ? doc->next : nullptr;
  Document* predecessor = doc->prev != doc ? doc->prev : nullptr;
  unlink(doc);
  if (in_ring && document_count > 0) document_count -= 1;
  if (previous_document == doc) previous_document = nullptr;
  if (current_document == doc) {
    current_document = predecessor ? predecessor : successor;
    line_changed = false;
    if (current_document) load_current_line(*current_document);
  }
  delete doc;
}

void free_all_documents() {
  while (first_document) free_document(first_document);
  current_document = nullptr;
  previous_document = nullptr;
  document_count = 0;
}

void apply_document_margins(Document* doc) {
  if (!doc) return;
  if (doc->margins_on && !doc->margins_command.empty()) {
    run_macro(doc->margins_command.c_str());
    return;
  }
  // A document without margins of its own does not inherit the previous
  // document's: they would wrap its lines at a margin it never had.
  margin_state.on = 0;
  check_toolbar_margin_button(0);
}

void switch_document(Document* doc) {
  if (!doc) {
    line_changed = false;
    editor_host().redraw_window();
    return;
  }
  current_document = doc;
  run_two_file_colour(*doc);
  // Keep the cursor inside the window.
  const int width = std::max(editor_host().window_width(), 1);
  const int rows = std::max(editor_host().window_text_rows(), 1);
  if (doc->cursor_column - doc->left_column >= width || doc->cursor_column < doc->left_column) {
    const int step = std::max(width / 4, 1);
    doc->left_column = std::max(0, step * ((doc->cursor_column + 1) / step - 3));
  }
  if (doc->cursor_row >= rows) doc->cursor_row = rows / 2;
  doc->cursor_row = std::min(doc->cursor_row, doc->current_line);
  doc->cursor_screen_column = doc->cursor_column - doc->left_column;
  apply_document_margins(doc);
  load_current_line(*doc);
  line_changed = false;
  if ((doc->flags & DOC_FORM_MODE) && form_switch_hook) form_switch_hook(doc);
  editor_host().redraw_window();
}

namespace {

// File names are the system's: two that differ in case are two files. The
// editor's own names (work documents, tagged names) match without regard
// to case.
bool same_document_name(std::string_view a, std::string_view b) {
  if (is_work_name(a) || (!a.empty() && a[0] == '?')) return platform::equals_ignore_case(a, b);
  return a == b;
}

}  // namespace

Document* find_document_by_name(std::string_view name) {
  Document* start = current_document ? current_document : first_document;
  if (!start) return nullptr;
  // Documents carry full names: a relative spelling means the same file.
  const std::string full = full_document_name(name);
  for (const std::string_view wanted : {name, std::string_view(full)}) {
    Document* doc = start;
    do {
      if (same_document_name(doc->name, wanted)) return doc;
      doc = doc->next;
    } while (doc && doc != start);
    if (full == name) break;
  }
  return nullptr;
}

namespace {
bool is_ftp_address(std::string_view name) {
  return name.size() >= 6 && platform::equals_ignore_case(name.substr(0, 6), "FTP://");
}
}  // namespace

bool is_work_name(std::string_view name) {
  return !name.empty() && name[0] == '.' && name.substr(0, 2) != "./" && name.substr(0, 3) != "../" && name != "." &&
         name != "..";
}

std::string given_file_name(std::string_view name) {
  return is_work_name(name) ? "./" + std::string(name) : std::string(name);
}

namespace {

// The work documents the editor makes itself: [e] of one of these names is
// always that document, even beside a file of the name.
bool is_own_work_name(std::string_view name) {
  static constexpr std::string_view own[] = {".DIR",  ".DIR1", ".FTPDIR", ".MEMORY_DIR", ".SEARCH",   ".UNDO",
                                             ".KEYDEFS", ".WKS", ".work",  ".tmpquit",   ".preview", ".FormJob",
                                             ".WORD_COUNT", ".WorkView", ".HTOV", ".VTOH", ".tmp"};
  return std::find(std::begin(own), std::end(own), name) != std::end(own);
}

// [e .NAME] names the file .NAME of the current folder when there is one
// and no work document of that name is open; otherwise it is a work
// document.
std::string edit_command_name(const std::string& name) {
  if (!is_work_name(name) || is_own_work_name(name) || find_document_by_name(name)) return name;
  struct stat st;
  return ::lstat(platform::name_to_system(name).c_str(), &st) == 0 ? given_file_name(name) : name;
}

}  // namespace

std::string full_document_name(std::string_view name) {
  if (name.empty() || is_work_name(name) || name[0] == '?' || is_ftp_address(name))
    return std::string(name);
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(platform::name_to_system(name), ec);
  if (ec) return std::string(name);
  return platform::name_from_system(p.lexically_normal().string());
}

bool is_in_protected_folder(std::string_view full_name) {
  for (const std::string& prefix : editor_options.protected_folders) {
    if (full_name.size() < prefix.size() || full_name.compare(0, prefix.size(), prefix) != 0) continue;
    // A whole folder: /mnt/cd protects /mnt/cd/x, not /mnt/cdrom.
    if (full_name.size() == prefix.size() || prefix.back() == '/' || full_name[prefix.size()] == '/') return true;
  }
  return false;
}

const char* check_file_name(std::string& name) {
  if (is_work_name(name) || name[0] == '?' || is_ftp_address(name)) return name.c_str();
  // A name that exists but cannot be read is refused; a missing one is a
  // new file. A folder passes (it is listed); a FIFO or device is refused,
  // and the probe never blocks on one.
  const std::string system = platform::name_to_system(name);
  struct stat st;
  if (::stat(system.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error_number = ERR_BAD_FILE_NAME;
      return nullptr;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    std::string why;
    const int fd = platform::open_regular_file(system, why);
    if (fd < 0) {
      error_number = ERR_BAD_FILE_NAME;
      return nullptr;
    }
    ::close(fd);
  }
  name = full_document_name(name);
  if (is_in_protected_folder(name)) {
    error_number = ERR_BAD_FILE_NAME;
    return nullptr;
  }
  return name.c_str();
}

Document* edit_document(std::string_view given) {
  if (current_document) {
    commit_current_line();
    previous_document = current_document;
  }
  if (given.empty()) {
    error_number = ERR_BAD_FILE_NAME;
    return nullptr;
  }
  // A folder or a pattern is listed, never opened as a document.
  if (given[0] != '?' && !is_work_name(given) && file_hooks.is_folder_or_pattern &&
      file_hooks.is_folder_or_pattern(given) != 0)
    return file_hooks.list_folder(given) == 0 ? current_document : nullptr;
  // One file is one document however its name was spelled.
  std::string name(given);
  if (!check_file_name(name)) return nullptr;
  if (Document* open = find_document_by_name(name)) {
    switch_document(open);
    return open;
  }
  return load_document(name);
}

namespace {

// A folder or a wildcard pattern opens as a listing; work names (".DIR")
// and tagged names ("?" and a tag) never do.
bool opens_as_listing(std::string_view name) {
  if (name.empty() || name[0] == '?') return false;
  if (name[0] == '.' && name.size() > 1 && name[1] != '.' && name[1] != '/') return false;
  return file_hooks.is_folder_or_pattern && file_hooks.is_folder_or_pattern(name) != 0;
}

void fill_key_listing(Document& doc) {
  const std::string listing = definitions_listing();
  bool first = true;
  for (std::size_t start = 0; start < listing.size();) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const int length = static_cast<int>(std::min<std::size_t>(end - start, LINE_MAX_LENGTH));
    if (first) replace_line(doc, listing.data() + start, length);
    else append_line(doc, listing.data() + start, length);
    first = false;
    start = end + 1;
  }
  // The cursor waits at the bottom, in the command line as it was.
  const int last = std::max(0, doc.line_count - 1);
  seek_line(doc, last);
  doc.current_line = last;
  doc.cursor_row = std::min(last, std::max(0, editor_host().window_text_rows() - 2));
  doc.cursor_column = 0;
  load_current_line(doc);
}

}  // namespace

int cmd_edit(const char* text, int length) {
  if (length < 0 && text && opens_as_listing(text)) return file_hooks.list_folder(text);
  if (length < 0) return edit_document(text ? std::string_view(text) : std::string_view()) ? 0 : -1;
  const ArgumentFrame* frame = current_arguments;
  if (!frame || frame->count <= 1) {
    // No name: the next document of the ring.
    if (current_document) {
      commit_current_line();
      previous_document = current_document;
      if (current_document->next && current_document->next != current_document)
        switch_document(current_document->next);
      if (current_document->name == ".MEMORY_DIR" && file_hooks.refresh_memory_dir)
        file_hooks.refresh_memory_dir(nullptr, -1);
    }
    return 0;
  }
  // With exactly two arguments the second may be a setting of this load:
  // TABS (no tab expansion), /TAB=n (tab width) or a number (wrap width).
  // Otherwise the name is the first word, or the whole rest of the line
  // when more words follow, so that names with blanks open.
  const FileOptions saved = file_options;
  std::string name;
  if (frame->count == 3) {
    const std::string setting = argument_text(2) ? argument_text(2) : "";
    const auto upper4 = platform::fold_case(setting.substr(0, 4));
    if (upper4 == "tabs") {
      file_options.tab_expand = false;
    } else if (platform::fold_case(setting.substr(0, 5)) == "/tab=") {
      file_options.load_tab_width = std::max(1, std::atoi(setting.c_str() + 5));
    } else if (!setting.empty() && std::isdigit(static_cast<unsigned char>(setting[0]))) {
      file_options.wrap_width = std::atoi(setting.c_str());
    } else if (const char* rest = argument_text(10)) {
      name = rest;
    }
    if (name.empty() && argument_text(1)) name = argument_text(1);
  } else if (const char* word = frame->count == 2 ? argument_text(1) : argument_text(10)) {
    name = word;
  }
  int result = -1;
  const bool key_listing = name == ".KEYDEFS";
  // The key listing is rebuilt each time it is opened, so it shows the
  // definitions as they are now.
  if (key_listing) free_document(find_document_by_name(name));
  name = edit_command_name(name);
  if (name.empty()) error_number = ERR_BAD_FILE_NAME;
  else if (opens_as_listing(name)) result = file_hooks.list_folder(name);
  else result = edit_document(name) ? 0 : -1;
  file_options = saved;
  if (result == 0 && key_listing) fill_key_listing(*current_document);
  else if (result == 0 && name == ".UNDO") result = list_undo_journal();
  return result;
}
