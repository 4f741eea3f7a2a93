/*
 * Turns a password into a printable text for storage and back again. Storing tries the keyring
 * first and falls back to AES-256-GCM under a key file in the settings folder; a mark at the front
 * of the text records which way was taken, and reading or forgetting branches on that mark. The
 * keyring text holds just a random id, while the encrypted text holds the whole sealed password.
 * Failures come back as an empty string.
 */
#include "editor/network/password_store.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/folders.h"

namespace {

// Both marks are part of the stored format: changing one would make texts already stored under it
// read as clear passwords.
constexpr std::string_view KEYRING_MARK = "QXK1:";
constexpr std::string_view ENCRYPTED_MARK = "QXE1:";
constexpr const char* KEY_FILE = "ftpsite.key";
// 32 bytes is the AES-256 key size. 12 bytes is GCM's default nonce length, which is why no call
// sets the length.
constexpr int KEY_BYTES = 32, NONCE_BYTES = 12, TAG_BYTES = 16;

bool keyring_allowed = true;

// Store, lookup and clear must share this schema and its "id" attribute to reach the same item;
// the null name ends the attribute list.
const SecretSchema* schema() {
  static const SecretSchema s = {"org.scrivane.FtpSite",
                                 SECRET_SCHEMA_NONE,
                                 {{"id", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// A desktop session bus is where a keyring would answer; without one the
// keyring is not tried at all.
bool keyring_usable() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return keyring_allowed && bus && *bus;
}

// Gives two digits per byte, so 16 bytes make a 32-digit id; empty when the random source fails.
std::string random_hex(int bytes) {
  std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
  if (RAND_bytes(raw.data(), bytes) != 1) return {};
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// The user's key: made once (mode 0600) in the settings folder.
bool load_key(unsigned char key[KEY_BYTES]) {
  const std::string path = (platform::settings_folder() / KEY_FILE).string();
  // O_NOFOLLOW refuses a symbolic link in the key's place. The O_EXCL below then fails too, since
  // the name exists, and the load returns false.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const bool made = RAND_bytes(key, KEY_BYTES) == 1 && ::write(fd, key, KEY_BYTES) == KEY_BYTES;
      ::close(fd);
      // A short key file left behind would fail the length check on every later load, so it is
      // removed and the next call can start anew.
      if (!made) ::unlink(path.c_str());
      return made;
    }
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);  // made meanwhile by another start
    if (fd < 0) return false;
  }
  struct stat st;
  // A key others could read protects nothing: it must be the user's own.
  bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid();
  // Mode 0644, for example, gives 044 here and is tightened to 0600 before the key is used.
  if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0600) == 0;
  ok = ok && ::read(fd, key, KEY_BYTES) == KEY_BYTES;
  ::close(fd);
  return ok;
}

std::string base64(const std::vector<unsigned char>& bytes) {
  // The extra byte is for the terminating zero EVP_EncodeBlock writes; resize drops it. 33 bytes
  // need 44 characters, so the buffer has 45.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool from_base64(std::string_view text, std::vector<unsigned char>& out) {
  if (text.empty() || text.size() % 4 != 0) return false;
  out.assign(text.size() / 4 * 3 + 1, 0);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  std::size_t size = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts the padding as zero bytes.
  if (text.size() >= 1 && text[text.size() - 1] == '=') --size;
  // 31 bytes encode to 44 characters ending in "==": the decoder reports 33, and the two steps
  // bring it back to 31.
  if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return true;
}

std::string encrypt(const std::string& password) {
  unsigned char key[KEY_BYTES];
  if (!load_key(key)) return {};
  // Layout: nonce, ciphertext, tag. GCM keeps the length, so a 5-byte password takes 12 + 5 + 16 =
  // 33 bytes.
  std::vector<unsigned char> out(NONCE_BYTES + password.size() + TAG_BYTES);
  // A fresh nonce for each call: GCM loses its protection when one repeats under the same key.
  if (RAND_bytes(out.data(), NONCE_BYTES) != 1) return {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, total = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, out.data()) == 1 &&
            EVP_EncryptUpdate(ctx, out.data() + NONCE_BYTES, &len,
                              reinterpret_cast<const unsigned char*>(password.data()),
                              static_cast<int>(password.size())) == 1;
  total = len;
  // Final adds no bytes in GCM, but it completes the tag, which can be read only afterwards.
  ok = ok && EVP_EncryptFinal_ex(ctx, out.data() + NONCE_BYTES + total, &len) == 1;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, TAG_BYTES,
                                 out.data() + NONCE_BYTES + password.size()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  OPENSSL_cleanse(key, sizeof key);
  return ok ? std::string(ENCRYPTED_MARK) + base64(out) : std::string();
}

std::string decrypt(std::string_view text) {
  std::vector<unsigned char> in;
  // The size check keeps the length below from going negative; exactly 28 bytes means an empty
  // password.
  if (!from_base64(text, in) || in.size() < NONCE_BYTES + TAG_BYTES) return {};
  unsigned char key[KEY_BYTES];
  if (!load_key(key)) return {};
  const int length = static_cast<int>(in.size()) - NONCE_BYTES - TAG_BYTES;
  std::string out(static_cast<std::size_t>(length), '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, in.data()) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, in.data() + NONCE_BYTES,
                              length) == 1;
  // The tag must be set before the final call, which checks it; until then the bytes in out are
  // unverified, so they are returned only when ok holds.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, TAG_BYTES, in.data() + NONCE_BYTES + length) == 1;
  // The tag proves the text was made with this key and not changed.
  ok = ok && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  OPENSSL_cleanse(key, sizeof key);
  return ok ? out : std::string();
}

}  // namespace

void set_keyring_allowed(bool allowed) { keyring_allowed = allowed; }

bool is_protected_password(const std::string& stored) {
  return stored.compare(0, KEYRING_MARK.size(), KEYRING_MARK) == 0 ||
         stored.compare(0, ENCRYPTED_MARK.size(), ENCRYPTED_MARK) == 0;
}

std::string protect_password(const std::string& password, const std::string& label) {
  if (keyring_usable()) {
    // Each call makes a new id, so storing again adds a keyring item instead of replacing one; the
    // old item stays until forget_password gets the old text.
    const std::string id = random_hex(16);
    GError* error = nullptr;
    const std::string title = "Scrivane FTP site " + label;
    if (!id.empty() && secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, title.c_str(),
                                                  password.c_str(), nullptr, &error, "id", id.c_str(), nullptr))
      return std::string(KEYRING_MARK) + id;
    // A keyring error is not passed on: it is freed and the password is encrypted instead.
    if (error) g_error_free(error);
  }
  return encrypt(password);
}

std::string reveal_password(const std::string& stored) {
  if (stored.compare(0, ENCRYPTED_MARK.size(), ENCRYPTED_MARK) == 0)
    return decrypt(std::string_view(stored).substr(ENCRYPTED_MARK.size()));
  if (stored.compare(0, KEYRING_MARK.size(), KEYRING_MARK) == 0) {
    // The id alone cannot give the password, so without a usable keyring the result is empty, the
    // same as for an item not found.
    if (!keyring_usable()) return {};
    GError* error = nullptr;
    const std::string id = stored.substr(KEYRING_MARK.size());
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "id", id.c_str(), nullptr);
    if (error) g_error_free(error);
    if (!found) return {};
    std::string password = found;
    secret_password_free(found);
    return password;
  }
  return stored;  // written in clear before: read as it stands
}

void forget_password(const std::string& stored) {
  // Encrypted and clear texts keep nothing in the keyring, so there is nothing to drop for them.
  if (stored.compare(0, KEYRING_MARK.size(), KEYRING_MARK) != 0 || !keyring_usable()) return;
  GError* error = nullptr;
  const std::string id = stored.substr(KEYRING_MARK.size());
  secret_password_clear_sync(schema(), nullptr, &error, "id", id.c_str(), nullptr);
  if (error) g_error_free(error);
}
