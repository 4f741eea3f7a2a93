#include "editor/autosave/auto_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/autosave/auto_backup.h"
#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/document/current_line.h"
#include "editor/document/document_file.h"
#include "editor/document/page_pool.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/core/host.h"
#include "editor/links/document_commands.h"
#include "editor/links/document_links.h"
#include "editor/links/file_encoding.h"
#include "editor/links/save_quit.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/held_folder.h"
#include "platform/paths.h"

std::uint64_t last_autosave_tick = 0;

namespace {

namespace fs = std::filesystem;

constexpr int MSG_RECOVERY_QUESTION = 118;

bool is_ftp_name(const std::string& name) {
  return name.size() >= 6 && platform::equals_ignore_case(std::string_view(name).substr(0, 6), "FTP://");
}

constexpr char LIST_NAME[] = "AUTOSAVE.PRO";
constexpr char LOCK_NAME[] = "AUTOSAVE.LCK";

// The copies of one editor and their recovery list belong to that editor
// alone: they live in a folder of its own, whose lock file it holds locked
// (flock) while it runs. Several editors with one settings folder (a window
// and batch runs) so never touch each other's copies, and a lock that can
// be taken tells an editor that ended from one that runs.
struct Session {
  fs::path folder;  // the list and the lock, in the settings folder's AUTOSAVE
  int lock = -1;    // the lock file, held locked
};
Session own;                   // made by this editor's first pass with a copy
std::vector<Session> adopted;  // of editors that ended, taken at the start

// Every editor's folder is in here (the system's form).
fs::path recovery_root() { return platform::settings_folder() / "AUTOSAVE"; }

// The folder the copies go to, as [set autosave] named it, and within it
// this editor's own.
std::string copies_folder() { return editor_options.autosave_folder; }
std::string own_copies_folder() { return copies_folder() + "/" + own.folder.filename().string(); }

// A name as one word of the recovery list: in double quotes, a double
// quote inside it doubled.
std::string list_word(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The name with the extension of its base name replaced by ".BAK".
std::string bak_name(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".BAK";
  return name.substr(0, dot) + ".BAK";
}

// The copy's name in the auto-save folder: the name's last part (a remote
// name's part after its last "/", with "@" before a leading dot). A second
// document whose name ends alike gets "~2" (and so on) before its
// extension, so no copy ever replaces another.
std::string copy_name(const std::string& name, std::set<std::string>& taken) {
  std::string base = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
  if (is_ftp_name(name) && !base.empty() && base[0] == '.') base = "@" + base;
  if (base.empty()) base = "NONAME";
  std::string candidate = base;
  for (int n = 2; taken.count(platform::fold_case(candidate)) || platform::equals_ignore_case(candidate, LIST_NAME) ||
                  platform::equals_ignore_case(candidate, LOCK_NAME);
       ++n) {
    const std::size_t dot = base.rfind('.');
    const std::string suffix = "~" + std::to_string(n);
    candidate = dot == std::string::npos || dot == 0 ? base + suffix : base.substr(0, dot) + suffix + base.substr(dot);
  }
  taken.insert(platform::fold_case(candidate));
  return candidate;
}

// A document with no text at all is never copied.
bool has_text(Document& doc) {
  if (doc.line_count > 1) return true;
  if (&doc == current_document) commit_current_line();
  return doc.total_bytes > 0 && doc.line_count == 1 && [&] {
    const int keep = doc.current_line;
    seek_line(doc, 0);
    const unsigned char* r = current_record(doc);
    const bool any = r && LineRecord::read(r).length > 0;
    seek_line(doc, keep);
    return any;
  }();
}

// The copies folder named last as not used, so that it is said once.
std::string refused_folder_said;

// Says once that the copies folder cannot be used, and why.
void say_folder_refused(const std::string& error) {
  if (error == refused_folder_said) return;
  refused_folder_said = error;
  const std::string folder = platform::name_to_system(copies_folder());
  const std::string reason = error.rfind(folder + ": ", 0) == 0 ? error.substr(folder.size() + 2) : error;
  report_file_failure("autosave", copies_folder(), platform::name_from_system(reason));
}

// The folder the copies go to and, within it, this editor's own: both the
// user's alone, checked through their descriptors (a folder of another
// user's, a link or a folder others may write is not used), made when
// missing. The copies are written through own_copies, so that a folder
// swapped in on its path later takes nothing.
bool open_copies_folder(platform::HeldFolder& own_copies) {
  platform::HeldFolder copies;
  std::string error;
  if (!platform::open_own_folder(platform::name_to_system(copies_folder()), copies, error,
                                 platform::OwnFolder::Private) ||
      !platform::open_own_folder(copies, own.folder.filename().string(), own_copies, error,
                                 platform::OwnFolder::Private)) {
    say_folder_refused(error);
    return false;
  }
  refused_folder_said.clear();
  return true;
}

// Writes the document's text into name in the held folder: a new file, the
// user's alone from its first byte, put in place once whole.
bool write_copy(Document& doc, const platform::HeldFolder& folder, const std::string& name) {
  if (check_page_frames() != 0) return false;
  platform::AtomicFileWriter out(folder, platform::name_to_system(name), platform::FileAccess::Private);
  if (!out.ok()) return false;
  cookie_io_functions_t io {};
  io.write = [](void* cookie, const char* data, std::size_t n) -> ssize_t {
    return static_cast<platform::AtomicFileWriter*>(cookie)->write(std::string_view(data, n)) ? static_cast<ssize_t>(n)
                                                                                               : -1;
  };
  std::FILE* sink = ::fopencookie(&out, "w", io);
  if (!sink) return false;
  const SaveEncoder encode = doc.encoding == FileEncoding::Big5 ? nullptr : encode_document_bytes;
  const bool written = write_document_file(doc, sink, encode) == 0;
  const bool flushed = std::fclose(sink) == 0;
  return written && flushed && out.commit();
}

// Removes the plain files of this user's in a folder of the user's alone
// (checked through its descriptor) that `which` names, and then the folder
// itself once it is empty. Nothing else is touched: no link, no folder, no
// file of another user's, nothing outside the folder.
void remove_own_files(const fs::path& folder, const std::function<bool(const std::string&)>& which,
                      bool remove_folder = true) {
  platform::HeldFolder held;
  std::string error;
  if (!platform::open_own_folder(folder, held, error, platform::OwnFolder::Private, false)) return;
  std::vector<std::string> names;
  if (const int fd = held.open_for_reading(); fd >= 0) {
    if (DIR* dir = ::fdopendir(fd)) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && which(name)) names.push_back(name);
      }
      ::closedir(dir);
    } else {
      ::close(fd);
    }
  }
  for (const std::string& name : names) platform::remove_own_file(held, name);
  if (remove_folder) platform::remove_own_empty_folder(folder);
}

// The lock of a folder's lock file (the folder open as dir_fd, or by path
// with AT_FDCWD), taken without waiting: -1 when another editor holds it
// (that editor runs), the file cannot be made, or it is no plain file of
// the user's.
int take_lock(int dir_fd, const fs::path& folder) {
  const fs::path name = dir_fd == AT_FDCWD ? folder / LOCK_NAME : fs::path(LOCK_NAME);
  const int fd = ::openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// This editor's own folder, made on first use: it is made under a hidden
// name, locked, and only then given its name, so that no other editor ever
// sees it unlocked.
bool make_own_session() {
  if (own.lock >= 0) return true;
  const fs::path root = recovery_root();
  if (!platform::make_private_folder(root)) return false;
  std::string made = (root / ".new-XXXXXX").string();
  if (!::mkdtemp(made.data())) return false;
  const fs::path named = root / fs::path(made).filename().string().substr(5);
  std::error_code ec;
  const int fd = take_lock(AT_FDCWD, made);
  if (fd < 0 || ::rename(made.c_str(), named.c_str()) != 0) {
    if (fd >= 0) ::close(fd);
    fs::remove_all(made, ec);
    return false;
  }
  own = Session{named, fd};
  return true;
}

// The words of one recovery line: each "[keyword word word]" becomes
// {keyword, words...}; a quoted word ends at a single quote.
std::vector<std::vector<std::string>> parse_recovery_line(const std::string& line) {
  std::vector<std::vector<std::string>> commands;
  std::size_t i = 0;
  while ((i = line.find('[', i)) != std::string::npos) {
    ++i;
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    while (i < line.size() && line[i] != ']') {
      const char c = line[i];
      if (c == '"') {
        ++i;
        word.clear();
        while (i < line.size()) {
          if (line[i] == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
              word += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          word += line[i++];
        }
        words.push_back(word);
        word.clear();
        in_word = false;
        continue;
      }
      if (c == ' ') {
        if (in_word) words.push_back(word);
        word.clear();
        in_word = false;
      } else {
        word += c;
        in_word = true;
      }
      ++i;
    }
    if (in_word) words.push_back(word);
    if (!words.empty()) commands.push_back(words);
  }
  return commands;
}

// The recovered text takes the user's name: a save writes the user's
// file, not the auto-save copy that a normal end removes. The file opened
// by that name at the start (as it is on disk, which recovery has kept)
// gives way to it; one with changes of its own keeps the name, and the
// recovered text then stays a modified document under the copy's name.
void rename_current(const std::string& name) {
  Document* recovered = current_document;
  if (!recovered) return;
  if (is_ftp_name(name)) {
    if (!find_document_by_name(name)) recovered->name = name;
    return;
  }
  if (Document* opened = find_document_by_name(full_document_name(name));
      opened && opened != recovered && !is_document_modified(opened)) {
    if (workview_document_removed) workview_document_removed(opened->name);
    free_document(opened);
    switch_document(recovered);
  }
  error_number = 0;
  cmd_n(name.c_str(), -1);
  error_number = 0;
}

// What recovery did with the files on disk: "name" kept as "copy" (an
// empty copy when it could not be kept), for the user to be told.
struct KeptVersion {
  std::string name, copy;
};

// A recovery list's [copy NAME NAME.BAK] keeps the file on disk before the
// recovered text takes its name. The copy goes to the state folder under a
// name of its own, never to the second name: a file of that name may be
// the user's own.
void run_recovery_command(const std::vector<std::string>& c, std::vector<KeptVersion>& kept) {
  const std::string& keyword = c[0];
  if (keyword == "copy" && c.size() == 3) {
    std::error_code ec;
    if (fs::is_regular_file(platform::name_to_system(c[1]), ec)) kept.push_back({c[1], keep_disk_version(c[1])});
  } else if (keyword == "e" && c.size() == 2) {
    edit_document(c[1]);
  } else if (keyword == "n" && c.size() == 2) {
    rename_current(c[1]);
  } else if (keyword == "q" && c.size() == 2) {
    if (Document* doc = find_document_by_name(c[1])) {
      free_document(doc);
      if (current_document) switch_document(current_document);
    }
  }
  error_number = 0;
}

// Says where the files on disk went before the recovered texts took their
// names (and which could not be kept: a later save still backs them up).
void tell_kept_versions(const std::vector<KeptVersion>& kept) {
  if (kept.empty()) return;
  // 磁碟上的原檔已另存，還原的文字尚未存檔：
  std::string text = platform::utf8_to_big5("磁碟上的原檔已另存，還原的文字尚未存檔：");
  for (const KeptVersion& k : kept) {
    text += "\n" + k.name;
    // 另存為 / 無法另存
    text += k.copy.empty() ? platform::utf8_to_big5(" 無法另存") : platform::utf8_to_big5(" 另存為 ") + k.copy;
  }
  editor_host().message_box_ok(text, platform::utf8_to_big5("檔案自動還原"));
}

// The command lines of a recovery list (its "def" line left out).
std::vector<std::string> recovery_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("def ", 0) != 0) lines.push_back(std::move(line));
  }
  return lines;
}

// A copy a recovery list names is one an editor made: a plain file of the
// user's (no link) in a folder of the user's alone that bears the name of
// the editor's own folder. Nothing else is offered, opened or removed.
bool is_own_copy(const std::string& copy, const std::string& session_id) {
  const fs::path path = platform::name_to_system(copy);
  if (!path.is_absolute() || path.parent_path().filename() != session_id) return false;
  platform::HeldFolder folder;
  std::string error;
  if (!platform::open_own_folder(path.parent_path(), folder, error, platform::OwnFolder::Private, false)) return false;
  struct stat st {};
  return ::fstatat(folder.fd(), path.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         st.st_uid == ::geteuid();
}

// The copies a recovery list names: the word of each [e] that a [n]
// follows.
std::vector<std::string> listed_copies(const std::string& bytes) {
  std::vector<std::string> copies;
  for (const std::string& line : recovery_lines(bytes)) {
    const auto commands = parse_recovery_line(line);
    for (std::size_t i = 0; i + 1 < commands.size(); ++i)
      if (commands[i].size() == 2 && commands[i][0] == "e" && commands[i + 1][0] == "n") copies.push_back(commands[i][1]);
  }
  return copies;
}

// Removes an editor's copies, its list and its folder, and lets its lock
// go. Only copies in a folder of the session's own name are removed (the
// copies folder of [set autosave] holds one such folder for each editor),
// and only files of the user's there (see remove_own_files).
void remove_session(Session& session) {
  const std::string id = session.folder.filename().string();
  std::string bytes;
  if (platform::read_whole_file(session.folder / LIST_NAME, bytes)) {
    std::set<fs::path> folders;
    std::set<std::string> copies;
    for (const std::string& copy : listed_copies(bytes)) {
      const fs::path path = platform::name_to_system(copy);
      if (path.parent_path().filename() != id) continue;
      folders.insert(path.parent_path());
      copies.insert(path.string());
    }
    for (const fs::path& folder : folders)
      remove_own_files(folder, [&](const std::string& name) { return copies.count((folder / name).string()) > 0; },
                       folder != session.folder);
  }
  const bool only_ours = session.folder != recovery_root();
  remove_own_files(session.folder, [&](const std::string& name) {
    return only_ours || name == LIST_NAME || name == LOCK_NAME;
  });
  if (session.lock >= 0) ::close(session.lock);
  session.lock = -1;
}

// The copy a recovery list line brings back under name: the word of its
// [e] that a [n name] follows; empty when the line is another name's.
std::string copy_recovered_as(const std::string& line, const std::string& name) {
  const auto commands = parse_recovery_line(line);
  for (std::size_t i = 0; i + 1 < commands.size(); ++i)
    if (commands[i].size() == 2 && commands[i][0] == "e" && commands[i + 1].size() == 2 &&
        commands[i + 1][0] == "n" && commands[i + 1][1] == name)
      return commands[i][1];
  return {};
}

// The text recovered under name was saved: its copy in the lists of the
// editors it was taken from goes, with its line, so that no later start
// offers it again (a start after this editor was killed would otherwise
// put the older text back). A list left without copies goes with its
// folder.
void forget_recovered_copy(const std::string& name) {
  std::error_code ec;
  for (auto it = adopted.begin(); it != adopted.end();) {
    Session& session = *it;
    const fs::path list = session.folder / LIST_NAME;
    std::string bytes;
    if (!platform::read_whole_file(list, bytes)) {
      ++it;
      continue;
    }
    std::string kept = "def herecover=\r\n";
    bool changed = false, any_left = false;
    for (const std::string& line : recovery_lines(bytes)) {
      const auto commands = parse_recovery_line(line);
      // The [copy NAME ...] before the name's own line goes with it.
      if (commands.size() == 1 && commands[0].size() == 3 && commands[0][0] == "copy" && commands[0][1] == name) {
        changed = true;
        continue;
      }
      const std::string copy = copy_recovered_as(line, name);
      if (copy.empty()) {
        kept += line + "\r\n";
        any_left = any_left || !listed_copies(line).empty();
        continue;
      }
      changed = true;
      // Only a copy in a folder of the session's own name is its own.
      const fs::path path = platform::name_to_system(copy);
      if (path.parent_path().filename() != session.folder.filename()) continue;
      fs::remove(path, ec);
      if (path.parent_path() != session.folder) fs::remove(path.parent_path(), ec);  // once empty
    }
    if (changed && !any_left) {
      remove_session(session);
      it = adopted.erase(it);
      continue;
    }
    if (changed) platform::write_file_atomically(list, kept, nullptr, platform::FileAccess::Private);
    ++it;
  }
}

}  // namespace

std::string autosave_recovery_path() {
  return own.lock >= 0 ? platform::name_from_system((own.folder / LIST_NAME).string()) : std::string();
}

int auto_save_documents(int flag) {
  commit_current_line();
  std::error_code ec;
  const bool listed = own.lock >= 0 && fs::exists(own.folder / LIST_NAME, ec);
  if (!listed && flag == 0) return 0;
  if (!current_document || copies_folder().empty()) return -1;
  std::string list;
  std::set<std::string> taken;
  platform::HeldFolder own_copies;
  bool any_copy = false;
  bool failed = false;
  Document* doc = current_document;
  do {
    if (!doc->is_work_document() && is_document_modified(doc) && has_text(*doc)) {
      if (list.empty()) {
        if (!make_own_session() || !open_copies_folder(own_copies)) {
          failed = true;
          break;
        }
        list = "def herecover=\r\n";
      }
      const std::string& name = doc->name;
      const std::string copy_leaf = copy_name(name, taken);
      const std::string copy = own_copies_folder() + "/" + copy_leaf;
      if (is_ftp_name(name)) {
        list += "  [e " + list_word(copy) + "][n " + list_word(name) + "]\r\n";
      } else {
        // Recovery reads this line as "keep the file on disk first" (see
        // run_recovery_command); nothing is written to the second name.
        if (fs::is_regular_file(platform::name_to_system(name), ec))
          list += "  [copy " + list_word(name) + " " + list_word(bak_name(name)) + "]\r\n";
        const std::string base = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
        if (base == "NONAME")
          list += "  [e NONAME][n .tmp][e " + list_word(copy) + "][n NONAME][q .tmp]\r\n";
        else
          list += "  [e " + list_word(copy) + "][n " + list_word(name) + "]\r\n";
      }
      if (flag) {
        if (write_copy(*doc, own_copies, copy_leaf)) any_copy = true;
        error_number = 0;
      }
    }
    doc = doc->next;
  } while (doc && doc != current_document);
  // The list is replaced whole, so a crash never leaves copies without
  // it; one that cannot be written ends the pass without a word.
  if (!failed && !list.empty())
    platform::write_file_atomically(own.folder / LIST_NAME, list, nullptr, platform::FileAccess::Private);
  else if (!failed && own.lock >= 0)
    fs::remove(own.folder / LIST_NAME, ec);
  last_autosave_tick = bios_ticks();
  if (any_copy) restore_message_line();
  return 0;
}

void remove_autosave_files() {
  // With auto-save off, an editor that made no copies and took none leaves
  // the folders alone: another editor may be making its own there now.
  if (own.lock < 0 && adopted.empty() && editor_options.autosave_ticks == 0) return;
  if (own.lock >= 0) {
    // Every copy this editor wrote, listed or not any more: its own folder
    // of copies holds nothing else.
    const fs::path copies = platform::name_to_system(own_copies_folder());
    if (copies != own.folder) remove_own_files(copies, [](const std::string&) { return true; });
    remove_session(own);
  }
  for (Session& session : adopted) remove_session(session);
  adopted.clear();
  // The folders that hold them, once nothing else is left in them.
  if (!copies_folder().empty()) platform::remove_own_empty_folder(platform::name_to_system(copies_folder()));
  platform::remove_own_empty_folder(recovery_root());
}

int offer_crash_recovery() {
  // Whatever auto-save is set to now: an editor that turned it on during
  // its run (a /D= command, [set autosave]) left its copies all the same.
  // The copies of editors that ended (their lock could be taken); those of
  // a running editor are its own. An ended editor's folder without a list
  // has nothing left to recover and goes. The settings folder's AUTOSAVE
  // itself is the one folder of older runs. Only real folders of the
  // user's alone count (no link, nobody else's), checked through their
  // descriptors.
  std::vector<Session> ended;
  std::error_code ec;
  const fs::path root = recovery_root();
  platform::HeldFolder held_root;
  std::string error;
  if (!platform::open_own_folder(root, held_root, error, platform::OwnFolder::Private, false)) return 0;
  std::vector<std::string> names{"."};
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.' && entry.path() != own.folder) names.push_back(name);
  }
  for (const std::string& name : names) {
    const bool is_root = name == ".";
    platform::HeldFolder held;
    if (is_root) held = held_root.duplicate();
    else if (!platform::open_own_folder(held_root, name, held, error, platform::OwnFolder::Private, false)) continue;
    struct stat list {};
    const bool listed = ::fstatat(held.fd(), LIST_NAME, &list, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(list.st_mode) &&
                        list.st_uid == ::geteuid();
    if (!listed && is_root) continue;
    Session session{is_root ? root : root / name, take_lock(held.fd(), fs::path())};
    if (session.lock < 0) continue;
    if (listed) ended.push_back(session);
    else remove_session(session);
  }
  if (ended.empty()) return 0;
  // Nobody to answer (a batch run): nothing is offered, taken or removed;
  // the next start that can ask offers them.
  if (!editor_host().can_ask_user()) {
    for (Session& session : ended) ::close(session.lock);
    return 0;
  }
  // Answered either way, they are this editor's now: a normal end removes
  // them, as it removes its own.
  adopted.insert(adopted.end(), ended.begin(), ended.end());
  // 檔案自動還原
  if (!editor_host().ask_yes_no(message_file_text(MSG_RECOVERY_QUESTION), platform::utf8_to_big5("檔案自動還原")))
    return 0;
  std::set<std::uint64_t> before;  // serials: a freed document's address may come back
  if (Document* d = current_document) {
    do {
      before.insert(d->serial);
      d = d->next;
    } while (d && d != current_document);
  }
  std::vector<KeptVersion> kept;
  for (const Session& session : ended) {
    std::string bytes;
    if (!platform::read_whole_file(session.folder / LIST_NAME, bytes)) continue;
    const std::string id = session.folder.filename().string();
    // A line whose copy is not proven the editor's own brings nothing
    // back, and the file on disk it names is left alone.
    std::vector<std::vector<std::vector<std::string>>> lines;
    std::set<std::string> recovered;
    for (const std::string& line : recovery_lines(bytes)) {
      auto commands = parse_recovery_line(line);
      bool proven = true, brings_back = false;
      for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
        if (commands[i].size() != 2 || commands[i][0] != "e" || commands[i + 1].size() != 2 || commands[i + 1][0] != "n")
          continue;
        if (commands[i][1] == "NONAME" && commands[i + 1][1] == ".tmp") continue;  // the stand-in it renames
        brings_back = true;
        if (!is_own_copy(commands[i][1], id)) proven = false;
        else recovered.insert(commands[i + 1][1]);
      }
      if (!brings_back || proven) lines.push_back(std::move(commands));
    }
    for (const auto& commands : lines)
      for (const auto& command : commands)
        if (command[0] != "copy" || recovered.count(command.size() > 1 ? command[1] : std::string()))
          run_recovery_command(command, kept);
  }
  tell_kept_versions(kept);
  // What came back differs from the files on disk until it is saved.
  int restored = 0;
  if (Document* d = current_document) {
    do {
      if (!before.count(d->serial) && !d->is_work_document()) {
        d->flags |= DOC_MODIFIED;
        ++restored;
      }
      d = d->next;
    } while (d && d != current_document);
  }
  error_number = 0;
  return restored;
}

void auto_save_idle_check() {
  const std::int32_t interval = editor_options.autosave_ticks;
  if (interval <= 0 || document_count == 0) return;
  if (bios_ticks() < last_autosave_tick + static_cast<std::uint64_t>(interval)) return;
  auto_save_documents(1);
  restore_message_line();
}

void note_document_saved(const std::string& name) {
  // The document's own text went to its file: a copy recovery brought it
  // back from is done with.
  if (!adopted.empty() && current_document && !name.empty() && current_document->name == full_document_name(name))
    forget_recovered_copy(current_document->name);
  if (editor_options.autosave_ticks == 0 || name.empty() || name[0] == '_' || !platform::is_absolute_path(name))
    return;
  auto_save_documents(0);
}

void note_modified_document_closed() {
  if (editor_options.autosave_ticks != 0) auto_save_documents(0);
}

namespace {

int apply_autosave_option(OptionRow&, int, int, int) {
  // [set autosave] counts its interval from now.
  last_autosave_tick = bios_ticks();
  return 0;
}

}  // namespace

void init_auto_save() {
  last_autosave_tick = 0;
  // A fresh engine holds no editor's copies: the locks go, the files stay.
  if (own.lock >= 0) ::close(own.lock);
  for (const Session& session : adopted) ::close(session.lock);
  own = Session{};
  adopted.clear();
  refused_folder_said.clear();
  set_option_handler("AUTOSAVE", apply_autosave_option);
  auto_save_idle_hook = auto_save_idle_check;
  init_auto_backup();
}
