/*
 * Opens a plugin by bare name through the program folder, calls an export, then checks moving,
 * closing and the error text after failures.
 */
#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include "platform/folders.h"

namespace {

TEST(DynamicLibrary, LoadsByBareNameFromTheProgramFolder) {
  // The program folder is shared by the whole process, so the old one is kept and put back at the
  // end.
  const auto old_program = platform::program_folder();
  platform::set_program_folder(PLATFORM_TEST_PLUGIN_DIR);
  platform::DynamicLibrary lib;
  // The file is "TestPlugin.so"; the name matches without regard to case.
  ASSERT_TRUE(lib.open("testplugin.so")) << lib.error();
  auto add = lib.function<int (*)(int, int)>("plugin_add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  // A failed lookup leaves a message but does not close the library.
  EXPECT_EQ(lib.symbol("no_such_export"), nullptr);
  EXPECT_FALSE(lib.error().empty());

  platform::DynamicLibrary moved = std::move(lib);
  EXPECT_FALSE(lib.is_open());
  EXPECT_TRUE(moved.is_open());
  moved.close();
  EXPECT_FALSE(moved.is_open());
  platform::set_program_folder(old_program);
}

TEST(DynamicLibrary, MissingLibraryReportsWhy) {
  platform::DynamicLibrary lib;
  EXPECT_FALSE(lib.open("libnothing-here.so"));
  EXPECT_FALSE(lib.is_open());
  EXPECT_FALSE(lib.error().empty());
  EXPECT_EQ(lib.symbol("x"), nullptr);
}

}  // namespace
