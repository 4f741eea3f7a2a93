#pragma once
// The program-wide state the windows share: the command line, both INI
// files, the settings read at start, the hand-over's reply texts and the
// one place message boxes go through.
#include <QString>
#include <memory>
#include <string>

#include "mail/app/startup.h"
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
  std::string handover_reply_address, handover_reply_name;
  bool debug_mode = false;
  Questions* questions = nullptr;
  // Time-outs of one send job; tests shorten them.
  int connect_timeout_ms = 30000;
  int read_timeout_ms = 60000;

  TfmMain* first_window = nullptr;
  TfmSender* sender = nullptr;
  TfmNewUser* new_user = nullptr;
  TfmUserList* user_list = nullptr;
  TfmSetHost* set_host = nullptr;
  TfmAttachList* attach_list = nullptr;
  TfmNewsList2* news_list = nullptr;
  TfmSendType* send_type = nullptr;
  TAboutBox* about = nullptr;

  // Set by an unattended run: 0 when a message went out.
  int exit_code = 0;
};

// Big5 (the program's text) at the window's edge.
QString Q(const std::string& big5);
std::string B5(const QString& text);

// "host" or "host:port": the port of a server that does not listen on the
// standard one.
void SplitHostPort(const std::string& text, std::uint16_t default_port, std::string& host,
                   std::uint16_t& port);

}  // namespace postrel
