// Stands in for the editor: appends its arguments, one line per start, to the
// file named by CONTEXO_RECORD.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("CONTEXO_RECORD");
  if (!record) return 2;
  std::string line = std::to_string(argc - 1);
  for (int i = 1; i < argc; ++i) line += std::string("|") + argv[i];
  line += "\n";
  int fd = ::open(record, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return 3;
  // One write per start, so concurrent starts never interleave within a line.
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return ok ? 0 : 4;
}
