/*
 * Finds an editor command, moves settings and run results between memory and profile files,
 * appends lines to the debug log, fills the fax driver's registry values and deletes a handed-over
 * input file. Settings must be loaded before they are saved, because the save compares them with
 * the copy kept from the load. Failures come back as false or as an empty argv, mostly with a text
 * for the caller to show; write_debug_log reports its own.
 */
#include "prentis_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "common/big5.h"
#include "platform/folders.h"
#include "platform/held_folder.h"
#include "platform/others_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "prentis_startup.h"

namespace prentis {

// Takes the first candidate that can be used and notes in tried why earlier ones could not. Test
// argv for success, not tried: with no suite editor but a usable $EDITOR, both are filled.
EditCommand edit_source_command(std::string_view program, const std::string& document) {
  EditCommand out;
  std::vector<std::string> words = platform::split_command_line(program);
  // Only the first word is compared, so "notepad.exe /p" is the default as well and its /p is
  // dropped.
  const bool default_editor = words.empty() || platform::equals_ignore_case(words.front(), "NOTEPAD.EXE") ||
                              platform::equals_ignore_case(words.front(), "NOTEPAD");
  if (!default_editor) {
    const std::filesystem::path found = platform::find_program(words.front());
    // A program the user chose by name gets no substitute: the search ends here with argv empty.
    if (found.empty()) {
      out.tried = words.front() + " ([Editor] Program of prentis.ini): not found";
      return out;
    }
    words.front() = found.string();
    words.push_back(document);
    out.argv = std::move(words);
    return out;
  }
  // The suite's own editor, installed beside the print program.
  const std::filesystem::path suite_editor = platform::companion_program("scrivane");
  std::error_code ec;
  if (!suite_editor.empty() && std::filesystem::is_regular_file(suite_editor, ec)) {
    out.argv = {suite_editor.string(), document};
    return out;
  }
  out.tried = "scrivane beside prentis (in " + platform::program_folder().string() + "): not there";
  // The user's editor of the terminal, in a terminal window.
  bool named = false;
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(variable);
    std::vector<std::string> editor = platform::split_command_line(value ? value : "");
    if (editor.empty()) continue;
    named = true;
    const std::string which = std::string("$") + variable + " (" + editor.front() + ")";
    if (platform::find_program(editor.front()).empty()) {
      out.tried += "\n" + which + ": not found";
      continue;
    }
    // The first terminal found wins, and -e makes it run the words after it. With neither
    // installed, the reason is noted and the next variable is tried.
    for (const char* terminal : {"x-terminal-emulator", "xterm"}) {
      const std::filesystem::path found = platform::find_program(terminal);
      if (found.empty()) continue;
      out.argv = {found.string(), "-e"};
      out.argv.insert(out.argv.end(), editor.begin(), editor.end());
      out.argv.push_back(document);
      return out;
    }
    out.tried += "\n" + which + ": no terminal window program (x-terminal-emulator, xterm) to run it in";
  }
  if (!named) out.tried += "\n$VISUAL, $EDITOR: not set";
  // Whatever the desktop opens a text file with.
  const std::filesystem::path desktop = platform::find_program("xdg-open");
  if (!desktop.empty()) {
    out.argv = {desktop.string(), document};
    return out;
  }
  out.tried += "\nxdg-open (the desktop's program for the file): not found";
  return out;
}

ProfileSettings load_profile_settings(std::string_view ini) {
  ProfileSettings s;
  s.editor_program = platform::get_profile_string("Editor", "Program", "NOTEPAD.EXE", ini);
  std::string codes = platform::get_profile_string("ET", "INIT", "", ini);
  // A Big5 character can take two bytes, so safe_cut chooses the place; a plain cut at 100 could
  // leave half a character.
  s.init_codes = codes.substr(0, big5::safe_cut(codes, 100));
  s.preview_pages = platform::get_profile_int("PREVIEW", "NumPreviewPages", 2, ini);
  // MaxCopies=0 becomes 1 and 20000 becomes 9999. save_profile_settings does not write this value
  // back.
  s.max_copies = std::clamp(platform::get_profile_int("PRINT", "MaxCopies", kMaxCopies, ini), 1, kMaxCopies);
  return s;
}

bool save_profile_settings(const ProfileSettings& s, const ProfileSettings& as_read, std::string_view ini) {
  // No value holds a line break: this default tells a missing key.
  constexpr std::string_view kMissing = "\n";
  const auto put = [&](std::string_view section, std::string_view key, const std::string& now,
                       const std::string& read) {
    // An unchanged value is skipped only if its key exists. A preview count of 2 that came from
    // the default is therefore still written to a file without that key.
    if (now == read && platform::get_profile_string(section, key, kMissing, ini) != kMissing) return true;
    return platform::write_profile_string(section, key, now, ini);
  };
  bool ok = put("Editor", "Program", s.editor_program, as_read.editor_program);
  // put stands before && so that a failed write does not keep the later settings from being
  // written.
  ok = put("ET", "INIT", s.init_codes, as_read.init_codes) && ok;
  ok = put("PREVIEW", "NumPreviewPages", std::to_string(s.preview_pages), std::to_string(as_read.preview_pages)) && ok;
  return ok;
}

bool write_status_ini(const RunOptions& o, std::string_view status, std::string_view warning, std::string* why) {
  // Returns false with why untouched; report_status tests for an empty name first, so that this
  // does not count as a failure.
  if (o.status_ini.empty()) return false;
  // The run's result and the document's path are the caller's, never
  // those of another user who put the file there.
  if (std::string problem = platform::others_file_problem(platform::profile_path(o.status_ini)); !problem.empty()) {
    if (why) *why = std::move(problem);
    return false;
  }
  bool ok = platform::write_profile_string("System", "Status", status, o.status_ini);
  if (ok) ok = platform::write_profile_string("System", "PrintFile", o.document_path, o.status_ini);
  // With no warning this time, one left by an earlier run is removed; the outcome of that deletion
  // does not change the result.
  if (ok && !warning.empty()) ok = platform::write_profile_string("System", "Warning", warning, o.status_ini);
  else if (ok) platform::delete_profile_key("System", "Warning", o.status_ini);
  if (!ok && why) *why = profile_write_failure(o.status_ini);
  return ok;
}

// Asks for the write problem first, then the read problem, and falls back to a general text, so
// the reason is never empty.
std::string profile_write_failure(std::string_view ini) {
  std::string why = platform::profile_write_problem();
  if (why.empty()) why = platform::profile_read_problem(ini);
  if (why.empty()) why = platform::profile_path(ini) + ": cannot be written";
  return why;
}

bool write_page_count(int pages, std::string_view ini) {
  return platform::write_profile_int("DOC", "pagecount", pages, ini);
}

bool append_to_log_file(const std::filesystem::path& log, std::string_view text, std::string& why) {
  platform::ReachedName reached;
  if (!platform::reach_name(log, platform::LinkTrust::Kernel, reached, &why)) return false;
  // The descriptor belongs to reached, which must outlive its use here. Opening relative to it
  // keeps to the folder that was reached, even if its path is renamed meanwhile.
  const int folder = reached.folder.fd();
  const std::string shown = reached.path.string();
  // No link is followed from here on (one put there since the walk is
  // refused), and the open never waits on a FIFO.
  const int fd = ::openat(folder, reached.name.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A FIFO nobody reads refuses a write open that does not wait.
    why = shown + (errno == ENXIO ? std::string(": not a regular file (device, pipe or socket), not written")
                                  : ": " + std::string(std::strerror(errno)));
    return false;
  }
  struct stat st {}, held {};
  // Both checks look at the open descriptors, not at names, so the file examined is the one
  // written to. They must come before the first write.
  bool ok = ::fstat(fd, &st) == 0 && ::fstat(folder, &held) == 0;
  if (!ok) {
    why = shown + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = shown + ": not a regular file (device, pipe or socket), not written";
    ok = false;
  } else if (std::string problem = platform::others_file_problem(folder, held, st, reached.path); !problem.empty()) {
    // Another user put it there for this program to write into, or made
    // it a second name of one of the user's files.
    why = std::move(problem);
    ok = false;
  }
  for (std::size_t done = 0; ok && done < text.size();) {
    // write may take only part of the text, so the loop goes on from done. An interrupted call is
    // repeated, and a result of 0 is reported as a full disk instead of looping forever.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = shown + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}

bool write_debug_log(const RunOptions& o, std::string_view path, LogFound found) {
  if (o.debug_log.empty()) return true;
  std::filesystem::path log = platform::is_absolute_path(o.debug_log)
                                  ? std::filesystem::path(o.debug_log)
                                  : platform::settings_folder() / o.debug_log;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  std::string line;
  std::error_code ec;
  const auto sys = platform::name_to_system(path);
  // Missing means the caller already knows, so the disk is not asked; Check looks for the file and
  // logs its size.
  if (found == LogFound::Missing) {
    line.append("*").append(path).append(" not Found!, Time=").append(stamp).append("\n");
  } else if (std::filesystem::is_regular_file(sys, ec)) {
    line = std::string(path) + ",  Size=" + std::to_string(std::filesystem::file_size(sys, ec)) +
           ", Time=" + stamp + "\n";
  } else {
    line.append("*").append(path).append(" not Found!,  Time=").append(stamp).append("\n");
  }
  std::string why;
  if (append_to_log_file(log, line, why)) return true;
  // Said once: a list of documents would repeat it for each.
  static std::string said;
  // Remembering the path, not just a flag, lets a failure of a different log still be told.
  if (said != log.string()) {
    said = log.string();
    report_to_terminal(" ==> the debug log cannot be written: " + why);
  }
  return false;
}

bool write_fax_settings(const RunOptions& o) {
  using platform::RegistryRoot;
  constexpr std::string_view key = "Software\\QxFax32\\DrvSetting";
  bool ok = platform::registry_create_key(RegistryRoot::CurrentUser, key);
  // No step of the run names a source file for the driver; it stays empty.
  ok = platform::registry_set_string(RegistryRoot::CurrentUser, key, "SourceFileName", "") && ok;
  // Each value is set even after an earlier one failed; ok only gathers the outcome.
  ok = platform::registry_set_string(RegistryRoot::CurrentUser, key, "FaxNumber", o.fax_number) && ok;
  ok = platform::registry_set_string(RegistryRoot::CurrentUser, key, "UserIniName", o.status_ini) && ok;
  if (!o.debug_log.empty())
    ok = platform::registry_set_string(RegistryRoot::CurrentUser, key, "DebugLogName", o.debug_log) && ok;
  return ok;
}

}  // namespace prentis

namespace prentis {
bool delete_run_input(std::string_view path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Both paths are resolved in the same way before they are compared. A link inside the temp
  // folder that leads elsewhere then shows its real place, and a temp folder reached through a
  // link still matches.
  const fs::path file = fs::weakly_canonical(platform::name_to_system(path), ec);
  if (ec) return false;
  const fs::path temp = fs::weakly_canonical(platform::temp_folder(), ec);
  if (ec) return false;
  const auto rel = file.lexically_relative(temp);
  // With /tmp/p as the temp folder, /tmp/p/../x resolves to /tmp/x, whose relative path ../x is
  // refused. The folder itself gives "." and fails the regular file test below.
  if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return false;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return false;
  return fs::remove(file, ec);
}
}  // namespace prentis
