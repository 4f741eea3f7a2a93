#include "editor/links/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/document_ring.h"
#include "editor/links/file_messages.h"
#include "editor/links/command_targets.h"
#include "editor/links/document_links.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
#include "platform/codec.h"
#include "platform/file_stamp.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace {

namespace fs = std::filesystem;

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string source_name(const std::string& word) {
  if (word == "." && current_document) return current_document->name;
  return word;
}

std::string target_name(const std::string& source, std::string target) {
  std::error_code ec;
  if (target == ".") return base_name(source);
  if (!target.empty() && target.back() == '/') return target + base_name(source);
  if (fs::is_directory(platform::name_to_system(target), ec)) return target + "/" + base_name(source);
  return target;
}

// Words 1 and 2 of a typed command, or false with error 79.
bool two_words(const char* detail, std::string& first, std::string& second) {
  const char* a = argument_count() == 3 ? argument_text(1) : nullptr;
  std::string one = a ? a : "";
  const char* b = argument_count() == 3 ? argument_text(2) : nullptr;
  if (one.empty() || !b || !*b) {
    set_error_detail(detail);
    error_number = ERR_BAD_COMMAND;
    return false;
  }
  first = one;
  second = b;
  return true;
}

// A command's name as reports show it.
std::string_view command_word(bool move) { return move ? "move" : "copy"; }

// The system's reason for a failure, as a report shows it.
std::string system_reason(int err) { return platform::name_from_system(platform::system_reason(err)); }

// Opens the source of a copy or move, which must be a plain file; a
// missing one, a folder, a device or a FIFO (never waited on) is named
// with the reason, as a target that cannot be written is. -1 then.
int open_source(bool move, const std::string& source) {
  std::string error;
  const int in = platform::open_regular_file(platform::name_to_system(source), error);
  if (in >= 0) return in;
  const int err = errno;
  report_write_failure(command_word(move), source,
                       err == ENXIO ? platform::utf8_to_big5("不是一般檔案（裝置、管道或 socket）") : system_reason(err));
  return -1;
}

// Copies the plain file source onto target as a save writes it, with no
// permission the source lacks: a private file's copy stays private.
bool copy_whole_file(bool move, const std::string& source, const std::string& target) {
  const int in = open_source(move, source);
  if (in < 0) return false;
  struct stat st {};
  platform::AtomicFileWriter out(platform::name_to_system(target));
  const bool ok = ::fstat(in, &st) == 0 && out.narrow_mode(st.st_mode & 0777) && out.copy_from(in) && out.commit();
  ::close(in);
  if (!ok) report_write_failure(command_word(move), target, platform::name_from_system(out.error()));
  return ok;
}

// What a move's rename would put its source in place of: nothing, a link
// (replaced, as mv replaces it), or a plain file this user may write. A
// write-protected file, a device, FIFO or socket is refused, as a copy
// refuses it.
bool may_replace_by_rename(const std::string& target) {
  struct stat st {};
  const std::string to = platform::name_to_system(target);
  if (::lstat(to.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return true;
  if (!S_ISREG(st.st_mode)) {
    report_write_failure("move", target, platform::utf8_to_big5("不是一般檔案（裝置、管道或 socket）"));
    return false;
  }
  if (::access(to.c_str(), W_OK) != 0) {
    report_write_failure("move", target, system_reason(errno));
    return false;
  }
  return true;
}

// The folder of a name ("." for a bare one), as the system names it.
std::string folder_of(const std::string& system_name) {
  const fs::path parent = fs::path(system_name).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// A rename the system refused: where it was a folder that may not be
// changed (the source's or the target's), that folder is named, not the
// target that merely could not be made.
void report_move_refusal(const std::string& source, const std::string& target, int err) {
  if (err == EACCES || err == EPERM || err == EROFS) {
    for (const std::string& name : {source, target}) {
      const std::string folder = folder_of(platform::name_to_system(name));
      if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        report_write_failure("move", platform::name_from_system(folder), system_reason(errno));
        return;
      }
    }
  }
  report_write_failure("move", target, system_reason(err));
}

// The last step of a move across file systems: the source goes. A source
// that cannot be removed (its folder read-only or not the user's) means
// the move did not happen as asked: the source stays and is named with
// the reason, and so is the copy, which stays as well, as mv leaves it.
bool remove_moved_source(const std::string& source, const std::string& target) {
  if (::unlink(platform::name_to_system(source).c_str()) == 0) return true;
  const int err = errno;
  const std::string folder = folder_of(platform::name_to_system(source));
  report_write_failure("move", source,
                       system_reason(err) + " (" + platform::name_from_system(folder) +
                           platform::utf8_to_big5(")；來源沒有移走，複製的 ") + target + platform::utf8_to_big5(" 留著"));
  return false;
}

}  // namespace

int copy_file_command(const char* source_word, const char* target_word, bool move) {
  command_results.error = 0;
  const std::string source = source_name(source_word ? source_word : "");
  const std::string target = target_name(source, target_word ? target_word : "");
  const std::string from = platform::name_to_system(source), to = platform::name_to_system(target);
  bool ok = !source.empty() && !target.empty();
  if (ok) {
    const int in = open_source(move, source);
    ok = in >= 0;
    if (ok) ::close(in);
  }
  // Two names of one file (the same name, a hard link) are refused as cp
  // and mv refuse them: a copy would empty the file, a move does nothing.
  ok = ok && may_write_target(command_word(move), target, source);
  if (ok && move) {
    // A rename moves within one file system; elsewhere the file is copied,
    // then the source goes.
    ok = may_replace_by_rename(target);
    if (ok && std::rename(from.c_str(), to.c_str()) != 0) {
      const int err = errno;
      if (err == EXDEV) {
        ok = copy_whole_file(move, source, target) && remove_moved_source(source, target);
      } else {
        report_move_refusal(source, target, err);
        ok = false;
      }
    }
  } else if (ok) {
    ok = copy_whole_file(move, source, target);
  }
  if (!ok) {
    set_command_error(move ? ERR_MOVE_FAILED : ERR_COPY_FAILED, 1);
    return error_number != 0 ? -1 : 0;
  }
  set_pending_message(move ? MSG_FILE_MOVED : MSG_FILE_COPIED);
  return 0;
}

int cmd_copy(const char* text, int length) {
  const bool move = length >= 0 && text && text[0] == 'm';
  std::string source, target;
  if (!two_words(move ? "[move]" : "[copy]", source, target)) return -1;
  return copy_file_command(source.c_str(), target.c_str(), move);
}

int cmd_rename(const char*, int) {
  std::string source, target;
  if (!two_words("[rename]", source, target)) return -1;
  command_results.error = 0;
  source = source_name(source);
  const std::string from = platform::name_to_system(source), to = platform::name_to_system(target);
  // The open documents read from the file renamed follow it, so that
  // their next save writes it under its new name, not the old one again.
  std::vector<Document*> following;
  struct stat renamed {};
  if (::lstat(from.c_str(), &renamed) == 0 && S_ISREG(renamed.st_mode) && first_document) {
    Document* doc = first_document;
    do {
      struct stat st {};
      if (!doc->is_work_document() && ::lstat(platform::name_to_system(doc->name).c_str(), &st) == 0 &&
          st.st_dev == renamed.st_dev && st.st_ino == renamed.st_ino)
        following.push_back(doc);
      doc = doc->next;
    } while (doc && doc != first_document);
  }
  // A rename never replaces another file.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    for (Document* doc : following) {
      doc->name = full_document_name(target);
      doc->file_stamp = platform::file_stamp(to);
    }
    if (!following.empty()) editor_host().update_title();
    set_pending_message(MSG_FILE_RENAMED);
    return 0;
  }
  const int err = errno;
  switch (err) {
    case ENOENT: case ENOTDIR: error_number = ERR_RENAME_NO_FILE; break;
    case EXDEV: error_number = ERR_RENAME_OTHER_DRIVE; break;
    case EACCES: case EPERM: case EEXIST: case ENOTEMPTY: error_number = ERR_RENAME_DENIED; break;
    default: error_number = ERR_CANNOT_WRITE_FILE; break;  // still reported
  }
  report_write_failure("rename", source, system_reason(err));
  command_results.error = 1;
  return -1;
}
