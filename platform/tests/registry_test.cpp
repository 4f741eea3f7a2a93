/*
 * Checks a registry kept in registry.ini, in the scratch folder that SCRIVANE_HOME names. Tests
 * set strings and numbers under a root and a key path, then read them back, list them or delete
 * them; key paths and value names match without regard to case. Some tests write the file's text
 * directly, as another program would, to show that reads follow the file and pass over lines they
 * cannot parse.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;
using platform_test::EnvOverride;
using platform_test::ScratchFolder;

class Registry : public ::testing::Test {
 protected:
  ScratchFolder dir;
  EnvOverride home{"SCRIVANE_HOME", dir.path().string()};
  static constexpr RegistryRoot cu = RegistryRoot::CurrentUser;
};

TEST_F(Registry, ValuesRoundTripThroughTheFile) {
  // Bytes that the file format must escape, and a Big5 name whose second
  // byte is a backslash (0xB3 0x5C).
  const std::string odd("line1\nline2\t\"quoted\" back\\slash \xB3\x5C\0end", 37);
  // The parts are Software, the one character B3 5C, and Sub. That 5C is half a character and no
  // separator, so a split by bytes would make the wrong keys.
  const std::string big5_key = "Software\\\xB3\x5C\\Sub";
  ASSERT_TRUE(platform::registry_set_string(cu, "Software\\Brenlow\\Quillar", "Path", "/opt/q"));
  ASSERT_TRUE(platform::registry_set_string(cu, "Software\\Brenlow\\Quillar", "Odd", odd));
  ASSERT_TRUE(platform::registry_set_string(cu, "Software\\Brenlow\\Quillar", "", "default"));
  ASSERT_TRUE(platform::registry_set_number(cu, "Software\\Brenlow\\Quillar", "Count", 0xFFFFFFFFu));
  ASSERT_TRUE(platform::registry_set_string(cu, big5_key, "v", "x"));
  ASSERT_TRUE(fs::exists(dir / "registry.ini"));

  EXPECT_EQ(platform::registry_get_string(cu, "SOFTWARE\\brenlow\\QUILLAR", "path"), "/opt/q");
  // The comparison covers the whole string, so the bytes after the embedded NUL must survive too.
  EXPECT_EQ(platform::registry_get_string(cu, "Software\\Brenlow\\Quillar", "Odd"), odd);
  // A backslash at the end of the key path is ignored, and the empty name asks for the key's
  // default value.
  EXPECT_EQ(platform::registry_get_string(cu, "Software\\Brenlow\\Quillar\\", ""), "default");
  EXPECT_EQ(platform::registry_get_number(cu, "Software\\Brenlow\\Quillar", "count"), 0xFFFFFFFFu);
  EXPECT_EQ(platform::registry_get_string(cu, big5_key, "v"), "x");
  EXPECT_EQ(platform::registry_subkeys(cu, "Software\\\xB3\x5C"), std::vector<std::string>{"Sub"});
  // The wrong kind, a missing value, and another root find nothing.
  EXPECT_EQ(platform::registry_get_number(cu, "Software\\Brenlow\\Quillar", "Path"), std::nullopt);
  EXPECT_EQ(platform::registry_get_string(cu, "Software\\Brenlow\\Quillar", "Count"), std::nullopt);
  EXPECT_EQ(platform::registry_get_string(cu, "Software\\Brenlow\\Quillar", "None"), std::nullopt);
  EXPECT_EQ(platform::registry_get_string(RegistryRoot::LocalMachine, "Software\\Brenlow\\Quillar", "Path"),
            std::nullopt);

  // Overwriting keeps one value under its first spelling.
  ASSERT_TRUE(platform::registry_set_number(cu, "Software\\Brenlow\\Quillar", "COUNT", 7));
  // Names come in the order they were first set, the default value as an empty name; COUNT changed
  // the number but not the spelling or place of Count.
  EXPECT_EQ(platform::registry_value_names(cu, "software\\brenlow\\quillar"),
            (std::vector<std::string>{"Path", "Odd", "", "Count"}));
  EXPECT_EQ(platform::registry_get_number(cu, "Software\\Brenlow\\Quillar", "Count"), 7u);
}

// Like the settings files beside it, the store (paths, fax numbers) is the
// user's alone, also one an older run left readable by others.
TEST_F(Registry, TheStoreIsForTheUserAlone) {
  const mode_t old_mask = ::umask(022);
  // The result is kept and checked after the mask is put back, as an ASSERT that failed here would
  // return with the mask changed.
  const bool made = platform::registry_set_string(cu, "Software\\Fax", "Number", "02-1234");
  ::umask(old_mask);
  ASSERT_TRUE(made);
  const fs::path store = dir / "registry.ini";
  // perms::all keeps just the rwx bits. With mask 022 an ordinary new file would be 0644, so 0600
  // has to be set on purpose.
  EXPECT_EQ(fs::status(store).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(store, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  ASSERT_TRUE(platform::registry_set_string(cu, "Software\\Fax", "Number", "02-5678"));
  EXPECT_EQ(fs::status(store).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Registry, KeysAreCreatedWithTheirParentsAndDeletedWithTheirChildren) {
  // Four keys come from this one call, since missing parents are made too.
  ASSERT_TRUE(platform::registry_create_key(RegistryRoot::ClassesRoot, "Tessary.Doc\\shell\\open\\command"));
  ASSERT_TRUE(platform::registry_set_string(RegistryRoot::ClassesRoot, "Tessary.Doc\\shell\\print", "", "p"));
  // Tessary.Docs begins with the same letters as Tessary.Doc but is no child of it, so matching by
  // text alone would mix them up.
  ASSERT_TRUE(platform::registry_create_key(RegistryRoot::ClassesRoot, "Tessary.Docs"));
  EXPECT_TRUE(platform::registry_key_exists(RegistryRoot::ClassesRoot, "tessary.doc\\SHELL"));
  EXPECT_TRUE(platform::registry_key_exists(RegistryRoot::ClassesRoot, ""));
  EXPECT_FALSE(platform::registry_key_exists(RegistryRoot::ClassesRoot, "Tessary.Doc\\other"));
  // Lists direct children only: command, below open, is left out.
  EXPECT_EQ(platform::registry_subkeys(RegistryRoot::ClassesRoot, "Tessary.Doc\\shell"),
            (std::vector<std::string>{"open", "print"}));
  EXPECT_EQ(platform::registry_subkeys(RegistryRoot::ClassesRoot, ""),
            (std::vector<std::string>{"Tessary.Doc", "Tessary.Docs"}));

  ASSERT_TRUE(platform::registry_delete_key(RegistryRoot::ClassesRoot, "TESSARY.DOC\\shell"));
  EXPECT_FALSE(platform::registry_key_exists(RegistryRoot::ClassesRoot, "Tessary.Doc\\shell\\open\\command"));
  EXPECT_FALSE(platform::registry_key_exists(RegistryRoot::ClassesRoot, "Tessary.Doc\\shell"));
  EXPECT_TRUE(platform::registry_key_exists(RegistryRoot::ClassesRoot, "Tessary.Doc"));
  EXPECT_TRUE(platform::registry_key_exists(RegistryRoot::ClassesRoot, "Tessary.Docs"));
  EXPECT_FALSE(platform::registry_delete_key(RegistryRoot::ClassesRoot, "Tessary.Doc\\shell"));
  // The empty path names the root itself, which exists but cannot be deleted.
  EXPECT_FALSE(platform::registry_delete_key(RegistryRoot::ClassesRoot, ""));
}

TEST_F(Registry, DeletesValues) {
  ASSERT_TRUE(platform::registry_set_string(cu, "K", "a", "1"));
  ASSERT_TRUE(platform::registry_set_string(cu, "K", "b", "2"));
  EXPECT_TRUE(platform::registry_delete_value(cu, "k", "A"));
  // The value is already gone, and deleting nothing reports false, unlike the profile functions,
  // which report success.
  EXPECT_FALSE(platform::registry_delete_value(cu, "k", "A"));
  EXPECT_FALSE(platform::registry_delete_value(cu, "missing", "A"));
  EXPECT_EQ(platform::registry_value_names(cu, "K"), std::vector<std::string>{"b"});
}

TEST_F(Registry, SeesTheFileChangedByAnotherProgram) {
  ASSERT_TRUE(platform::registry_set_string(cu, "A", "v", "1"));
  EXPECT_EQ(platform::registry_get_string(cu, "A", "v"), "1");
  // Replaces the store without the registry functions, so a copy kept in memory from the read
  // above would still give 1.
  ASSERT_TRUE(platform::write_file_atomically(dir / "registry.ini", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"2\"\n"));
  EXPECT_EQ(platform::registry_get_string(cu, "A", "v"), "2");
  fs::remove(dir / "registry.ini");
  EXPECT_FALSE(platform::registry_key_exists(cu, "A"));
}

TEST_F(Registry, ADamagedFileLosesOnlyTheDamagedLines) {
  // Reading goes on after each bad line: n follows the broken one and still arrives. The digits
  // after dword: are hexadecimal, so 0000000a is 10.
  ASSERT_TRUE(platform::write_file_atomically(dir / "registry.ini",
                                              "garbage before any key\n"
                                              "[HKEY_CURRENT_USER\\A]\n"
                                              "\"ok\"=\"1\"\n"
                                              "\"broken=\"2\n"
                                              "\"n\"=dword:0000000a\n"
                                              "[\n"));
  EXPECT_EQ(platform::registry_get_string(cu, "A", "ok"), "1");
  EXPECT_EQ(platform::registry_get_number(cu, "A", "n"), 10u);
  EXPECT_EQ(platform::registry_value_names(cu, "A"), (std::vector<std::string>{"ok", "n"}));
  // A key is written as one line in brackets, so a name with a line break is refused.
  EXPECT_FALSE(platform::registry_set_string(cu, "A\nB", "v", "x"));
}

}  // namespace
