/*
 * Gives the mail tests their fixtures and a way to look at results from outside the program. Text
 * is converted to and from Big5, files are read and written as raw bytes, and temporary folders
 * live as long as their TempDir. Saved messages are examined by Python scripts in ScriptDir, which
 * RunCapture starts as child processes; ReadAsMailReader, TextPartLines and SubjectBytes differ in
 * the script or arguments they pass and in how they split the captured output.
 */
#include "test_util.h"

#include "platform/codec.h"
#include "platform/folders.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace postrel::test {

std::string Big5(std::string_view utf8) { return platform::utf8_to_big5(utf8); }
std::string Utf8(std::string_view big5) { return platform::big5_to_utf8(big5); }

// The reply is appended byte for byte, so a caller expecting Chinese in it must pass Big5 already.
std::string ServerSaid(int port, std::string_view reply) {
  return Big5("主機 ") + "127.0.0.1:" + std::to_string(port) + Big5(" 回應: ") + std::string(reply);
}

std::string AtServer(int port) { return Big5("主機 ") + "127.0.0.1:" + std::to_string(port) + ": "; }

// A file that can't be opened reads as "", the same as an empty one; a test that cares must check
// existence separately.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string PatternBytes(std::size_t size, unsigned seed) {
  // A repeating block of pseudo-random bytes: quick to make in any size,
  // and with a period (65521, a prime) that no line length divides.
  std::string block(65521, '\0');
  // Unsigned arithmetic wraps, so a seed gives the same bytes on each run. Bits 16 to 23 are taken
  // because the low bits of such a generator repeat quickly. Seed 1 gives x = 0x41C67EA6 and a
  // first byte of 0xC6.
  unsigned x = seed;
  for (auto& c : block) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  // Whole blocks are appended, then a cut one: size 70000 takes 65521 bytes and then 4479.
  std::string s;
  s.reserve(size);
  while (s.size() < size) s.append(block, 0, std::min(block.size(), size - s.size()));
  return s;
}

std::string HandoverListPath(const std::string& folder, const std::string& name) {
  const bool editors = name.size() > 2 && (name[0] == 'Q' || name[0] == 'q') &&
                       (name[1] == 'X' || name[1] == 'x');
  if (!editors) return folder + "/" + name;
  // "qxab.TMP" in process 123 becomes "QX123_ab.TMP" in the temp folder. A bare "QX" fails the
  // length test above and stays in folder.
  return (platform::temp_folder() / ("QX" + std::to_string(::getpid()) + "_" + name.substr(2))).string();
}

TempDir::TempDir() {
  // mkdtemp overwrites the X's in place, so the template has to be a writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "postrel-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::string ScriptDir() {
  // Tests get the source folder from their environment; benchmarks, run
  // by hand, fall back to where the build found it.
  const char* src = std::getenv("SCRIVANE_SOURCE_DIR");
  return std::string(src ? src : POSTREL_SOURCE_DIR) + "/mail/tests";
}

std::string RunCapture(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the spawn call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // No PATH search happens here, so argv[0] must be a path to the program. Standard error stays
  // the test's own.
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's copy of the write end must go before reading, or read would never see the end of
  // the output.
  close(fds[1]);
  std::string out;
  // A program that can't be started yields "", and the exit status is dropped. Output is drained
  // before waitpid, since a child blocked on a full pipe would never exit.
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return out;
}

Shown ReadAsMailReader(const std::string& path) {
  const std::string out = RunCapture({"/usr/bin/python3", ScriptDir() + "/read_mail.py", path});
  Shown shown;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first '=', so "subject=a=b" gives the value "a=b"; lines without one are
    // skipped. The multimap keeps equal keys in insertion order, which All relies on.
    const auto eq = line.find('=');
    if (eq != std::string::npos) shown.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return shown;
}

std::vector<std::string> All(const Shown& shown, const std::string& key) {
  std::vector<std::string> v;
  auto [b, e] = shown.equal_range(key);
  for (auto i = b; i != e; ++i) v.push_back(i->second);
  return v;
}

std::vector<std::string> TextPartLines(const std::string& eml_path) {
  const std::string text = RunCapture({"/usr/bin/python3", ScriptDir() + "/text_part.py", eml_path});
  std::vector<std::string> lines;
  std::size_t from = 0;
  // A final line end adds no empty line, but blank lines inside count: "a\r\n\r\nb" gives "a", "",
  // "b".
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    from = end + 1;
  }
  return lines;
}

std::string SubjectBytes(const std::string& eml_path) {
  return RunCapture({"/usr/bin/python3", ScriptDir() + "/text_part.py", eml_path, "subject"});
}

std::vector<std::string> SavedFiles(const std::string& dir, const std::string& ext) {
  std::vector<std::string> out;
  // Counting stops at the first missing number, so files after a gap are not returned.
  for (int n = 1;; ++n) {
    const std::string path = dir + "/" + std::to_string(n) + "." + ext;
    if (::access(path.c_str(), F_OK) != 0) break;
    out.push_back(ReadFile(path));
  }
  return out;
}

}  // namespace postrel::test
