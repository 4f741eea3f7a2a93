// Fuzz target of the hand-over's list files: the input is one list file
// (bytes as the editor or a user wrote them), named by every key of a
// data INI at once. Each list must read as its lines, entries with a line
// break must be refused before a message is made, and a failed run must
// keep the lists byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/testing/fuzz_sandbox.h"
#include "mail/app/startup.h"
#include "mail/tests/fuzz/handover_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enter_sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const std::string list = (fs::current_path() / "list.tmp").string();
  const std::string ini = (fs::current_path() / "qx6.ini").string();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(list, std::ios::binary | std::ios::trunc) << bytes;
  std::string keys = "[postrel]\r\n";
  for (const char* key : {"maillist", "cc", "article", "attach", "news"}) keys += std::string(key) + "=" + list + "\r\n";
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << keys;

  const postrel::Handover h = postrel::ReadHandover(ini, /*keep_lists=*/true);
  postrel::Lines lines;
  if (!postrel::ReadLines(list, lines)) std::abort();
  if (h.body != lines) std::abort();  // the body keeps every line, blank ones too
  std::size_t filled = 0;
  for (const auto& l : lines) {
    if (l.find('\n') != std::string::npos) std::abort();
    if (!l.empty()) ++filled;
  }
  if (h.recipients.size() != filled || h.cc.size() != filled || h.news.size() != filled) std::abort();

  postrel_fuzz::check_refusals(h);
  postrel_fuzz::check_kept_handover(h, ini);
  fs::remove(list);
  return 0;
}
