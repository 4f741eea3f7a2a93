#include "editor/links/command_targets.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "editor/document/document_ring.h"
#include "editor/links/file_hooks.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/link_target.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

// Two names of one file: the same inode, or, where neither is there yet,
// the same place once the links are followed.
bool same_file(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  const bool has_a = ::stat(a.c_str(), &sa) == 0, has_b = ::stat(b.c_str(), &sb) == 0;
  if (has_a || has_b) return has_a && has_b && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ec_a, ec_b;
  const fs::path ca = fs::weakly_canonical(platform::link_target(a), ec_a);
  const fs::path cb = fs::weakly_canonical(platform::link_target(b), ec_b);
  return !ec_a && !ec_b && ca == cb;
}

// The open document whose file target is, if any.
const Document* open_document_of(const fs::path& target) {
  const Document* doc = first_document;
  if (!doc) return nullptr;
  do {
    if (!doc->name.empty() && !doc->is_work_document() && same_file(platform::name_to_system(doc->name), target))
      return doc;
    doc = doc->next;
  } while (doc && doc != first_document);
  return nullptr;
}

}  // namespace

void report_write_failure(std::string_view command, const std::string& target, std::string_view reason) {
  report_file_failure(command, target, reason);
}

bool may_write_target(std::string_view command, const std::string& target, const std::string& source) {
  const fs::path to = platform::name_to_system(target);
  if (!source.empty() && same_file(platform::name_to_system(source), to)) {
    report_write_failure(command, target, platform::utf8_to_big5("與來源是同一個檔案，不寫入"));
    return false;
  }
  // What a save refuses, every command refuses, also one whose file a
  // program of its own writes: a device, FIFO or socket (a write would
  // wait for ever or go astray) and a file this user may not write.
  struct stat st {};
  if (::stat(to.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      report_write_failure(command, target, platform::name_from_system(std::strerror(EISDIR)));
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      report_write_failure(command, target, platform::utf8_to_big5("不是一般檔案（裝置、管道或 socket），不寫入"));
      return false;
    }
    if (::access(to.c_str(), W_OK) != 0) {
      report_write_failure(command, target, platform::name_from_system(std::strerror(errno)));
      return false;
    }
  }
  if (const Document* doc = open_document_of(to)) {
    // The command would replace the text the document was read from while
    // the document stays open as it was: only the user may let that be.
    const std::string question = target + platform::utf8_to_big5(" 是開啟中的文件 ") + doc->name +
                                 platform::utf8_to_big5(" 的檔案，要寫入覆蓋它嗎？");
    if (editor_host().can_ask_user() && editor_host().ask_yes_no(question, std::string("[") + std::string(command) + "]"))
      return true;
    report_write_failure(command, target, platform::utf8_to_big5("是開啟中文件的檔案，不寫入"));
    return false;
  }
  return true;
}

bool write_command_file(std::string_view command, const std::string& target, std::string_view bytes,
                        const std::string& source) {
  if (!may_write_target(command, target, source)) return false;
  // An open document's file written over (the user let it be) is backed
  // up first, as a save of the document would back it up: the text it was
  // read from stays in the backups. As with a save that renames its new
  // file into place, a backup that cannot be made does not stop it.
  if (open_document_of(platform::name_to_system(target)) && file_hooks.make_backup_copy)
    file_hooks.make_backup_copy(target);
  std::string error;
  if (!platform::write_file_atomically(platform::name_to_system(target), bytes, &error)) {
    report_write_failure(command, target, platform::name_from_system(error));
    return false;
  }
  return true;
}
