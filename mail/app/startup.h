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
  bool IsAddress() const { return param1.find('@') != std::string::npos; }
};

// args: the words after the program name. Switches count only after the
// first word: a lone "/send" is a data-INI name.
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

Settings ReadSettings(const std::string& ini);
void ReloadContacts(Settings& settings, const std::string& ini);
// Replaces section newsGroup with group0, group1, ...
void WriteNewsGroups(const Lines& groups, const std::string& ini);

struct Handover {
  Lines recipients, cc, body, attachments, news;
  std::string subject, reply_address, reply_name;
  // Lists named but not there (the text for the window or the log).
  Lines missing_files;
};

// Reads and consumes the hand-over: list files ending in ".tmp" are deleted
// after loading, the keys are deleted whether their files were there or not.
Handover ReadHandover(const std::string& data_ini);

// The lines of a list file (CR LF or LF); false when it cannot be read.
bool ReadLines(const std::string& path, Lines& lines);

}  // namespace postrel
