// Window geometry and last folder in the registry store.
#include <gtest/gtest.h>

#include "browser/core/browser_settings.h"
#include "platform/registry.h"

namespace pictavo {
namespace {

using platform::RegistryRoot;

class Settings : public ::testing::Test {
 protected:
  void SetUp() override { platform::registry_delete_key(RegistryRoot::ClassesRoot, settings_key); }
};

TEST_F(Settings, GeometryOfEachModeIsKeptApart) {
  EXPECT_TRUE(open_settings());
  EXPECT_TRUE(platform::registry_key_exists(RegistryRoot::ClassesRoot, "QX7"));
  EXPECT_FALSE(read_geometry(false));
  EXPECT_FALSE(read_geometry(true));

  ASSERT_TRUE(write_geometry(false, {-20, 10, 700, 500}));
  EXPECT_EQ(read_geometry(false), (WindowGeometry{-20, 10, 700, 500}));
  EXPECT_FALSE(read_geometry(true));
  EXPECT_EQ(platform::registry_get_number(RegistryRoot::ClassesRoot, "QX7", "BrowserCx"), 700u);

  ASSERT_TRUE(write_geometry(true, {256, 0, 768, 768}));
  EXPECT_EQ(read_geometry(true), (WindowGeometry{256, 0, 768, 768}));
  EXPECT_EQ(read_geometry(false), (WindowGeometry{-20, 10, 700, 500}));
}

TEST_F(Settings, MissingOrMistypedValuesGiveNoGeometry) {
  write_geometry(false, {1, 2, 3, 4});
  platform::registry_delete_value(RegistryRoot::ClassesRoot, "QX7", "BrowserCy");
  EXPECT_FALSE(read_geometry(false));
  write_geometry(false, {1, 2, 3, 4});
  platform::registry_set_string(RegistryRoot::ClassesRoot, "QX7", "BrowserX", "left");
  EXPECT_FALSE(read_geometry(false));
}

TEST_F(Settings, Defaults) {
  EXPECT_EQ(default_geometry(false, 1024, 768), (WindowGeometry{0, 0, 1024, 768}));
  EXPECT_EQ(default_geometry(true, 1024, 768), (WindowGeometry{256, 0, 768, 768}));
  EXPECT_EQ(default_geometry(true, 1023, 600), (WindowGeometry{1023 - 767, 0, 767, 600}));
}

TEST_F(Settings, LastFolder) {
  EXPECT_EQ(read_last_dir(), "");
  // Folder names in UTF-8, in Big5 bytes (one ending in a 0x5C byte) and with
  // a line break, a quote and a bracket come back as they went.
  for (const std::string folder : {"/home/u/相片/", "/home/u/\xB9\xCF \xA5\x5C/", "/a\nb \"[x]\"=\\/"}) {
    ASSERT_TRUE(write_last_dir(folder));
    EXPECT_EQ(read_last_dir(), folder);
  }
}

}  // namespace
}  // namespace pictavo
