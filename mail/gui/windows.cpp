#include "windows.h"

#include <QListWidget>
#include <exception>

#include "mail/app/private_file.h"
#include "platform/profile.h"

namespace postrel {

namespace {

// Makes one window; when making it raises, its marker goes to the main
// window's debug channel (when there is a main window) and the program goes
// on without it.
template <class Make>
void Create(Program& program, TfmMain* main, const char* form, const char* marker, Make make) {
  try {
    if (program.before_create) program.before_create(form);
    make();
  } catch (const std::exception&) {
    if (main) main->SendDebugMarker(marker);
  }
}

}  // namespace

Windows::Windows(Program& program, bool listen) : program_(program) {
  program.settings_ini = SettingsIniName();
  // Addresses and hosts: the settings file is the user's alone, and every
  // later write keeps it so.
  KeepPrivate(platform::profile_path(program.settings_ini));
  program.data_ini = DataIniName(program.cmd);
  program.settings = ReadSettings(program.settings_ini);
  program.on_disk = program.settings;
  Create(program, nullptr, "TfmMain", "err1",
         [&] { main = std::make_unique<TfmMain>(program, true); });
  TfmMain* window = main.get();
  program.first_window = window;
  Create(program, window, "TfmSender", "err2",
         [&] { sender = std::make_unique<TfmSender>(program, window); });
  Create(program, window, "TfmNewUser", "err5",
         [&] { new_user = std::make_unique<TfmNewUser>(program, window); });
  Create(program, window, "TfmUserList", "err6",
         [&] { user_list = std::make_unique<TfmUserList>(program, window); });
  Create(program, window, "TfmSetHost", "err7",
         [&] { set_host = std::make_unique<TfmSetHost>(program, window); });
  Create(program, window, "TfmAttachList", "err9",
         [&] { attach_list = std::make_unique<TfmAttachList>(program, window); });
  Create(program, window, "TfmNewsList2", "err10",
         [&] { news_list = std::make_unique<TfmNewsList2>(program, window); });
  Create(program, window, "TAboutBox", "err11", [&] {
    about = std::make_unique<TAboutBox>(
        program,
        [window] {
          std::vector<std::string> lines;
          if (!window) return lines;
          for (int i = 0; i < window->lbDebug->count(); ++i)
            lines.push_back(B5(window->lbDebug->item(i)->text()));
          return lines;
        },
        window);
  });
  Create(program, window, "TfmSendType", "err12",
         [&] { send_type = std::make_unique<TfmSendType>(window); });
  program.sender = sender.get();
  program.new_user = new_user.get();
  program.user_list = user_list.get();
  program.set_host = set_host.get();
  program.attach_list = attach_list.get();
  program.news_list = news_list.get();
  program.about = about.get();
  program.send_type = send_type.get();
  if (new_user && user_list)
    QObject::connect(new_user.get(), &TfmNewUser::ContactsChanged, user_list.get(),
                     &TfmUserList::FillAddressBook);
  if (!window) return;
  if (about) {
    about->write_to_maker = [window] { window->WriteToMaker(); };
    about->open_web_page = [window] { window->OpenMakerWebPage(); };
  }
  link = std::make_unique<HandoverLink>(window);
  // A second Postrel runs on its own; the editor's messages go to the first.
  if (listen && !program.cmd.send_mode) link->Listen();
}

int Windows::Run(const std::function<int()>& loop) {
  try {
    return loop();
  } catch (const std::exception& e) {
    if (main) main->SendDebugMarker(std::string("err14") + e.what());
    return 1;
  }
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
  program_.first_window = nullptr;
}

}  // namespace postrel
