#pragma once
// The program-wide state the windows share: the command line, both INI
// files, the settings read at start, the hand-over's reply texts and the
// one place message boxes go through.
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "mail/app/startup.h"
#include "mail/core/debug_channel.h"
#include "questions.h"

namespace postrel {

class TfmMain;
class TfmSender;
class TfmNewUser;
class TfmUserList;
class TfmSetHost;
class TfmAttachList;
class TfmNewsList2;
class TfmSendType;
class TAboutBox;

struct Program {
  CommandLine cmd;
  std::string settings_ini;
  std::string data_ini;
  Settings settings;
  // The settings as postrel.ini held them when last read or written here:
  // what differs from them is this program's own change, the only thing
  // written back (another Postrel may have written the file meanwhile).
  Settings on_disk;
  std::string handover_reply_address, handover_reply_name;
  bool debug_mode = false;
  Questions* questions = nullptr;
  // Time-outs of one send job; tests shorten them.
  int connect_timeout_ms = 30000;
  int read_timeout_ms = 60000;
  // Where the window-creation markers and protocol lines go; tests move it.
  std::uint16_t debug_port = kDebugPort;

  TfmMain* first_window = nullptr;
  TfmSender* sender = nullptr;
  TfmNewUser* new_user = nullptr;
  TfmUserList* user_list = nullptr;
  TfmSetHost* set_host = nullptr;
  TfmAttachList* attach_list = nullptr;
  TfmNewsList2* news_list = nullptr;
  TfmSendType* send_type = nullptr;
  TAboutBox* about = nullptr;

  // A test seam: runs before each window of the program block is made (its
  // class name); raising there stands for a window that cannot be made.
  std::function<void(const char* form)> before_create;

  // Set by an unattended run: 0 when a message went out.
  int exit_code = 0;
};

// The exit status of an unattended run whose message went out while its
// hand-over could not be cleared (it is recorded as done instead).
inline constexpr int kSentNotCleared = 3;

// Big5 (the program's text) at the window's edge.
QString Q(const std::string& big5);
std::string B5(const QString& text);

// The one place where an attachment path as the window shows it becomes
// the name the system opens: the file as the desktop names it (UTF-8) or,
// when only that exists, the name with its parts written in Big5 bytes
// where the disk has them so.
std::string AttachmentFile(const QString& shown);
// Why a path as the window shows it is no attachment ("" when it may be
// one): "不可以加入目錄" for a folder, another refusal for a file that is
// no plain file (a pipe would keep the send waiting, a device never end).
// One that is not there (yet) may be one: it is named when it is sent.
QString AttachmentRefusal(const QString& shown);
// A system file name (or path) as the window shows it: each part that is
// UTF-8 as it is, each other part (Big5 bytes) through the Big5 and
// Unicode pair; AttachmentFile gives the name back.
QString ShownName(const std::string& system_name);

// "host" or "host:port": the port of a server that does not listen on the
// standard one, a number or a service name ("smtp", "submission"). An IPv6
// address is written bare ("::1") or in brackets when a port follows
// ("[::1]:2525"). False when the port named is neither a number from 1 to
// 65535 nor a service the services database knows.
bool SplitHostPort(const std::string& text, std::uint16_t default_port, std::string& host,
                   std::uint16_t& port);

}  // namespace postrel
