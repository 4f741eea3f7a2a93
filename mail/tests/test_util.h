#pragma once
// Small helpers shared by Postrel's tests.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace postrel::test {

// UTF-8 test text as the Big5 bytes the program works with, and back.
std::string Big5(std::string_view utf8);
std::string Utf8(std::string_view big5);

// How a send's error names the server on 127.0.0.1 at port: what it
// answered ("主機 127.0.0.1:PORT 回應: " + reply), or what went wrong once
// it was reached ("主機 127.0.0.1:PORT: "), in Big5.
std::string ServerSaid(int port, std::string_view reply);
std::string AtServer(int port);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
// Deterministic bytes of every value, for attachments.
std::string PatternBytes(std::size_t size, unsigned seed = 1);

// A fresh folder, removed with its contents at the end.
struct TempDir {
  TempDir();
  ~TempDir();
  std::string path;
};

// Where the editor leaves a hand-over list of this name ("QX....TMP"):
// the private temp folder, under a name of this process's own, so that
// tests running side by side never share one. Other names stay as they
// are, in folder.
std::string HandoverListPath(const std::string& folder, const std::string& name);

// What a peer saved: the contents of DIR/1.EXT, DIR/2.EXT, ... in order.
std::vector<std::string> SavedFiles(const std::string& dir, const std::string& ext);

// Where the test scripts live (mail/tests in the source tree).
std::string ScriptDir();

// What a mail reader shows of one saved message (read_mail.py, Python's
// email package): key -> values in order.
using Shown = std::multimap<std::string, std::string>;
Shown ReadAsMailReader(const std::string& path);
std::vector<std::string> All(const Shown& shown, const std::string& key);
// Runs a program (no shell) and returns its standard output.
std::string RunCapture(const std::vector<std::string>& argv);
// The lines of a saved message's text part, its bytes as a mail reader
// decodes the transfer encoding (text_part.py); CR LF or LF ends a line.
std::vector<std::string> TextPartLines(const std::string& eml_path);
// The bytes of a saved message's Subject, decoded from its encoded words.
std::string SubjectBytes(const std::string& eml_path);

}  // namespace postrel::test
