#include "windows.h"

#include <QListWidget>

namespace postrel {

Windows::Windows(Program& program, bool listen) {
  program.settings_ini = SettingsIniName();
  program.data_ini = DataIniName(program.cmd);
  program.settings = ReadSettings(program.settings_ini);
  main = std::make_unique<TfmMain>(program, true);
  program.first_window = main.get();
  sender = std::make_unique<TfmSender>(program, main.get());
  new_user = std::make_unique<TfmNewUser>(program, main.get());
  user_list = std::make_unique<TfmUserList>(program, main.get());
  set_host = std::make_unique<TfmSetHost>(program, main.get());
  attach_list = std::make_unique<TfmAttachList>(program, main.get());
  news_list = std::make_unique<TfmNewsList2>(program, main.get());
  TfmMain* window = main.get();
  about = std::make_unique<TAboutBox>(
      program,
      [window] {
        std::vector<std::string> lines;
        for (int i = 0; i < window->lbDebug->count(); ++i)
          lines.push_back(B5(window->lbDebug->item(i)->text()));
        return lines;
      },
      main.get());
  send_type = std::make_unique<TfmSendType>(main.get());
  program.sender = sender.get();
  program.new_user = new_user.get();
  program.user_list = user_list.get();
  program.set_host = set_host.get();
  program.attach_list = attach_list.get();
  program.news_list = news_list.get();
  program.about = about.get();
  program.send_type = send_type.get();
  QObject::connect(new_user.get(), &TfmNewUser::ContactsChanged, user_list.get(),
                   &TfmUserList::FillAddressBook);
  link = std::make_unique<HandoverLink>(main.get());
  // A second Postrel runs on its own; the editor's messages go to the first.
  if (listen && !program.cmd.send_mode) link->Listen();
}

Windows::~Windows() {
  link.reset();
  // The dialogs are children of the main window: release them first.
  send_type.reset();
  about.reset();
  news_list.reset();
  attach_list.reset();
  set_host.reset();
  user_list.reset();
  new_user.reset();
  sender.reset();
  main.reset();
}

}  // namespace postrel
