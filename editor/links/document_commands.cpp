#include "editor/links/document_commands.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/command/arguments.h"
#include "editor/command/big5_strings.h"
#include "editor/command/command_table.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/macro_quote.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_file.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_ranges.h"
#include "editor/document/line_store.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/links/file_encoding.h"
#include "editor/links/file_hooks.h"
#include "editor/links/file_messages.h"
#include "editor/links/file_type.h"
#include "platform/codec.h"
#include "platform/file_stamp.h"
#include "platform/folders.h"
#include "platform/paths.h"

std::int32_t exist_flag = 0;
std::int32_t path_exist_flag = 0;
std::int32_t in_memory_flag = 0;

namespace {

bool file_exists(const std::string& name) {
  struct stat st;
  return ::stat(platform::name_to_system(name).c_str(), &st) == 0;
}

// The caller's text, or the rest of the command line.
std::string name_argument(const char* text, int length) {
  if (length < 0) return text ? text : "";
  const char* rest = argument_text(ARGUMENT_REST);
  return rest ? rest : "";
}

}  // namespace

void register_document_file_variables() {
  bind_system_variable("Exist", &exist_flag);
  bind_system_variable("PathExist", &path_exist_flag);
  bind_system_variable("InMemory", &in_memory_flag);
}

int cmd_prev_file(const char*, int) {
  if (!current_document || document_count <= 1) return 0;
  commit_current_line();
  switch_document(current_document->prev);
  // The list of open documents is shown as it is now.
  if (current_document->name == ".MEMORY_DIR" && file_hooks.refresh_memory_dir)
    file_hooks.refresh_memory_dir(nullptr, -1);
  return 0;
}

int cmd_last_edit(const char*, int) {
  if (!previous_document || !current_document) return 0;
  commit_current_line();
  Document* left = current_document;
  switch_document(previous_document);
  previous_document = left;
  return 0;
}

int cmd_n(const char* text, int length) {
  const std::string name = name_argument(text, length);
  if (!current_document || name.empty() || name == ".UNDO") {
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  const bool work = is_work_name(name);
  if (!work) {
    // A name must be usable as a file: not a folder, its folder existing.
    std::error_code ec;
    const std::filesystem::path p(platform::name_to_system(name));
    const std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : ".";
    if (std::filesystem::is_directory(p, ec) || !std::filesystem::is_directory(folder, ec)) {
      error_number = ERR_BAD_FILE_NAME;
      return 0;
    }
  }
  std::string full = name;
  if (!work && !check_file_name(full)) return 0;
  if (Document* other = find_document_by_name(full); other && other != current_document) {
    error_number = ERR_NAME_ALREADY_OPEN;
    return -1;
  }
  commit_current_line();
  current_document->name = full;
  // The file named is the one a save now writes, as it is now.
  current_document->file_stamp = work ? platform::FileStamp{} : platform::file_stamp(platform::name_to_system(full));
  if (work) current_document->flags &= ~DOC_MODIFIED;
  editor_host().redraw_window();
  return 0;
}

namespace {

// Says in a box what a message of the file commands says about a file and
// one of its lines.
void tell_about_line(int message, std::string_view name, int line) {
  char text[1024];
  const std::string shown(name);
  format_text(text, sizeof text, message_file_text(message), {shown.c_str(), line});
  editor_host().message_box_ok(text, "");
}

const char* encoding_name(FileEncoding encoding) { return encoding == FileEncoding::Gb ? "GB" : "UTF-8"; }

}  // namespace

int insert_file_into_document(std::string_view name) {
  Document* doc = current_document;
  if (!doc) return 0;
  const std::string path = platform::name_to_system(name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  // The file is read as [e] reads it: the text test first (a file that is
  // no text is not inserted), then its encoding converted to Big5.
  TextFileForm form;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    const TextProbe probe = probe_text_file(path, st.st_size, form);
    if (probe == TextProbe::Unreadable) {
      error_number = ERR_BAD_FILE_NAME;
      return -1;
    }
    if (probe == TextProbe::NotText) {
      const std::string what = why_not_text(path);
      editor_host().message_box_ok(std::string(name) + ": " + message_file_text(ERR_INSERT_NOT_TEXT) +
                                       (what.empty() ? "" : " (" + platform::utf8_to_big5(what) + ")"),
                                   "");
      error_number = ERR_INSERT_NOT_TEXT;
      return -1;
    }
  }
  // The file is read into a carrier whose blocks are then linked in after
  // the current line as one undoable step.
  Document* carrier = new_document_record();
  if (!carrier) {
    error_number = ERR_OUT_OF_MEMORY;
    return -1;
  }
  int lossy_line = 0, unconvertible_line = 0;
  if (read_file_in_its_form(*carrier, path, form, lossy_line, &unconvertible_line) != 0) {
    free_document_record(carrier);
    return -1;
  }
  // A character without a Big5 code (it would go in as "?" or a white
  // square) is never put in: a paste refuses it too.
  if (unconvertible_line > 0) {
    free_document_record(carrier);
    tell_about_line(MSG_INSERT_NOT_BIG5_LINE, name, unconvertible_line);
    error_number = ERR_INSERT_NOT_BIG5;
    return -1;
  }
  const int lines = carrier->line_count;
  const FileEncoding encoding = carrier->encoding;
  const int long_line = carrier->first_long_line;
  const int long_message = !carrier->long_line_by_tab      ? MSG_INSERT_LONG_LINE
                           : carrier->long_line_tab_dropped ? MSG_INSERT_TAB_DROPPED
                                                            : MSG_INSERT_TAB_LINE;
  const int dropped_line = carrier->first_dropped_line;
  commit_current_line();
  const int r = insert_document_after_current_line(carrier);
  free_document_record(carrier);
  if (r < 0) {
    if (error_number == 0) error_number = ERR_OUT_OF_MEMORY;
    return -1;
  }
  // What the text lost or gained on its way in is said, the first such
  // line first, as [e] says it of a file it opens read-only.
  if (dropped_line > 0 && (long_line == 0 || dropped_line <= long_line))
    tell_about_line(MSG_INSERT_DROPPED_BYTES, name, dropped_line);
  else if (long_line > 0)
    tell_about_line(long_message, name, long_line);
  if (encoding != FileEncoding::Big5) {
    char text[1024];
    const std::string shown(name);
    format_text(text, sizeof text, message_file_text(MSG_INSERTED_CONVERTED), {shown.c_str(), lines, encoding_name(encoding)});
    // A run without a window prints it, as it prints the boxes above.
    if (editor_host().can_ask_user()) cmd_message(text, -1);
    else editor_host().message_box_ok(text, "");
  }
  return 0;
}

int cmd_insert(const char* text, int length) {
  command_results.error = 0;
  commit_current_line();
  std::string name;
  if (length < 0) {
    name = text ? text : "";
  } else if (argument_count() <= 1) {
    if (!editor_host().ask_line(message_file_text(MSG_INSERT_FILE_PROMPT), 80, name)) return -1;
  } else {
    name = name_argument(text, length);
  }
  if (name.empty()) {
    error_number = ERR_BAD_FILE_NAME;
    command_results.error = 1;
    return -1;
  }
  const int r = insert_file_into_document(name);
  if (r != 0) command_results.error = 1;
  return r;
}

int cmd_exist(const char* text, int length) {
  const std::string name = name_argument(text, length);
  const bool found = !name.empty() && file_exists(name);
  if (length < 0) return found ? 1 : 0;
  bool in_program_folder = false, on_path = false;
  const bool relative = !name.empty() && name[0] != '.' && name[0] != '/';
  if (!found && relative) {
    in_program_folder = !platform::find_in_folder(platform::program_folder(), platform::name_to_system(name)).empty();
    if (!in_program_folder) {
      const char* path = std::getenv("PATH");
      std::string folders = path ? path : "";
      std::size_t at = 0;
      while (!on_path && at <= folders.size()) {
        std::size_t end = folders.find(':', at);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(at, end - at);
        if (!folder.empty() && folder[0] == '/') on_path = file_exists(folder + "/" + name);
        at = end + 1;
      }
    }
  }
  exist_flag = found || in_program_folder ? 1 : 0;
  path_exist_flag = found || in_program_folder || on_path ? 1 : 0;
  in_memory_flag = !name.empty() && find_document_by_name(full_document_name(name)) ? 1 : 0;
  return exist_flag;
}

Document* open_fresh_document(std::string_view name) {
  if (Document* old = find_document_by_name(name)) {
    Document* predecessor = old->prev != old ? old->prev : nullptr;
    if (old == current_document) line_changed = false;
    if (workview_document_removed) workview_document_removed(old->name);
    free_document(old);
    if (predecessor) switch_document(predecessor);
  }
  Document* doc = edit_document(name);
  if (doc) doc->flags &= ~DOC_IN_COMMAND_LINE;
  return doc;
}

int check_files_changed_on_disk() {
  if (!current_document) return 0;
  const std::string kept = current_document->name;
  std::vector<std::string> changed;
  Document* doc = current_document;
  do {
    if (!doc->is_work_document()) {
      // Any change counts, an older time too (cp -p, tar x, a restore put
      // an earlier copy back); a file that is gone has nothing to load.
      const platform::FileStamp now = platform::file_stamp(platform::name_to_system(doc->name));
      if (now.exists && now != doc->file_stamp && now != doc->noticed_stamp) {
        // Offered once whatever the answer; the document's own stamp stays
        // as it was read, so that a save after No still asks.
        doc->noticed_stamp = now;
        if (changed.size() < 256) changed.push_back(doc->name);
      }
    }
    doc = doc->next;
  } while (doc && doc != current_document);
  int reloaded = 0;
  for (const std::string& name : changed) {
    Document* d = find_document_by_name(name);
    if (!d) continue;
    // The engine's texts are Big5, as the host shows them.
    static const std::string question = platform::utf8_to_big5(" 已經更新，是否要載入新的？");
    static const std::string caption = platform::utf8_to_big5("更新通知");
    if (!editor_host().ask_yes_no(name + question, caption)) continue;
    d->name = ".tmpquit";
    d->flags &= ~DOC_MODIFIED;
    if (d == current_document) line_changed = false;
    run_macro(("[e " + quote_macro_argument(name) + "]").c_str());
    run_macro("[q .tmpquit]");
    ++reloaded;
  }
  if (reloaded > 0 && find_document_by_name(kept)) edit_document(kept);
  return reloaded;
}

void open_dropped_files(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // A dropped name becomes one quoted word; one that cannot be quoted
    // safely is opened directly rather than pasted into the macro.
    if (auto word = quote_macro_word(name)) run_macro(("[e " + *word + "]").c_str());
    else edit_document(name);
  }
  editor_host().redraw_window();
}
