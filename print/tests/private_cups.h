#pragma once
// A private CUPS scheduler for tests: cupsd on its own configuration and a
// free port of 127.0.0.1, with a cups-pdf queue that writes each job as a
// PDF into a folder of the run. Needs root (the cups-pdf backend reads its
// settings from /etc/cups only); start() says why not where it cannot run.
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"

namespace prentis::testing {

namespace cups_fs = std::filesystem;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr const char* kQueue = "PrentisTest";
constexpr const char* kFileQueue = "PrentisFile";

inline int free_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

inline bool accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// Whether process pid holds the socket listening on 127.0.0.1:port
// (/proc/net/tcp names the socket's inode, /proc/pid/fd the process's).
inline bool listening_here(pid_t pid, int port) {
  std::ifstream tcp("/proc/net/tcp");
  std::string line, inode;
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::getline(tcp, line);
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retr, uid, timeout, node;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> node;
    if (local == wanted && state == "0A") inode = node;  // 0A: listening
  }
  if (inode.empty()) return false;
  const std::string target = "socket:[" + inode + "]";
  std::error_code ec;
  for (const auto& fd : cups_fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (cups_fs::read_symlink(fd.path(), ec).string() == target) return true;
  return false;
}

// The private scheduler of this test run.
struct PrivateCups {
  cups_fs::path root;
  cups_fs::path out;
  cups_fs::path instance_conf;  // cups-pdf reads its settings from /etc/cups only
  int port = -1;
  pid_t pid = -1;
  std::string why_not;
  // cupsd or cups-pdf is not installed, or not run as root: tests skip;
  // any other failure to start is a test failure.
  bool unavailable = false;
  // Set before start: a second queue (kFileQueue, the default then) whose
  // backend writes each job's file unchanged to file_queue_output(), so
  // that a test reads back exactly the PDF that was printed. cups-pdf
  // turns a job into PostScript and back, which keeps the look of Chinese
  // text but not the text itself.
  bool raw_file_queue = false;
  cups_fs::path file_queue_output() const { return root / "file" / "job.pdf"; }
  // Each job of the file queue is kept as well, as "job-<id>.pdf" beside it.
  std::vector<cups_fs::path> file_queue_jobs() const {
    std::vector<cups_fs::path> jobs;
    std::error_code ec;
    for (const auto& e : cups_fs::directory_iterator(root / "file", ec))
      if (e.path().filename().string().rfind("job-", 0) == 0 && e.path().extension() == ".pdf") jobs.push_back(e.path());
    std::sort(jobs.begin(), jobs.end());
    return jobs;
  }

  bool start() {
    if (::geteuid() != 0) {
      unavailable = true;
      return fail("cupsd with the cups-pdf backend needs root");
    }
    for (const char* f : {kCupsd, kBackend, kPpd})
      if (!cups_fs::exists(f)) {
        unavailable = true;
        return fail(std::string(f) + " is not installed");
      }
    if (!::getgrnam("lp")) return fail("there is no lp group");
    root = cups_fs::temp_directory_path() / ("prentis-cups-" + std::to_string(::getpid()));
    out = root / "out";
    for (const char* sub : {"spool", "cache", "state", "log", "out"}) cups_fs::create_directories(root / sub);
    ::chmod(root.c_str(), 0755);
    const gid_t lp = ::getgrnam("lp")->gr_gid;
    for (const char* sub : {"spool", "cache", "state"}) {
      if (::chown((root / sub).c_str(), 0, lp) != 0) return fail("cannot hand the spool to lp");
      ::chmod((root / sub).c_str(), 0770);
    }
    std::ofstream(root / "cups-files.conf")
        << "ServerRoot " << root.string() << "\nRequestRoot " << (root / "spool").string()
        << "\nCacheDir " << (root / "cache").string() << "\nStateDir " << (root / "state").string()
        << "\nTempDir " << (root / "spool").string() << "\nErrorLog " << (root / "log/error_log").string()
        << "\nAccessLog " << (root / "log/access_log").string()
        << "\nPageLog " << (root / "log/page_log").string()
        << "\nUser lp\nGroup lp\nSystemGroup root\nSandboxing Relaxed\n"
        << (raw_file_queue ? "ServerBin " + (root / "bin").string() + "\n" : std::string());
    if (raw_file_queue && !add_copy_backend()) return fail("cannot set up the file queue's backend");
    const std::string instance = "prentis" + std::to_string(::getpid());
    instance_conf = cups_fs::path("/etc/cups") / ("cups-pdf-" + instance + ".conf");
    std::ofstream(instance_conf) << "Out " << out.string() << "\nAnonDirName " << out.string()
                                 << "\nLabel 0\nGrp root\nLog " << (root / "log").string() << "\n";
    if (!cups_fs::exists(instance_conf)) return fail("cannot write " + instance_conf.string());

    // A free port may be taken by another test's scheduler before ours binds
    // it; ours must be the one listening, or the tests would print to theirs.
    bool up = false;
    for (int attempt = 0; attempt < 5 && !up; ++attempt) up = launch();
    if (!up) return fail("cupsd did not come up");
    const std::string host = this->host();
    if (run_program({"/usr/sbin/lpadmin", "-h", host, "-p", kQueue, "-E", "-v",
                              "cups-pdf:/" + instance, "-P", kPpd}) != 0 ||
        run_program({"/usr/sbin/lpadmin", "-h", host, "-d", kQueue}) != 0)
      return fail("lpadmin could not add the cups-pdf queue");
    if (raw_file_queue && !add_file_queue(true)) return fail("lpadmin could not add the file queue");
    ::setenv("CUPS_SERVER", host.c_str(), 1);
    return true;
  }

  // The file queue (added anew when it is there), the default or not: a
  // scheduler whose default queue was removed has queues and no default.
  bool add_file_queue(bool as_default) {
    const std::string host = this->host();
    run_program({"/usr/sbin/lpadmin", "-h", host, "-x", kFileQueue});
    return run_program({"/usr/sbin/lpadmin", "-h", host, "-p", kFileQueue, "-E", "-v",
                        "pdfcopy:" + file_queue_output().string()}) == 0 &&
           (!as_default || run_program({"/usr/sbin/lpadmin", "-h", host, "-d", kFileQueue}) == 0);
  }

  // The scheduler's program folder: the system's, with a backend of our own
  // ("pdfcopy:path") beside cups-pdf.
  bool add_copy_backend() {
    const cups_fs::path bin = root / "bin";
    std::error_code ec;
    cups_fs::create_directories(bin / "backend", ec);
    cups_fs::create_directories(root / "file", ec);
    for (const char* sub : {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"})
      if (cups_fs::exists(cups_fs::path("/usr/lib/cups") / sub))
        cups_fs::create_directory_symlink(cups_fs::path("/usr/lib/cups") / sub, bin / sub, ec);
    cups_fs::create_symlink(kBackend, bin / "backend" / "cups-pdf", ec);
    const cups_fs::path copy = bin / "backend" / "pdfcopy";
    std::ofstream(copy) << "#!/bin/sh\n"
                           "if [ $# -eq 0 ]; then echo 'file pdfcopy \"Unknown\" \"Copies the job file\"'; exit 0; fi\n"
                           "out=${DEVICE_URI#pdfcopy:}\n"
                           "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi && "
                           "cp \"$out.part\" \"${out%job.pdf}job-$1.part\" && "
                           "mv \"${out%job.pdf}job-$1.part\" \"${out%job.pdf}job-$1.pdf\" && "
                           "mv \"$out.part\" \"$out\"\n";
    ::chmod(copy.c_str(), 0700);  // run as root, as cupsd wants of a backend it did not ship
    return cups_fs::exists(copy) && cups_fs::exists(bin / "daemon");
  }

  void stop() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
    std::error_code ec;
    if (!instance_conf.empty()) cups_fs::remove(instance_conf, ec);
    if (!root.empty()) cups_fs::remove_all(root, ec);
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port); }

  // Starts cupsd on a free port; true once this very cupsd listens there.
  bool launch() {
    port = free_port();
    if (port <= 0) return false;
    std::ofstream(root / "cupsd.conf")
        << "LogLevel warn\nListen 127.0.0.1:" << port
        << "\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    pid = ::fork();
    if (pid == 0) {
      const std::string c = (root / "cupsd.conf").string(), s = (root / "cups-files.conf").string();
      ::execl(kCupsd, kCupsd, "-f", "-c", c.c_str(), "-s", s.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid < 0) return false;
    for (int i = 0; i < 200 && !listening_here(pid, port); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (listening_here(pid, port)) return true;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
    return false;
  }

  bool fail(std::string reason) {
    why_not = std::move(reason);
    return false;
  }

  // The PDFs the queue has written; waits until count of them exist.
  std::vector<cups_fs::path> wait_for_output(std::size_t count) {
    std::vector<cups_fs::path> files;
    for (int i = 0; i < 300; ++i) {
      files.clear();
      for (const auto& e : cups_fs::directory_iterator(out))
        if (e.path().extension() == ".pdf") files.push_back(e.path());
      if (files.size() >= count && std::all_of(files.begin(), files.end(), [](const cups_fs::path& f) {
            return pdf_pages(f) > 0;
          }))
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return files;
  }

  void clear_output() {
    for (const auto& e : cups_fs::directory_iterator(out)) cups_fs::remove(e.path());
  }
};

}  // namespace prentis::testing
