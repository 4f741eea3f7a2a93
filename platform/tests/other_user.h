#pragma once
// The second local account of the tests that play an attacker on the same
// machine: the user nobody, switched to with setpriv as the shell tests do.
// Only root may switch; elsewhere these tests skip.
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform_test {

struct OtherUser {
  uid_t uid = 0;
  gid_t gid = 0;
};

// The user nobody, when the tests may act as it; otherwise why not.
inline std::string other_user_missing(OtherUser* user = nullptr) {
  if (::geteuid() != 0) return "acting as a second account needs root (setpriv)";
  if (::access("/usr/bin/setpriv", X_OK) != 0) return "no /usr/bin/setpriv";
  const passwd* pw = ::getpwnam("nobody");
  if (!pw) return "no user nobody";
  if (user) *user = {pw->pw_uid, pw->pw_gid};
  return {};
}

// Runs a shell command as nobody (setpriv --reuid=nobody ...); true when
// it ended with status 0.
inline bool as_other_user(const std::string& command) {
  OtherUser user;
  if (!other_user_missing(&user).empty()) return false;
  const std::string uid = "--reuid=" + std::to_string(user.uid), gid = "--regid=" + std::to_string(user.gid);
  const char* argv[] = {"/usr/bin/setpriv", uid.c_str(), gid.c_str(), "--clear-groups", "--",
                        "/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform_test
