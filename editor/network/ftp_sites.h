#pragma once
// The FTP site list of the main settings ([SET] FtpSite, FtpSiteDefault,
// sections [FtpSite1] .. [FtpSiteN]) and what the site dialog's buttons do
// with it. Passwords are kept only in a protected form.
#include <string>

struct FtpSite {
  std::string name;      // short name, at most 31 bytes
  std::string url;       // host, at most 127
  std::string user;      // at most 63
  std::string password;  // in clear while in memory only; at most 63
  std::string port = "21";
  std::string timeout = "5";
  std::string path = "~";
};

int ftp_site_count();
// Site n (1-based) with its password revealed.
FtpSite read_ftp_site(int n);
// The site selected last (1-based; 0 when none).
int ftp_default_site();
void set_ftp_default_site(int n);

// The save button: every field filled (else the box and 0); a listed site
// of the same short name is replaced after the question (No: 0), else the
// site is appended. The site's number.
int save_ftp_site(const FtpSite& site);
// The delete button: after the question, later sites move one number
// down. The site to select next (0 when none is left), or -1 after No.
int delete_ftp_site(int n);
// The connect button: address, account and password filled (else the box
// and -1); the site's port and time-out are set, the login runs and the
// login folder (or the session's current one) is listed.
int connect_ftp_site(const FtpSite& site, int selected);
