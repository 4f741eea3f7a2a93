#include "network_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {
int bound_socket(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}
}  // namespace

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int refused_port() {
  int port = 0;
  const int fd = bound_socket(port);
  if (fd >= 0) close(fd);
  return port;
}

SilentListener::SilentListener() {
  fd_ = bound_socket(port_);
  if (fd_ >= 0 && listen(fd_, 8) != 0) {
    close(fd_);
    fd_ = -1;
    port_ = 0;
  }
}

SilentListener::~SilentListener() {
  if (fd_ >= 0) close(fd_);
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

::testing::AssertionResult holds(const std::filesystem::path& file, const std::string& text) {
  const std::string got = read_file(file);
  if (got == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << file << " holds " << got.size() << " bytes, not the " << text.size()
                                       << " expected" << (got.size() < 100 ? ": " + got : std::string());
}

BatchRun::BatchRun(const std::string& name)
    : dir_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
  std::filesystem::remove_all(dir_);
  for (const char* sub : {"root", "home", "tmp"}) std::filesystem::create_directories(dir_ / sub);
}

BatchRun::~BatchRun() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::filesystem::path BatchRun::temp() const { return dir_ / "tmp" / ("scrivane-" + std::to_string(::geteuid())); }

int BatchRun::run(const std::string& macro, std::string& out) const {
  write_file(dir_ / "job.pro", "def autoexec=" + macro + "[all quit]\n");
  const std::string command = "cd " + dir_.string() + " && HOME=" + (dir_ / "home").string() +
                              " SCRIVANE_HOME=" + (dir_ / "home").string() +
                              " XDG_CONFIG_HOME= XDG_STATE_HOME= LC_ALL=C.UTF-8 TMPDIR=" + (dir_ / "tmp").string() +
                              " timeout 120 " SCRIVANE_BIN_DIR "/scrivane /B /P=job.pro >out 2>&1";
  const int status = std::system(command.c_str());
  out = read_file(dir_ / "out");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
