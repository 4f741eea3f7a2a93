#pragma once
// What Postrel reads when it starts: its command line, postrel.ini and the
// hand-over an editor leaves in section "postrel" of the data INI. Plain
// data and files, no windows, so the whole start can be tested headless.
#include <string>
#include <vector>

#include "mail/core/lines.h"

namespace postrel {

struct CommandLine {
  std::string param1;           // a data-INI name or an e-mail address
  bool send_mode = false;       // "/send"
  bool no_error_boxes = false;  // "/noerr"
  // Words after parameter 1 that are neither switch: they change nothing,
  // and the program says so.
  std::vector<std::string> ignored;
  // An e-mail address for the recipient box; anything that names a file
  // (it exists, or it has a "/") is the data INI, even with an "@" in it:
  // a home folder such as /home/jdoe@corp is a path, not a recipient.
  bool IsAddress() const;
};

// args: the words after the program name. A first word that is a switch
// ("/send", "/noerr") is that switch, and the data INI is then qx6.ini.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

struct Settings {
  std::string reply_address, reply_name;
  std::string smtp_host, news_host;
  // Where "傳錯誤訊息" sends the debug list; empty (the default) sends nothing.
  std::string debug_server;
  Lines contact_names;  // key names of [addressBook]
  Lines contacts;       // "name=address"
  Lines news_groups;
};

// "postrel.ini" in the program folder when it exists, else the bare name.
std::string SettingsIniName();
// "qx6.ini" likewise, or the INI named on the command line: a bare name of
// a file in the current folder is that file (made absolute), any other bare
// name is looked up in the settings folder.
std::string DataIniName(const CommandLine& cmd);

// Whether the data INI can be read as one, checked before anything reads
// it: a folder, a device or a pipe is never opened as an INI (a device may
// never end).
enum class DataIniState { Ok, Missing, Folder, NotAFile, Unreadable };
struct DataIniCheck {
  DataIniState state = DataIniState::Ok;
  int error = 0;     // errno of a failed look or read
  std::string path;  // the file the name stands for
};
DataIniCheck CheckDataIni(const std::string& data_ini);

Settings ReadSettings(const std::string& ini);
void ReloadContacts(Settings& settings, const std::string& ini);
// Writes one value of postrel.ini, unless it (or its key) holds a control
// byte: such a text never reaches the settings, where it would break every
// later send. False when nothing was written.
bool WriteSetting(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& ini);
// Replaces section newsGroup with group0, group1, ...
void WriteNewsGroups(const Lines& groups, const std::string& ini);
// Writes back this program's own changes to the known groups: those in
// mine but not in before are added to what postrel.ini holds now, those
// in before but not in mine are taken out of it, and what another Postrel
// wrote meanwhile stays. Returns the groups the file holds afterwards.
Lines MergeNewsGroups(const Lines& before, const Lines& mine, const std::string& ini);

struct Handover {
  Lines recipients, cc, body, attachments, news;
  std::string subject, reply_address, reply_name;
  // "utf-8" when the lists of addresses, groups and text and the subject
  // are UTF-8 (a kept message the user chose to send so); else they are
  // Big5. Attachment names and the sender are Big5 either way.
  std::string charset;
  // Lists named but not there (the text for the window or the log).
  Lines missing_files;
  // Lists that are there but cannot be read (another user's, a folder, a
  // pipe, a device, too large): their key, and the file and the reason. A
  // hand-over with one is not sent, nor consumed.
  std::vector<std::pair<std::string, std::string>> unreadable;
  // What the hand-over held, its keys and its lists' bytes, as one digest
  // (done_record.h).
  std::string digest;
  // Each list file read: its key ("maillist", "cc", "article", "attach",
  // "news") and path, and whether it is the hand-over's own copy: one the
  // editor made for it in the private temp folder (QX....TMP), or one a
  // failed send kept; a file the data INI merely names is never own.
  struct ListFile {
    std::string key, path;
    bool own = false;
  };
  std::vector<ListFile> lists;
};

// Reads the hand-over. Without keep_lists it is consumed at once (a window
// holds the message now): the keys are deleted whether their files were
// there or not, and its own list files after loading. With keep_lists (an
// unattended send) the data INI and its lists stay as they are until the
// caller knows what became of the message: sent (DeleteHandoverLists and
// ConsumeHandoverKeys) or kept (KeepFailedHandover, then
// ConsumeHandoverKeys); a message that could be neither leaves them.
Handover ReadHandover(const std::string& data_ini, bool keep_lists = false);

// Deletes the hand-over's own list files.
void DeleteHandoverLists(const Handover& h);
// Deletes the hand-over's keys from the data INI; false, with the file and
// the reason in why, when they could not all be deleted (a full or
// read-only disk, the file-size limit).
bool ConsumeHandoverKeys(const std::string& data_ini, std::string* why = nullptr);

// Which parts of a failed unattended run still have to go out.
struct Unsent {
  bool mail = true;
  bool news = true;
  // The server took the mail for some recipients: the kept message goes to
  // the others alone, to_entries and cc_entries (refused CC entries become
  // its recipients when no recipient is left).
  bool partly = false;
  Lines to_entries, cc_entries;
};

// After an unattended send failed: copies the hand-over's list files into
// a new folder of the user's alone below the settings folder,
// "failed_mail/<date>-<time>", with "handover.ini" naming them as the
// editor's hand-over does; `postrel FOLDER/handover.ini /send` then sends
// what did not go out. The originals stay: the caller deletes the own ones
// (DeleteHandoverLists) once the hand-over's keys are gone. Returns the
// folder, or an empty text when it could not be made, and why (when given)
// says what could not be written and the system's reason.
std::string KeepFailedHandover(const Handover& h, Unsent unsent, std::string* why = nullptr);

// Keeps a message that did not go out (from the window: its recipients,
// CC, text, attachments, groups, subject and sender) in a new folder below
// failed_mail as KeepFailedHandover does; the folder, or an empty text
// when it could not be made (then nothing is left of it, and why says why).
std::string KeepMessage(const Handover& message, std::string* why = nullptr);

// After a kept message (failed_mail/.../handover.ini, as this program wrote
// it) was read and its lists consumed or kept anew elsewhere: removes the
// handover.ini that is left and its folder, when nothing else is in it.
// True when they went.
bool RemoveSpentKeptMessage(const std::string& data_ini);

// The folder of a kept message when data_ini is the handover.ini this
// program wrote there; else an empty text.
std::string KeptMessageFolder(const std::string& data_ini);
// Removes a kept message whole (its message was sent again, or kept anew
// elsewhere): its own lists, its handover.ini and the folder, which goes
// only when nothing else is in it. True when the folder went.
bool RemoveKeptMessage(const std::string& folder);

// The largest list file read (a text, a list of addresses).
inline constexpr std::size_t kListFileLimit = 64u << 20;
// The lines of a list file (CR LF or LF): a plain file, opened without
// waiting (never a pipe, device or folder), of at most kListFileLimit
// bytes. False, with the file and the reason in why, when it cannot be read.
bool ReadLines(const std::string& path, Lines& lines, std::string* why = nullptr);

}  // namespace postrel
