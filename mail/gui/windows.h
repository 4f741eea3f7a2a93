#pragma once
// The program block: reads the settings and creates every window in order,
// for main() and for the tests alike.
#include <memory>

#include "about_box.h"
#include "dialogs.h"
#include "handover_link.h"
#include "main_window.h"
#include "program.h"
#include "sender.h"

namespace postrel {

struct Windows {
  // Reads postrel.ini and the data INI named by program.cmd, creates the
  // windows (the composer consumes the hand-over) and, unless listen is
  // false, listens on the hand-over channel.
  explicit Windows(Program& program, bool listen = true);
  ~Windows();

  std::unique_ptr<TfmMain> main;
  std::unique_ptr<TfmSender> sender;
  std::unique_ptr<TfmNewUser> new_user;
  std::unique_ptr<TfmUserList> user_list;
  std::unique_ptr<TfmSetHost> set_host;
  std::unique_ptr<TfmAttachList> attach_list;
  std::unique_ptr<TfmNewsList2> news_list;
  std::unique_ptr<TAboutBox> about;
  std::unique_ptr<TfmSendType> send_type;
  std::unique_ptr<HandoverLink> link;
};

}  // namespace postrel
