#pragma once
// The program block: reads the settings and creates every window in order,
// for main() and for the tests alike.
#include <functional>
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
  // A window whose creation raises is left out; its marker ("err1" for the
  // main window, then err2, err5, err6, err7, err9, err10, err11, err12)
  // goes to the main window's local debug channel.
  explicit Windows(Program& program, bool listen = true);
  ~Windows();

  // Runs the message loop; an exception that escapes it is written to the
  // debug channel as "err14" and its message, and the program ends (1).
  int Run(const std::function<int()>& loop);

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

 private:
  Program& program_;
};

}  // namespace postrel
