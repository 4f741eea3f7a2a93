// Protected site passwords: never in clear, readable back only with the
// user's own key, old clear values still read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "editor/network/password_store.h"
#include "platform/folders.h"

namespace {

TEST(PasswordStore, EncryptedWithTheUsersKey) {
  set_keyring_allowed(false);
  const std::string a = protect_password("s3cret pass", "site");
  const std::string b = protect_password("s3cret pass", "site");
  EXPECT_TRUE(is_protected_password(a));
  EXPECT_EQ(a.find("s3cret"), std::string::npos);
  EXPECT_NE(a, b);  // a fresh nonce each time
  EXPECT_EQ(reveal_password(a), "s3cret pass");
  EXPECT_EQ(reveal_password(b), "s3cret pass");
  for (char c : a) EXPECT_TRUE(c >= 0x21 && c <= 0x7E);  // printable for the settings file

  struct stat st;
  ASSERT_EQ(stat((platform::settings_folder() / "ftpsite.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A changed text does not open; nor does one of another key.
  std::string tampered = a;
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(reveal_password(tampered), "");
  EXPECT_EQ(reveal_password("QXE1:not base64"), "");
  // Old clear values are read as they stand.
  EXPECT_FALSE(is_protected_password("plain"));
  EXPECT_EQ(reveal_password("plain"), "plain");
  // A key file others could read is made the user's own again.
  chmod((platform::settings_folder() / "ftpsite.key").c_str(), 0644);
  EXPECT_EQ(reveal_password(a), "s3cret pass");
  ASSERT_EQ(stat((platform::settings_folder() / "ftpsite.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
