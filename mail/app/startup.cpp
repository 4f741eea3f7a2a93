#include "startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "done_record.h"
#include "mail/core/header_value.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/regular_file.h"
#include "private_file.h"

namespace postrel {

namespace fs = std::filesystem;

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string InProgramFolderOrBare(const char* name) {
  const fs::path p = platform::find_in_folder(platform::program_folder(), name);
  return p.empty() ? std::string(name) : p.string();
}

Lines SectionLines(const std::string& section, const std::string& ini) {
  Lines out;
  for (const auto& key : platform::profile_key_names(section, ini))
    out.push_back(key + "=" + platform::get_profile_string(section, key, "", ini));
  return out;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

bool StartsNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && SameNoCase(text.substr(0, start.size()), start);
}

// A list file is the hand-over's own, to be deleted once read, only when
// it can be shown to be: a plain file of this user's that the editor made
// in the private temp folder under its own name (QX....TMP), or a copy this
// program kept of a failed send below the settings folder. A data INI can
// name any file; a name alone proves nothing.
bool IsOwnHandoverList(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  const fs::path file(path);
  const std::string name = file.filename().string();
  const fs::path folder = file.parent_path();
  if (StartsNoCase(name, "QX") && name.size() > 6 &&
      SameNoCase(std::string_view(name).substr(name.size() - 4), ".tmp"))
    return SameFolder(folder, platform::temp_folder());
  for (const char* key : {"maillist", "cc", "article", "attach", "news"})
    if (name == std::string(key) + ".tmp")
      return SameFolder(folder.parent_path(), platform::settings_folder() / "failed_mail");
  return false;
}

}  // namespace

bool CommandLine::IsAddress() const {
  if (param1.find('@') == std::string::npos || param1.find('/') != std::string::npos) return false;
  // A word with "@" is what a mail link in a document hands over, so a file
  // of that name in the current folder (a downloaded folder, say) is never
  // taken for a hand-over: only one in the user's own settings folder is.
  std::error_code ec;
  return !fs::exists(platform::profile_path(param1), ec);
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cmd;
  // A first word that is one of the switches is that switch, not a data
  // INI named "/send": "postrel /send" sends what qx6.ini hands over.
  const auto is_switch = [](const std::string& word) {
    return SameNoCase(word, "/send") || SameNoCase(word, "/noerr");
  };
  std::size_t first = 0;
  if (!args.empty() && !is_switch(args[0])) {
    cmd.param1 = args[0];
    first = 1;
  }
  for (std::size_t i = first; i < args.size(); ++i) {
    if (SameNoCase(args[i], "/send"))
      cmd.send_mode = true;
    else if (SameNoCase(args[i], "/noerr"))
      cmd.no_error_boxes = true;
    else
      cmd.ignored.push_back(args[i]);
  }
  return cmd;
}

std::string SettingsIniName() { return InProgramFolderOrBare("postrel.ini"); }

std::string DataIniName(const CommandLine& cmd) {
  if (cmd.param1.empty() || cmd.IsAddress()) return InProgramFolderOrBare("qx6.ini");
  // A bare name that exists in the current folder means that file; a bare
  // name of nothing there is looked up in the settings folder.
  const std::string& name = cmd.param1;
  if (name.find('@') != std::string::npos && name.find('/') == std::string::npos)
    return platform::profile_path(name);
  std::error_code ec;
  if (name.find('/') == std::string::npos && fs::is_regular_file(name, ec))
    return fs::absolute(name, ec).string();
  return name;
}

DataIniCheck CheckDataIni(const std::string& data_ini) {
  DataIniCheck check;
  check.path = platform::profile_path(data_ini);
  struct stat st {};
  if (::stat(check.path.c_str(), &st) != 0) {
    check.error = errno;
    check.state = errno == ENOENT || errno == ENOTDIR ? DataIniState::Missing : DataIniState::Unreadable;
    return check;
  }
  if (S_ISDIR(st.st_mode)) {
    check.state = DataIniState::Folder;
    return check;
  }
  // A device or a pipe is never read: it may never end, or block.
  if (!S_ISREG(st.st_mode)) {
    check.state = DataIniState::NotAFile;
    return check;
  }
  const int fd = ::open(check.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  char byte;
  if (fd < 0 || ::read(fd, &byte, 1) < 0) {
    check.error = errno;
    check.state = DataIniState::Unreadable;
  }
  if (fd >= 0) ::close(fd);
  return check;
}

void ReloadContacts(Settings& s, const std::string& ini) {
  s.contact_names = platform::profile_key_names("addressBook", ini);
  s.contacts = SectionLines("addressBook", ini);
}

Settings ReadSettings(const std::string& ini) {
  Settings s;
  s.reply_address = platform::get_profile_string("setup", "replyEmail", "", ini);
  s.reply_name = platform::get_profile_string("setup", "replyName", "", ini);
  s.smtp_host = platform::get_profile_string("setup", "hostname", "", ini);
  s.news_host = platform::get_profile_string("setup", "newsHostname", "", ini);
  s.debug_server = platform::get_profile_string("setup", "debugServer", "", ini);
  ReloadContacts(s, ini);
  for (const auto& line : SectionLines("newsGroup", ini)) {
    const auto eq = line.find('=');
    s.news_groups.push_back(eq == std::string::npos ? line : line.substr(eq + 1));
  }
  return s;
}

bool WriteSetting(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& ini) {
  if (HasControlByte(key) || HasControlByte(value)) return false;
  return platform::write_profile_string(section, key, value, ini);
}

namespace {

// The keys of section newsGroup for the groups: group0, group1, ... (a
// group holding a control byte is left out).
platform::ProfileKeys NewsGroupKeys(const Lines& groups) {
  platform::ProfileKeys keys;
  for (const auto& group : groups)
    if (!HasControlByte(group)) keys.emplace_back("group" + std::to_string(keys.size()), group);
  return keys;
}

}  // namespace

void WriteNewsGroups(const Lines& groups, const std::string& ini) {
  platform::update_profile_section("Newsgroup", [&](platform::ProfileKeys& keys) {
    keys = NewsGroupKeys(groups);
    return true;
  }, ini);
}

Lines MergeNewsGroups(const Lines& before, const Lines& mine, const std::string& ini) {
  auto has = [](const Lines& list, const std::string& g) {
    return std::find(list.begin(), list.end(), g) != list.end();
  };
  const auto merge = [&](const Lines& now) {
    Lines merged;
    for (const auto& g : now)
      if ((has(mine, g) || !has(before, g)) && !has(merged, g)) merged.push_back(g);
    for (const auto& g : mine)
      if (!has(before, g) && !has(merged, g)) merged.push_back(g);
    return merged;
  };
  // Read and written in one step under the lock of every write of the
  // file: a second Postrel merging at the same moment sees this merge
  // whole, and a run killed midway leaves the groups as they were.
  Lines merged;
  bool read = false;
  platform::update_profile_section("Newsgroup", [&](platform::ProfileKeys& keys) {
    read = true;
    Lines now;
    for (const auto& [key, group] : keys) now.push_back(group);
    merged = merge(now);
    if (merged == now) return false;
    keys = NewsGroupKeys(merged);
    return true;
  }, ini);
  return read ? merged : merge({});
}

namespace {

void SplitLines(const std::string& bytes, Lines& lines) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
}

}  // namespace

bool ReadLines(const std::string& path, Lines& lines, std::string* why) {
  std::string bytes, error;
  if (!platform::read_regular_file(path, kListFileLimit, bytes, error)) {
    if (why) *why = error;
    return false;
  }
  SplitLines(bytes, lines);
  return true;
}

Handover ReadHandover(const std::string& data_ini, bool keep_lists) {
  Handover h;
  struct Target {
    const char* key;
    Lines* lines;
    bool keep_empty;  // the body keeps its blank lines; lists do not
  };
  const Target targets[] = {{"maillist", &h.recipients, false},
                            {"cc", &h.cc, false},
                            {"article", &h.body, true},
                            {"attach", &h.attachments, false},
                            {"news", &h.news, false}};
  // Every key and every list's bytes go into the digest, each marked off,
  // so that no other hand-over has the same.
  std::string held;
  const auto hold = [&held](std::string_view part) {
    held += std::to_string(part.size()) + ":";
    held += part;
  };
  for (const auto& t : targets) {
    const std::string path = platform::get_profile_string("postrel", t.key, "", data_ini);
    hold(path);
    if (path.empty()) continue;
    // A list that is not there is passed over; one that is there but
    // cannot be read (a folder, a pipe, another user's file) is never
    // taken for an empty one: it stops the message.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      h.missing_files.push_back(path);
      continue;
    }
    std::string bytes, why;
    if (!platform::read_regular_file(path, kListFileLimit, bytes, why)) {
      h.unreadable.emplace_back(t.key, why);
      continue;
    }
    hold(bytes);
    Lines lines;
    SplitLines(bytes, lines);
    for (auto& line : lines)
      if (t.keep_empty || !line.empty()) t.lines->push_back(std::move(line));
    h.lists.push_back({t.key, path, IsOwnHandoverList(path)});
  }
  h.reply_address = platform::get_profile_string("postrel", "replyEmail", "", data_ini);
  h.reply_name = platform::get_profile_string("postrel", "replyName", "", data_ini);
  h.subject = platform::get_profile_string("postrel", "subject", "", data_ini);
  h.charset = platform::get_profile_string("postrel", "charset", "", data_ini);
  for (const std::string* value : {&h.reply_address, &h.reply_name, &h.subject, &h.charset}) hold(*value);
  h.digest = ContentDigest(held);
  // A message that cannot be read whole stays where it is.
  if (!keep_lists && h.unreadable.empty()) {
    ConsumeHandoverKeys(data_ini);
    DeleteHandoverLists(h);
  }
  return h;
}

bool ConsumeHandoverKeys(const std::string& data_ini, std::string* why) {
  bool all = true;
  for (const char* key :
       {"article", "mailList", "cc", "attach", "news", "subject", "replyEmail", "replyName", "charset"}) {
    if (platform::delete_profile_key("postrel", key, data_ini)) continue;
    if (all && why) *why = platform::profile_write_problem();
    all = false;
  }
  return all;
}

void DeleteHandoverLists(const Handover& h) {
  for (const auto& list : h.lists) {
    std::error_code ec;
    if (list.own) fs::remove(list.path, ec);
  }
}

namespace {

// What could not be written and the system's reason (errno as it stands).
std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// A new folder of the user's alone for one failed run, named by its time.
std::string NewFailedFolder(std::string& why) {
  const fs::path base = platform::settings_folder() / "failed_mail";
  if (!platform::make_private_folder(base)) {
    why = Failure("cannot make " + base.string());
    return {};
  }
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  for (int n = 1; n < 100; ++n) {
    std::string name = stamp;
    if (n > 1) name += "-" + std::to_string(n);
    const fs::path folder = base / name;
    if (::mkdir(folder.c_str(), 0700) == 0) return folder.string();
    if (errno != EEXIST) {
      why = Failure("cannot make " + folder.string());
      return {};
    }
  }
  why = "cannot make a folder in " + base.string() + ": too many this second";
  return {};
}

// The section and key of handover.ini that mark it as this program's own
// kept message: they name the folder it was made for.
constexpr const char* kKeptSection = "kept";
constexpr const char* kKeptKey = "folder";

std::string ListText(const Lines& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

// A kept message being written: its folder, handover.ini and list copies.
// A folder that could not be filled whole goes again; every original is
// still in its place then.
class KeptMessage {
 public:
  explicit KeptMessage(std::string* why) : why_(why) {}
  bool Open() {
    std::string why;
    folder_ = NewFailedFolder(why);
    if (folder_.empty()) {
      if (why_) *why_ = why;
      return false;
    }
    ini_ = folder_ + "/handover.ini";
    if (KeepPrivate(ini_) && platform::write_profile_string(kKeptSection, kKeptKey, folder_, ini_)) return true;
    GiveUp(ini_);
    return false;
  }
  // The copies end in ".tmp": a later run consumes them like the editor's.
  bool List(const std::string& key, const std::string& bytes) {
    const std::string copy = folder_ + "/" + key + ".tmp";
    if (!WritePrivateFile(copy, bytes)) return Failed(copy);
    return platform::write_profile_string("postrel", key, copy, ini_) || Failed(ini_);
  }
  bool Value(const std::string& key, const std::string& value) {
    return value.empty() || platform::write_profile_string("postrel", key, value, ini_) || Failed(ini_);
  }
  // Removes what was written, noting what could not be written (when
  // known); the empty text the caller then returns.
  std::string GiveUp(const std::string& what = {}) {
    if (!what.empty()) Failed(what);
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
    return {};
  }
  const std::string& folder() const { return folder_; }

 private:
  bool Failed(const std::string& what) {
    if (why_ && why_->empty()) *why_ = Failure("cannot write " + what);
    return false;
  }

  std::string* why_;
  std::string folder_, ini_;
};

}  // namespace

std::string KeepFailedHandover(const Handover& h, Unsent unsent, std::string* why) {
  if (why) why->clear();
  KeptMessage kept(why);
  if (!kept.Open()) return {};
  // Mail that reached some recipients goes again to the others alone.
  const bool narrowed = unsent.mail && unsent.partly;
  if (narrowed) {
    Lines to = unsent.to_entries, cc = unsent.cc_entries;
    if (to.empty()) to.swap(cc);
    if ((!to.empty() && !kept.List("maillist", ListText(to))) || (!cc.empty() && !kept.List("cc", ListText(cc))))
      return kept.GiveUp();
  }
  for (const auto& list : h.lists) {
    const bool mail_only = list.key == "maillist" || list.key == "cc";
    if ((mail_only && (!unsent.mail || narrowed)) || (list.key == "news" && !unsent.news)) continue;
    std::string bytes, error;
    if (!platform::read_regular_file(list.path, kListFileLimit, bytes, error)) {
      if (why) *why = "cannot read " + error;
      return kept.GiveUp();
    }
    if (!kept.List(list.key, bytes)) return kept.GiveUp();
  }
  if (!kept.Value("subject", h.subject) || !kept.Value("replyEmail", h.reply_address) ||
      !kept.Value("replyName", h.reply_name) || !kept.Value("charset", h.charset))
    return kept.GiveUp();
  return kept.folder();
}

std::string KeepMessage(const Handover& m, std::string* why) {
  if (why) why->clear();
  KeptMessage kept(why);
  if (!kept.Open()) return {};
  const std::pair<const char*, const Lines*> lists[] = {{"maillist", &m.recipients}, {"cc", &m.cc},
                                                        {"article", &m.body},        {"attach", &m.attachments},
                                                        {"news", &m.news}};
  for (const auto& [key, lines] : lists)
    if (!lines->empty() && !kept.List(key, ListText(*lines))) return kept.GiveUp();
  if (!kept.Value("subject", m.subject) || !kept.Value("replyEmail", m.reply_address) ||
      !kept.Value("replyName", m.reply_name) || !kept.Value("charset", m.charset))
    return kept.GiveUp();
  return kept.folder();
}

std::string KeptMessageFolder(const std::string& data_ini) {
  const fs::path ini = platform::profile_path(data_ini);
  const fs::path folder = ini.parent_path();
  struct stat st {};
  // Only a handover.ini this program wrote into a kept folder of the
  // user's own: a plain file of the user's that names its own folder.
  // The folder it names is compared as a folder, not as a text: the file
  // may be named by another path to it (relative, or through a link).
  if (ini.filename() != "handover.ini" || ::lstat(ini.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != ::geteuid() || !SameFolder(folder.parent_path(), platform::settings_folder() / "failed_mail") ||
      !SameFolder(platform::get_profile_string(kKeptSection, kKeptKey, "", ini.string()), folder))
    return {};
  return folder.string();
}

bool RemoveKeptMessage(const std::string& folder) {
  const std::string ini = folder + "/handover.ini";
  if (folder.empty() || KeptMessageFolder(ini).empty()) return false;
  // Its own lists are the copies it was kept with; a list it names
  // anywhere else is left alone.
  for (const char* key : {"maillist", "cc", "article", "attach", "news"}) {
    const std::string list = platform::get_profile_string("postrel", key, "", ini);
    std::error_code ec;
    if (!list.empty() && IsOwnHandoverList(list) && SameFolder(fs::path(list).parent_path(), folder))
      fs::remove(list, ec);
  }
  std::error_code ec;
  fs::remove(ini, ec);
  return fs::remove(folder, ec);
}

bool RemoveSpentKeptMessage(const std::string& data_ini) {
  const std::string kept = KeptMessageFolder(data_ini);
  if (kept.empty()) return false;
  const fs::path ini = platform::profile_path(data_ini);
  const fs::path folder = kept;
  // Spent: no hand-over key holds a value any more, and nothing else is in
  // the folder (its lists were consumed, or moved on to a newer folder).
  for (const auto& key : platform::profile_key_names("postrel", ini.string()))
    if (!platform::get_profile_string("postrel", key, "", ini.string()).empty()) return false;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().filename() != "handover.ini") return false;
  if (ec) return false;
  return fs::remove(ini, ec) && fs::remove(folder, ec);
}

}  // namespace postrel
