/*
 * Tests write their texts in UTF-8, and the helpers here encode them as Big5 or GBK, wrap rows
 * into fix-list files and run converters through the two-call size protocol. The test class points
 * the library's process-wide data folder, settings folder and message sink at the running test,
 * then undoes the sink and state afterwards. Because that state is shared, tests in one process
 * must run one after another. Lists have to be written before the library first loads them, or be
 * followed by a rebuild.
 */
#pragma once
// A private program folder and settings folder for each test, the library's
// state as right after loading, and its messages caught.
#include "convert/src/converter.h"
#include "convert/src/data_files.h"
#include "convert/src/messages.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tranzel_test {

namespace fs = std::filesystem;

inline std::string big5(std::string_view utf8) {
  auto r = platform::convert(utf8, platform::Codepage::Utf8, platform::Codepage::Big5,
                             platform::Unconvertible::Fail);
  // Fail mode turns a character without a Big5 code into a test failure instead of a silent
  // substitute. EXPECT is used because ASSERT cannot return from a function with a result.
  EXPECT_TRUE(r.ok) << utf8;
  return r.text;
}

inline std::string gb(std::string_view utf8) {
  auto r = platform::convert(utf8, platform::Codepage::Utf8, platform::Codepage::Gbk,
                             platform::Unconvertible::Fail);
  EXPECT_TRUE(r.ok) << utf8;
  return r.text;
}

inline std::string utf8_of(std::string_view bytes, platform::Codepage cp) {
  return platform::convert(bytes, cp, platform::Codepage::Utf8).text;
}

inline std::string read_file(const fs::path& p) {
  // A missing file reads as an empty string.
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// A text through one of the GB/Big5 converters, both calls of the size
// protocol, without its terminating zero byte.
inline std::string convert_text(int (*fn)(const char*, int, char*, int), const std::string& in) {
  const int size = fn(in.data(), static_cast<int>(in.size()), nullptr, 0);
  // The size counts the terminating zero. Taking at least 1 keeps an error result of -1 from
  // becoming a huge allocation, and lets the final resize give an empty string.
  std::string out(static_cast<std::size_t>(std::max(size, 1)), '\0');
  EXPECT_EQ(fn(in.data(), static_cast<int>(in.size()), out.data(), size), size);
  out.resize(static_cast<std::size_t>(std::max(size, 1) - 1));
  return out;
}

// A fix-list file as the dialog saves it.
inline std::string fix_list(const std::vector<std::string>& rows) {
  std::string out = "-1,-1,-1,-1,-1,-1\r\nsource,target\r\n";
  // Rows go in as they are, without quoting, so that a test can also supply broken lines.
  for (const std::string& r : rows) out += r + "\r\n";
  return out;
}

class TranzelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep test processes that run side by side out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("tranzel-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    remove_tree();
    program_ = root_ / "program";
    settings_ = root_ / "settings";
    fs::create_directories(program_);
    fs::create_directories(settings_);
    ::setenv("SCRIVANE_HOME", settings_.c_str(), 1);
    tranzel::set_data_folder(program_);
    tranzel::reset_state();
    tranzel::set_message_sink([this](tranzel::MessageKind, std::string_view text) {
      messages_.emplace_back(text);
    });
  }

  void TearDown() override {
    // The sink holds a pointer to this test object, so it must be gone before the object is
    // destroyed.
    tranzel::set_message_sink({});
    tranzel::reset_state();
    remove_tree();
  }

  // The shipped fix lists beside the library.
  void install_shipped_lists() {
    for (const char* f : {"b5fix.dat", "GBfix.dat", "STfix.dat"})
      fs::copy_file(fs::path(TRANZEL_DATA_DIR) / f, program_ / f, fs::copy_options::overwrite_existing);
  }

  void remove_tree() {
    std::error_code ec;
    if (!fs::exists(root_, ec)) return;
    // The library leaves its index files read-only, so each entry gets full owner rights before
    // the tree is removed.
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  fs::path root_, program_, settings_;
  std::vector<std::string> messages_;
};

}  // namespace tranzel_test
