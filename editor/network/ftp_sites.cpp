/*
 * Keeps the FTP sites as numbered sections of the main settings, with their count and the last
 * selected number under [SET], and turns a chosen site into a running session. Nothing is cached:
 * reading, saving and deleting go to the settings each time, so the count and the sections 1 to
 * count must stay in step. Saving and deleting ask the user through the editor host. Connecting
 * sets up the shared FTP client first, then logs in, then lists a folder.
 */
#include "editor/network/ftp_sites.h"

#include <cstdlib>

#include "common/big5.h"
#include "editor/core/system_variables.h"
#include "editor/core/host.h"
#include "editor/links/main_ini.h"
#include "editor/network/ftp_client.h"
#include "editor/network/ftp_session.h"
#include "editor/network/network_errors.h"
#include "editor/network/password_store.h"
#include "editor/network/shown_address.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

std::string section_of(int n) { return "FtpSite" + std::to_string(n); }

// The limit counts bytes, not characters; safe_cut picks the position at or near which the Big5
// text ends.
std::string cut(const std::string& text, std::size_t limit) { return text.substr(0, big5::safe_cut(text, limit)); }

// Deleting a site moves these keys from section to section, so a key added to write_site must be
// added here too or it stays behind with the wrong site.
const char* const site_keys[] = {"Name", "Url", "UserName", "PassWord", "Port", "TimeOut", "Path"};

void write_site(int n, const FtpSite& site) {
  const std::string section = section_of(n);
  // Read before PassWord is overwritten below, since forget_password needs the old stored form.
  const std::string old = platform::get_profile_string(section, "PassWord", "", main_ini_name());
  main_ini_write(section, "Name", cut(site.name, 31));
  // The password has a key of its own, protected: one written into the
  // address is never kept there.
  main_ini_write(section, "Url", cut(without_passwords(site.url), 127));
  main_ini_write(section, "UserName", cut(site.user, 63));
  main_ini_write(section, "PassWord", protect_password(cut(site.password, 63), site.name));
  forget_password(old);
  main_ini_write(section, "Port", site.port.empty() ? "21" : site.port);
  main_ini_write(section, "Path", site.path.empty() ? "~" : site.path);
  main_ini_write(section, "TimeOut", site.timeout.empty() ? "5" : site.timeout);
}

}  // namespace

// A negative count in the settings is taken as no sites.
int ftp_site_count() { return std::max(0, main_ini_int("SET", "FtpSite")); }

FtpSite read_ftp_site(int n) {
  const std::string section = section_of(n);
  FtpSite site;
  site.name = main_ini_string(section, "Name");
  site.url = main_ini_string(section, "Url");
  site.user = main_ini_string(section, "UserName");
  site.password = reveal_password(main_ini_string(section, "PassWord"));
  site.port = main_ini_string(section, "Port");
  site.timeout = main_ini_string(section, "TimeOut");
  site.path = main_ini_string(section, "Path");
  return site;
}

int ftp_default_site() { return main_ini_int("SET", "FtpSiteDefault"); }

void set_ftp_default_site(int n) { main_ini_write("SET", "FtpSiteDefault", std::to_string(n)); }

int save_ftp_site(const FtpSite& site) {
  if (site.name.empty() || site.url.empty() || site.user.empty() || site.password.empty()) {
    editor_host().message_box_ok(platform::utf8_to_big5("「簡稱、網址、帳號、密碼」不能空白"), "FTP Dialog");
    return 0;
  }
  const int count = ftp_site_count();
  int n = 0;
  // Without a break, the last of several sites with the same name is the one replaced; n stays 0
  // when none matches.
  for (int i = 1; i <= count; ++i)
    if (main_ini_string(section_of(i), "Name") == site.name) n = i;
  if (n != 0) {
    if (!editor_host().ask_yes_no(site.name + platform::utf8_to_big5(" 已存在，要取代原有的項目嗎？"), "FTP Dialog"))
      return 0;
  } else {
    n = count + 1;
    main_ini_write("SET", "FtpSite", std::to_string(n));
  }
  write_site(n, site);
  return n;
}

int delete_ftp_site(int n) {
  const int count = ftp_site_count();
  if (n < 1 || n > count) return -1;
  const std::string name = main_ini_string(section_of(n), "Name");
  if (!editor_host().ask_yes_no(platform::utf8_to_big5("確定要刪除 ") + name + platform::utf8_to_big5(" 嗎？"),
                                "FTP Dialog"))
    return -1;
  // Must come before the shift, which overwrites this section's stored password.
  forget_password(platform::get_profile_string(section_of(n), "PassWord", "", main_ini_name()));
  // With 4 sites and n = 2, section 3 is copied to 2 and 4 to 3, then section 4 is removed.
  // Passwords move in their stored form and are not revealed.
  for (int i = n; i < count; ++i)
    for (const char* key : site_keys)
      main_ini_write(section_of(i), key,
                     platform::get_profile_string(section_of(i + 1), key, "", main_ini_name()));
  platform::delete_profile_section(section_of(count), main_ini_name());
  main_ini_write("SET", "FtpSite", std::to_string(count - 1));
  if (count - 1 == 0) return 0;
  // The same number now names the following site; after deleting the last one, 4 of 4, it is 3.
  return n <= count - 1 ? n : count - 1;
}

int connect_ftp_site(const FtpSite& site, int selected) {
  if (site.url.empty() || site.user.empty() || site.password.empty()) {
    editor_host().message_box_ok(platform::utf8_to_big5("「網址、帳號、密碼」不能空白"), "FTP Dialog");
    return -1;
  }
  // Stored before the login, so the choice is remembered even when connecting fails.
  set_ftp_default_site(selected);
  // Each site's own port and time-out, so that one site's never stays on
  // for the next.
  FtpClient& client = ftp_client();
  // Text that is no number becomes 0 here and is left to set_port to judge; the time-out is tried
  // only once the port is accepted.
  int r = client.set_port(site.port.empty() ? 21 : std::atoi(site.port.c_str()));
  if (r == FTP_OK) r = client.set_timeout(site.timeout.empty() ? 5 : std::atoi(site.timeout.c_str()));
  if (r != FTP_OK) {
    report_ftp_result(nullptr, r);
    return -1;
  }
  if (login_ftp_session(site.url, site.user, site.password) != FTP_OK) return -1;
  // An empty pattern stands for the login folder. The listing's result is not looked at: 0 means
  // the login succeeded.
  if (site.path.empty() || site.path == "~") cmd_ftp_dir("", -1);
  else cmd_ftp_dir(site.path.c_str(), -1);
  return 0;
}
