// Fuzz target of the profile (INI) reader and writer. The input is an INI
// file in the settings folder: every section and key is enumerated and read
// as text and as a number, then a key is written, deleted, and a section
// deleted. A write must read back as written and leave every other key as
// it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/testing/fuzz_sandbox.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

constexpr const char* kFile = "fuzz.ini";
constexpr std::size_t kMaxNames = 64;

struct Entry {
  std::string section, key, value;
};

// What the file says, as callers read it (a bounded part of a large file).
std::vector<Entry> read_all() {
  std::vector<Entry> entries;
  std::vector<std::string> sections = platform::profile_section_names(kFile);
  if (sections.size() > kMaxNames) sections.resize(kMaxNames);
  for (const std::string& section : sections) {
    std::vector<std::string> keys = platform::profile_key_names(section, kFile);
    if (keys.size() > kMaxNames) keys.resize(kMaxNames);
    for (const std::string& key : keys) {
      entries.push_back({section, key, platform::get_profile_string(section, key, "\x01", kFile)});
      platform::get_profile_int(section, key, -1, kFile);
    }
  }
  platform::to_nul_list(sections);
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enter_sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(platform::profile_path(kFile), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::vector<Entry> before = read_all();

  const std::string section = "FuzzSection", key = "FuzzKey", value = "a value";
  if (!platform::write_profile_string(section, key, value, kFile)) std::abort();
  if (platform::get_profile_string(section, key, "", kFile) != value) std::abort();
  for (const Entry& e : before) {
    if (platform::equals_ignore_case(e.section, section)) continue;
    if (platform::get_profile_string(e.section, e.key, "\x01", kFile) != e.value) std::abort();
  }

  platform::delete_profile_key(section, key, kFile);
  if (platform::get_profile_string(section, key, "gone", kFile) != "gone") std::abort();
  if (!before.empty()) platform::delete_profile_section(before.front().section, kFile);
  read_all();
  return 0;
}
