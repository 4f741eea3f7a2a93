#include "platform/held_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <iterator>
#include <string_view>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

std::string proc_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Whether the group is this user's alone: named as the user, with no other
// member (the user-private groups of most distributions).
bool group_is_users_alone(gid_t gid) {
  std::vector<char> buffer(16384);
  passwd pw {};
  passwd* user = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size() / 2, &user) != 0 || !user) return false;
  const std::string name = user->pw_name;
  group gr {};
  group* found = nullptr;
  char* rest = buffer.data() + buffer.size() / 2;
  if (::getgrgid_r(gid, &gr, rest, buffer.size() / 2, &found) != 0 || !found) return false;
  if (name != found->gr_name) return false;
  for (char** member = found->gr_mem; member && *member; ++member)
    if (name != *member) return false;
  return true;
}

// Whether the folder has an access list: its group bits are then the
// list's mask, which may let named users and groups write.
bool has_access_list(int fd) {
  return ::getxattr(proc_name(fd).c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

bool fail(std::string* error, const fs::path& name, const std::string& why) {
  if (error) *error = name.string() + ": " + why;
  return false;
}

bool fail_errno(std::string* error, const fs::path& name, int err) {
  fail(error, name, std::strerror(err));
  errno = err;
  return false;
}

std::deque<std::string> parts_of(const fs::path& path) {
  std::deque<std::string> parts;
  for (const fs::path& part : path.relative_path()) parts.push_back(part.string());
  return parts;
}

std::string read_link_at(int fd, const std::string& name, const struct stat& st) {
  std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(fd, name.c_str(), text.data(), text.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// Off in tests that hold the single lookup below to the walk's results.
std::atomic<bool> single_lookup_on{true};
// Off once the system said it has no openat2 (an old kernel, a seccomp
// filter that answers ENOSYS).
std::atomic<bool> openat2_known_missing{false};

// Opens the folder name names from dir, readable as the walk leaves it,
// refusing every link on the way and at its end. -1 (errno set) otherwise.
int open_folder_without_links(int dir, const char* name) {
  open_how how {};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, dir, name, &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) openat2_known_missing = true;
  return static_cast<int>(fd);
}

// The walk's result for a name where no part is a link, had with one
// lookup of its folder that refuses every link (openat2): when that lookup
// succeeds, the kernel went through the very folders the walk would open
// one by one, and the walk would follow no link, so nothing depends on
// whose links they are. False when it cannot tell: a link on the way or at
// the end, any error (the walk then says which part failed and why), a
// name too long for one lookup, a system without the call. The shown path,
// the name and the folder are the walk's own, part for part.
bool reach_without_links(int start, const fs::path& shown_start, const fs::path& name, bool make_folders,
                         ReachedName& out) {
  if (!single_lookup_on.load(std::memory_order_relaxed) || openat2_known_missing.load(std::memory_order_relaxed))
    return false;
  const std::string& text = name.native();
  if (text.empty() || text.size() >= PATH_MAX || text.find('\0') != std::string::npos) return false;
  auto first = name.begin();
  const auto end = name.end();
  if (name.has_root_directory()) ++first;
  if (first == end) return false;  // "/" alone
  // The walk takes every part as a folder when it makes the missing ones,
  // and when the name asks for a folder ("a/", "a/.", "a/..").
  const std::string& last = std::prev(end)->native();
  const bool whole = make_folders || last.empty() || last == "." || last == "..";
  char folder[PATH_MAX];
  std::size_t size = text.size();
  if (!whole) {
    if (text.compare(text.size() - last.size(), last.size(), last) != 0) return false;
    size -= last.size();
  }
  std::memcpy(folder, text.data(), size);
  if (size == 0) folder[size++] = '.';
  folder[size] = '\0';
  const int fd = open_folder_without_links(name.is_absolute() ? AT_FDCWD : start, folder);
  if (fd < 0) return false;
  if (!whole) {
    // The last part the walk looks at and does not open: a link there is
    // the walk's to follow or refuse; a name not there yet is a file to come.
    struct stat st {};
    if (::fstatat(fd, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? S_ISLNK(st.st_mode) : errno != ENOENT) {
      ::close(fd);
      return false;
    }
  }
  std::string here;
  here.reserve(shown_start.native().size() + size + 2);
  here = name.is_absolute() ? std::string_view("/") : std::string_view(shown_start.native());
  for (auto it = first; it != end; ++it) {
    if (!whole && std::next(it) == end) break;
    const std::string& part = it->native();
    if (part.empty() || part == ".") continue;
    if (!here.empty() && here.back() != '/') here += '/';
    here += part;
  }
  out.folder = HeldFolder(fd, std::move(here));
  out.name = whole ? std::string(".") : last;
  out.path = shown_start.empty() || name.is_absolute() ? name : shown_start / name;
  return true;
}

// The walk behind reach_name and open_own_folder. With make_folders, a
// missing folder on the way is made (the last one 0700, the others as
// usual). With real_folder, the folder a name ending in "/" asks for must
// be no link itself (links on the way to it are followed).
bool walk(int start, fs::path shown_start, const fs::path& name, LinkTrust trust, bool make_folders,
          bool real_folder, ReachedName& out, std::string* error) {
  out = ReachedName{};
  if (reach_without_links(start, shown_start, name, make_folders, out)) return true;
  int cur = -1;
  fs::path here;
  if (name.is_absolute()) {
    cur = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    here = "/";
  } else {
    cur = start == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : ::fcntl(start, F_DUPFD_CLOEXEC, 0);
    here = shown_start;
  }
  out.path = shown_start.empty() || name.is_absolute() ? name : shown_start / name;
  if (cur < 0) return fail_errno(error, name, errno);
  struct Closer {
    int& fd;
    ~Closer() { close_fd(fd); }
  } closer{cur};

  std::deque<std::string> parts = parts_of(name);
  if (parts.empty()) parts.push_back(".");  // "/" itself
  int links = 0;
  std::string leaf;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    const bool last = parts.empty();
    // The folder a name ending in "/" asks for.
    const bool last_folder = last || (parts.size() == 1 && (parts.front().empty() || parts.front() == "."));
    if (part.empty() || part == ".") {
      if (last) leaf = ".";
      continue;
    }
    if (part == "..") {
      // The folder above the real one, as the kernel takes it.
      const int up = ::openat(cur, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (up < 0) return fail_errno(error, here / part, errno);
      close_fd(cur);
      cur = up;
      here /= part;
      if (last) leaf = ".";
      continue;
    }
    struct stat st {};
    if (::fstatat(cur, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      const int err = errno;
      if (err != ENOENT) return fail_errno(error, here / part, err);
      if (last && !make_folders) {
        leaf = part;  // a file still to come
        break;
      }
      if (!make_folders) return fail_errno(error, here / part, err);
      if (::mkdirat(cur, part.c_str(), last_folder ? 0700 : 0777) != 0 && errno != EEXIST)
        return fail_errno(error, here / part, errno);
      if (::fstatat(cur, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail_errno(error, here / part, errno);
    }
    if (S_ISLNK(st.st_mode)) {
      if (real_folder && last_folder) {
        fail(error, here / part, "a link, not a folder, not used");
        errno = ELOOP;
        return false;
      }
      struct stat folder {};
      if (::fstat(cur, &folder) != 0) return fail_errno(error, here, errno);
      if (!may_follow_link(cur, folder, st, trust)) {
        out.refused_link = here / part;
        fail(error, out.refused_link, "a link another user made in a folder others may write, not followed");
        errno = EACCES;
        return false;
      }
      if (++links > kMaxLinks) return fail_errno(error, out.path, ELOOP);
      const std::string text = read_link_at(cur, part, st);
      if (text.empty()) return fail_errno(error, here / part, errno ? errno : ENOENT);
      const fs::path to = text;
      // Joined, never tidied: ".." after a folder that is itself a link
      // means what the kernel makes of it, which the walk does.
      if (last) out.path = to.is_absolute() || !out.path.has_parent_path() ? to : out.path.parent_path() / to;
      if (to.is_absolute()) {
        const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return fail_errno(error, here, errno);
        close_fd(cur);
        cur = root;
        here = "/";
      }
      std::deque<std::string> more = parts_of(to);
      if (more.empty()) more.push_back(".");
      parts.insert(parts.begin(), more.begin(), more.end());
      continue;
    }
    if (last && !make_folders) {
      leaf = part;
      break;
    }
    if (!S_ISDIR(st.st_mode)) return fail_errno(error, here / part, ENOTDIR);
    const int next = ::openat(cur, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return fail_errno(error, here / part, errno == ELOOP ? ENOTDIR : errno);
    close_fd(cur);
    cur = next;
    here /= part;
    if (last) leaf = ".";
  }
  // The folder reached, readable where it may be read (to list, lock and
  // flush it).
  int held = ::openat(cur, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (held < 0) {
    held = cur;
    cur = -1;
  }
  out.folder = HeldFolder(held, here);
  out.name = leaf;
  return true;
}

}  // namespace

HeldFolder::~HeldFolder() { close_fd(fd_); }

HeldFolder::HeldFolder(HeldFolder&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    close_fd(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

fs::path HeldFolder::at(const std::string& name) const {
  std::string path = proc_name(fd_);
  if (name.empty() || name == ".") return path;
  if (name.front() == '/') return name;  // as fs::path's "/" takes it
  path += '/';
  path += name;
  return path;
}

int HeldFolder::open_for_reading() const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  return ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

HeldFolder HeldFolder::duplicate() const {
  return HeldFolder(fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1, path_);
}

bool others_may_write(int fd, const struct stat& st) {
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return true;
  if (st.st_mode & S_IWOTH) return true;
  if (st.st_mode & S_IWGRP) return !group_is_users_alone(st.st_gid) || has_access_list(fd);
  return false;
}

bool may_follow_link(int fd, const struct stat& folder, const struct stat& link, LinkTrust trust) {
  if (link.st_uid == ::geteuid() || link.st_uid == 0) return true;
  if (!others_may_write(fd, folder)) return true;
  return trust == LinkTrust::Kernel && link.st_uid == folder.st_uid;
}

void use_single_lookup(bool on) { single_lookup_on = on; }

bool reach_name(const fs::path& name, LinkTrust trust, ReachedName& out, std::string* error) {
  return walk(AT_FDCWD, fs::path(), name, trust, false, false, out, error);
}

bool reach_name_in(const HeldFolder& start, const fs::path& name, LinkTrust trust, ReachedName& out,
                   std::string* error) {
  if (!start.is_open()) return fail_errno(error, name, EBADF);
  return walk(start.fd(), start.path(), name, trust, false, false, out, error);
}

namespace {

// The checks of an own folder on the folder reached; out gets it under
// the name it was asked for.
bool take_own_folder(ReachedName& reached, const fs::path& folder, HeldFolder& out, std::string& error,
                     OwnFolder how) {
  HeldFolder& held = reached.folder;
  struct stat st {};
  if (::fstat(held.fd(), &st) != 0) return fail_errno(&error, folder, errno);
  if (!S_ISDIR(st.st_mode)) return fail(&error, folder, "not a folder");
  const uid_t me = ::geteuid();
  if (st.st_uid != me && (st.st_uid != 0 || how == OwnFolder::Private))
    return fail(&error, folder, "a folder of another user (uid " + std::to_string(st.st_uid) + "), not used");
  if (others_may_write(held.fd(), st)) return fail(&error, folder, "other users may write this folder, not used");
  if (how == OwnFolder::Private && (st.st_mode & 07777) != 0700 && ::fchmod(held.fd(), 0700) != 0)
    return fail_errno(&error, folder, errno);
  out = HeldFolder(::fcntl(held.fd(), F_DUPFD_CLOEXEC, 0), folder);
  return out.is_open() || fail_errno(&error, folder, errno);
}

// "a/b" as "a/b/": its last part is opened as a folder too.
fs::path as_folder(const fs::path& folder) {
  fs::path walked = folder;
  if (walked.has_filename()) walked += "/";
  return walked;
}

}  // namespace

bool open_own_folder(const fs::path& folder, HeldFolder& out, std::string& error, OwnFolder how, bool create) {
  out = HeldFolder();
  if (folder.empty()) return fail(&error, folder, "no folder named");
  ReachedName reached;
  if (!walk(AT_FDCWD, fs::path(), as_folder(folder), LinkTrust::Own, create, true, reached, &error)) return false;
  return take_own_folder(reached, folder, out, error, how);
}

bool open_own_folder(const HeldFolder& in, const std::string& name, HeldFolder& out, std::string& error, OwnFolder how,
                     bool create) {
  out = HeldFolder();
  const fs::path folder = in.path() / name;
  if (!in.is_open() || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return fail(&error, folder, "no folder named");
  ReachedName reached;
  if (!walk(in.fd(), in.path(), as_folder(name), LinkTrust::Own, create, true, reached, &error)) return false;
  return take_own_folder(reached, folder, out, error, how);
}

bool remove_own_file(const fs::path& name, const struct stat* expected) {
  if (!name.has_filename()) {
    errno = EINVAL;
    return false;
  }
  ReachedName folder;
  const fs::path above = name.has_parent_path() ? name.parent_path() : fs::path(".");
  if (!reach_name(above / "", LinkTrust::Own, folder)) return false;
  return remove_own_file(folder.folder, name.filename().string(), expected);
}

bool remove_own_empty_folder(const fs::path& folder) {
  ReachedName reached;
  if (!reach_name(folder, LinkTrust::Own, reached)) return false;
  struct stat st {};
  if (::fstatat(reached.folder.fd(), reached.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    errno = EPERM;
    return false;
  }
  return ::unlinkat(reached.folder.fd(), reached.name.c_str(), AT_REMOVEDIR) == 0;
}

bool remove_own_file(const HeldFolder& folder, const std::string& name, const struct stat* expected) {
  if (!folder.is_open() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  struct stat st {};
  if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (expected && (st.st_dev != expected->st_dev || st.st_ino != expected->st_ino))) {
    errno = EPERM;
    return false;
  }
  return ::unlinkat(folder.fd(), name.c_str(), 0) == 0;
}

}  // namespace platform
