// libtranzel.so as a caller meets it: loaded by file name, functions looked
// up by their names.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(Library, ExportsByNameAndFindsItsDataBesideItself) {
  void* lib = dlopen(TRANZEL_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {"getcodemethod", "gbtobig5", "big5togb", "uniconvert", "b5genkey", "gbgenkey",
                           "stgenkey", "showgbfixform", "showb5fixform", "showstfixform", "clpbrd_g2b",
                           "clpbrd_b2g"})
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
