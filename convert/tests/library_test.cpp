// libtranzel.so as a caller meets it: loaded by file name, functions looked
// up by their names.
#include "platform/codec.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Library, ExportsByNameAndFindsItsDataBesideItself) {
  void* lib = dlopen(TRANZEL_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {"getcodemethod", "gbtobig5", "big5togb", "uniconvert", "b5genkey", "gbgenkey",
                           "stgenkey", "showgbfixform", "showb5fixform", "showstfixform", "clpbrd_g2b",
                           "clpbrd_b2g", "gbtobig5chars", "big5togbchars"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // Nothing of the library's insides leaks out.
  EXPECT_EQ(dlsym(lib, "_ZN7tranzel13InitConverterEv"), nullptr);

  // A settings folder of its own, empty: the fix lists are found beside
  // the library, which is not where this test program is.
  const fs::path home = fs::path(::testing::TempDir()) / ("tranzel-library-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  ::setenv("SCRIVANE_HOME", home.c_str(), 1);
  ASSERT_NE(fs::read_symlink("/proc/self/exe").parent_path(), fs::path(TRANZEL_SO).parent_path());

  using Convert = int (*)(const char*, int, char*, int);
  auto gbtobig5 = reinterpret_cast<Convert>(dlsym(lib, "gbtobig5"));
  const std::string gb = "\xCD\xB7\xB7\xA2";  // 头发
  int size = gbtobig5(gb.data(), -1, nullptr, 0);
  ASSERT_EQ(size, 5);
  char out[5];
  ASSERT_EQ(gbtobig5(gb.data(), -1, out, size), 5);
  EXPECT_STREQ(out, "\xC0\x59\xBE\x76");  // 頭髮: the fix list was read
  // The index the build made beside the lists served: nothing was built
  // or written.
  EXPECT_TRUE(fs::is_empty(home));

  // A list in the settings folder comes before the one beside the library.
  std::ofstream(home / "b5fix.dat", std::ios::binary) << "-1,-1,-1,-1,-1,-1\r\nsource,target\r\n"
                                                          "\xC0\x59\xB5\x6F,OK\r\n";  // 頭發
  reinterpret_cast<void (*)()>(dlsym(lib, "b5genkey"))();
  ASSERT_EQ(gbtobig5(gb.data(), -1, out, 3), 3);
  EXPECT_STREQ(out, "OK");
  EXPECT_TRUE(fs::exists(home / "b5_1.ndx"));  // a rebuilt index goes to the settings folder
  fs::remove_all(home);

  using Detect = int (*)(const char*);
  EXPECT_EQ(reinterpret_cast<Detect>(dlsym(lib, "getcodemethod"))("\xA3\xAC\xA1\xA3"), 3);
  // Left loaded, as hosts keep it: Qt inside it does not unload cleanly.
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The conversion driver takes a file a window of lines at a time on
// several threads, each window read, converted and written at its place
// by itself: its output must be the library's result for the whole text,
// wherever the windows' nominal ends fall (inside phrases of the fix lists,
// inside characters, in lines longer than a window and what is read past
// it, before a line feed that follows a lone lead byte or a Chinese
// character), on one thread or several, into a file or a pipe; and the same
// with the whole file in one call of each kind.
TEST(Library, DriverOutputIsTheWholeTextsResult) {
  void* lib = dlopen(TRANZEL_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  const fs::path dir = fs::path(::testing::TempDir()) / ("tranzel-driver-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  ::setenv("SCRIVANE_HOME", (dir / "home").c_str(), 1);
  // The fix lists beside the library, whatever another test left loaded.
  for (const char* genkey : {"b5genkey", "gbgenkey"}) reinterpret_cast<void (*)()>(dlsym(lib, genkey))();

  auto in = [](std::string_view utf8, platform::Codepage cp) {
    return platform::convert(utf8, platform::Codepage::Utf8, cp).text;
  };
  // Phrases the fix lists change, between characters and punctuation, in
  // lines of varying lengths, so that nominal window ends fall everywhere.
  const std::vector<std::string> simplified = {"头发", "一发千钧", "一分钟", "一出戏", "理发", "中文", "，", "。", "a", "12"};
  const std::vector<std::string> traditional = {"頭髮", "一髮千鈞", "一分鐘", "一齣戲", "理髮", "中文", "，", "。", "a", "12"};
  auto make_text = [&](const std::vector<std::string>& words, platform::Codepage cp) {
    std::mt19937 random(7);
    std::string text;
    for (int line = 0; line < 400; ++line) {
      for (auto w = random() % 12; w > 0; --w) text += in(words[random() % words.size()], cp);
      const auto end = random() % 8;
      if (end == 0) text += "\xB7\n";  // a lone lead byte, then a line feed
      else if (end == 1) text += "\n\n";
      else text += end % 2 ? "\r\n" : "\n";
      // A line longer than any window and what is read past one.
      if (line == 200)
        for (std::size_t w = 0; w < 4000; ++w) text += in(words[w % words.size()], cp);
    }
    return text + in(words[0], cp);  // and no line end
  };
  // For uniconvert, what reads as a byte-order mark after some line feeds.
  std::string utf8_text;
  for (std::size_t line = 0; line < 300; ++line) {
    if (line % 5 == 0) utf8_text += "\xEF\xBB\xBF";
    for (std::size_t w = 0; w < line % 11; ++w) utf8_text += simplified[(line + w) % simplified.size()];
    utf8_text += "\n";
  }
  utf8_text += "a";  // too short after its last line feed to be a mark

  using Convert = int (*)(const char*, int, char*, int);
  using UniConvert = int (*)(const char*, int, char*, int, int, int, int, int);
  auto uni = reinterpret_cast<UniConvert>(dlsym(lib, "uniconvert"));
  struct Case {
    const char* function;
    std::string text;
  };
  for (const Case& c : {Case{"gbtobig5", make_text(simplified, platform::Codepage::Gbk)},
                        Case{"big5togb", make_text(traditional, platform::Codepage::Big5)},
                        Case{"uniconvert", utf8_text}}) {
    const auto length = static_cast<int>(c.text.size());
    auto convert = [&](char* out, int size) {
      return std::string(c.function) == "uniconvert"
                 ? uni(c.text.data(), length, out, size, 2, 2, 0, 0)
                 : reinterpret_cast<Convert>(dlsym(lib, c.function))(c.text.data(), length, out, size);
    };
    std::string expected(static_cast<std::size_t>(convert(nullptr, 0)), '\0');
    ASSERT_EQ(convert(expected.data(), static_cast<int>(expected.size())), static_cast<int>(expected.size()));
    expected.pop_back();  // the terminating zero byte
    ASSERT_GT(expected.size(), c.text.size() / 2) << c.function;
    const fs::path input = dir / "in.txt", output = dir / "out.txt";
    std::ofstream(input, std::ios::binary) << c.text;
    for (const std::string windows : {"--window 1", "--window 64", "--window 4096", "--window 32768", "--whole"})
      for (const std::string how : {"", "--one-cpu", "pipe", "pipe in"}) {
        fs::remove(output);
        // "pipe in": the input comes through a pipe, which is read to its end.
        const std::string source = how == "pipe in" ? "/dev/stdin" : input.string();
        const std::string driver = (how == "pipe in" ? "cat '" + input.string() + "' | " : std::string()) +
                                   "TRANZEL_LIBRARY='" + TRANZEL_SO + "' '" + TRANZEL_CONVERT + "' " +
                                   (how.starts_with("pipe") ? "" : how) + " " + windows + " " + c.function + " '" +
                                   source + "' ";
        const std::string command = how == "pipe" ? driver + "/dev/stdout | cat > '" + output.string() + "'"
                                                  : driver + "'" + output.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(read_file(output) == expected) << command;
      }
  }

  // A line of several megabytes, which the driver reads whole into memory
  // of its own, between short lines.
  {
    const auto gb = reinterpret_cast<Convert>(dlsym(lib, "gbtobig5"));
    std::vector<std::string> words;
    for (const std::string& w : simplified) words.push_back(in(w, platform::Codepage::Gbk));
    std::string text = in("头发\n", platform::Codepage::Gbk);
    for (std::size_t w = 0; text.size() < (5u << 20); ++w) text += words[w % words.size()];
    text += in("\n一发千钧\n", platform::Codepage::Gbk);
    const auto length = static_cast<int>(text.size());
    std::string expected(static_cast<std::size_t>(gb(text.data(), length, nullptr, 0)), '\0');
    ASSERT_EQ(gb(text.data(), length, expected.data(), static_cast<int>(expected.size())),
              static_cast<int>(expected.size()));
    expected.pop_back();
    const fs::path input = dir / "long.txt", output = dir / "long-out.txt";
    std::ofstream(input, std::ios::binary) << text;
    for (const std::string how : {"", "--one-cpu", "--window 4096"}) {
      const std::string command = std::string("TRANZEL_LIBRARY='") + TRANZEL_SO + "' '" + TRANZEL_CONVERT + "' " +
                                  how + " gbtobig5 '" + input.string() + "' '" + output.string() + "'";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      EXPECT_TRUE(read_file(output) == expected) << command;
    }
  }
  fs::remove_all(dir);
}

// A text over 2 GB cannot go through one call: --whole says so and leaves
// the output as it was (none, or the old one). The input is a sparse file,
// so nothing of that size is written or read.
TEST(Library, DriverRefusesTextTooLargeForOneCall) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tranzel-large-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  const fs::path input = dir / "in.txt";
  std::ofstream(input, std::ios::binary) << "a";
  fs::resize_file(input, (std::uintmax_t{1} << 31) + 16);
  for (const bool old_output : {false, true}) {
    const fs::path output = dir / "out.txt";
    fs::remove(output);
    if (old_output) std::ofstream(output, std::ios::binary) << "old";
    const std::string command = "SCRIVANE_HOME='" + (dir / "home").string() + "' TRANZEL_LIBRARY='" + TRANZEL_SO +
                                "' '" + TRANZEL_CONVERT + "' --whole gbtobig5 '" + input.string() + "' '" +
                                output.string() + "' 2>&1";
    std::string said;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[512];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) said.append(buffer, n);
      EXPECT_NE(::pclose(p), 0) << command;
    }
    EXPECT_NE(said.find("too large for one call"), std::string::npos) << said;
    EXPECT_EQ(fs::exists(output), old_output);
    if (old_output) {
      EXPECT_EQ(read_file(output), "old");
    }
  }
  fs::remove_all(dir);
}

// An input that never ends (a device) is refused, naming it, and leaves no
// output; an empty pipe is an empty text, not a failure.
TEST(Library, DriverRefusesADeviceAndReadsAPipeToItsEnd) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tranzel-device-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path output = dir / "out.gb";
  const std::string driver = std::string("TRANZEL_LIBRARY='") + TRANZEL_SO + "' '" + TRANZEL_CONVERT + "' ";
  std::string said;
  const std::string command = driver + "big5togb /dev/zero '" + output.string() + "' 2>&1";
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) said.append(buffer, n);
    EXPECT_NE(::pclose(p), 0) << command;
  }
  EXPECT_NE(said.find("/dev/zero: not a regular file or a pipe"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(output));

  const std::string empty = "printf '' | " + driver + "big5togb /dev/stdin '" + output.string() + "'";
  EXPECT_EQ(std::system(empty.c_str()), 0) << empty;
  EXPECT_EQ(read_file(output), "");
  fs::remove_all(dir);
}

// A host without a QApplication and without a display: the dialog is not
// shown, the host hears why and goes on.
TEST(Library, FixFormWithoutDisplayReportsAndReturns) {
  void* lib = dlopen(TRANZEL_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) unsetenv(var);
  using Show = void (*)(void*);
  for (const char* name : {"showb5fixform", "showgbfixform", "showstfixform"}) {
    testing::internal::CaptureStderr();
    reinterpret_cast<Show>(dlsym(lib, name))(nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be shown: no display"), std::string::npos)
        << name;
  }
}

}  // namespace
