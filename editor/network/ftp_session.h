#pragma once
// The editor's FTP session: [login], [logout], the transfers, the remote
// folder commands and the remote listing ".FTPDIR", and the services other
// rooms use for remote documents and listings. One session at a time; the
// client and its connection live as long as the editor.
#include <map>
#include <string>
#include <string_view>

#include "editor/network/ftp_client.h"

struct FtpSession {
  bool logged_in = false;
  std::string host, user;
  std::string login_folder;    // the server's folder right after the login ("~")
  std::string ftp_path;        // %FtpPath: the session's current remote folder
  std::string transfer_path;   // the remote path of the running transfer
  std::string last_pattern;    // what [ftp.dir] listed last, for [redir]
  std::string listing_folder;  // the folder of the last remote listing
  // Each open remote document's file as the server had it when it was
  // downloaded or last saved (by FTP address): a save finds another
  // person's change by it.
  std::map<std::string, FtpClient::RemoteStamp> stamps;
  // The remote paths of listed names a listing shows otherwise (a control
  // byte in caret notation), as shown -> as the server names them.
  std::map<std::string, std::string> shown_paths;
};
extern FtpSession ftp_session;
FtpClient& ftp_client();

// [login host user password (port) (timeout)]; without arguments the site
// dialog.
int cmd_login(const char* text, int length);
int cmd_logout(const char* text, int length);
// The login of [login] and of the site dialog; the client's code.
int login_ftp_session(const std::string& host, const std::string& user, const std::string& password);
// [download (/Y) remote (local)]; code passes the remote path (length -1).
int cmd_download(const char* text, int length);
// [upload (/Y) (local) (remote)]; code passes the local file (length -1).
int cmd_upload(const char* text, int length);
int cmd_ftp_cd(const char* text, int length);
// [ftp.dir (pattern)] and [ls]; code passes the pattern (length -1).
int cmd_ftp_dir(const char* text, int length);
int cmd_ftp_md(const char* text, int length);
int cmd_ftp_rd(const char* text, int length);
int cmd_ftp_del(const char* text, int length);
int cmd_ftp_ren(const char* text, int length);

// 1 with a session; without one and with warn, the box "You shounld login
// first!" and %Error 1.
bool ftp_logged_in(bool warn);
// Code 0: the text on the message line (while FTPMSG is on) and %Error 0;
// other codes: the client's text for the code, and the detail after it, in
// a box "FTP Error" (while FTPMSG is on) and %Error 1; the failure is noted
// with the host (a batch run prints it and ends with status 1), naming the
// subject (a remote path) when given.
void report_ftp_result(const char* text, int code, std::string_view subject = {}, std::string_view detail = {});
// The remote path of an FTP address of this session ("" for another).
std::string ftp_remote_path(std::string_view address);
// The FTP address of a remote folder or file of this session.
std::string ftp_address(std::string_view remote_path);

// The [save] of the current document when its name is an FTP address: it
// is saved into the temp folder and uploaded; it stays modified unless the
// upload succeeded.
int save_ftp_document();
// Opens a remote file under its FTP address (from a remote listing).
int open_ftp_file(const std::string& address);
// Lists the parent folder of the remote listing's folder.
int ftp_listing_up(const std::string& address);
// Upload with the question whether to replace a remote file of that name.
int upload_file(const std::string& local, const std::string& remote, bool ask);

// The site dialog QX_FTP_DIALOG, installed by the front end; headless
// runs have none and [login] without arguments does nothing.
extern int (*show_ftp_site_dialog)();

// Start state (no session) and the end of the editor (the session closed).
void init_ftp_session();
void shutdown_ftp_session();
