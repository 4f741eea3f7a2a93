#pragma once
// Running the built program and the poppler tools from tests.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace prentis::testing {

// The folder of the build's programs, beside the folder of this test.
inline std::filesystem::path program_folder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

// An environment variable set for the programs a scope starts, put back
// as it was afterwards.
class EnvironmentVariable {
 public:
  EnvironmentVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* was = std::getenv(name_.c_str())) saved_ = was;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~EnvironmentVariable() {
    if (saved_) ::setenv(name_.c_str(), saved_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// Runs a program with arguments (no shell); its exit code, or -1.
inline int run_program(const std::vector<std::string>& argv) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program as run_program does, but ends it when it has not ended
// after `limit` (a guard against a run that would never end, such as one
// waiting on a message box nobody can close): -2 then. Its stderr goes to
// `errors` when one is named.
inline int run_program_within(const std::vector<std::string>& argv, std::chrono::seconds limit,
                              const std::filesystem::path& errors = {}) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!errors.empty()) {
      const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) ::dup2(fd, 2);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The output of a shell command line built by the test itself.
inline std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

inline std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline std::string without_blanks(std::string s) {
  std::erase_if(s, [](char c) { return c == ' ' || c == '\n' || c == '\f' || c == '\r'; });
  return s;
}

// The fonts pdffonts lists: the faces embedded as subsets (by PostScript
// name, as "AR PL UMing TW" calls itself "UMingTW"), and whether any font
// is only named (a viewer would draw that with a face of its own).
struct PdfFonts {
  std::set<std::string> embedded;
  bool named_only = false;
};
inline PdfFonts pdf_fonts(const std::string& pdffonts) {
  PdfFonts out;
  std::size_t at = 0;
  for (int line = 0; at < pdffonts.size(); ++line) {
    const std::size_t end = std::min(pdffonts.find('\n', at), pdffonts.size());
    const std::string row = pdffonts.substr(at, end - at);
    at = end + 1;
    if (line < 2 || row.empty()) continue;  // the heading
    if (row.find(" yes yes ") == std::string::npos) out.named_only = true;
    else if (const std::size_t plus = row.find('+'); plus != std::string::npos && plus < row.find(' '))
      out.embedded.insert(row.substr(plus + 1, row.find(' ') - plus - 1));
  }
  return out;
}

// Whether pdffonts lists a subset of the face embedded in the file, and no
// font that is only named.
inline bool embeds_only_face(const std::string& pdffonts, const std::string& face) {
  const PdfFonts fonts = pdf_fonts(pdffonts);
  return fonts.embedded.count(face) && !fonts.named_only;
}

// The number of pages pdfinfo reports; -1 when it cannot read the file.
inline int pdf_pages(const std::filesystem::path& pdf) {
  const std::string info = command_output("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  const auto at = info.find("Pages:");
  if (at == std::string::npos) return -1;
  return std::stoi(info.substr(at + 6));
}

}  // namespace prentis::testing
