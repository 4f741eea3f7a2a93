/*
 * Turns a picture name from a document into a path and checks it against a list of permitted
 * folders. find_picture_file() tries the name as given, then its last part in the document's
 * folder, and tests the outcome with picture_path_allowed(). An empty path means refused or
 * unusable.
 */
#include "picture_lookup.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/folders.h"

namespace prentis {

namespace fs = std::filesystem;

namespace {

fs::path resolved(const fs::path& path) {
  std::error_code ec;
  // Follows symbolic links in the part that exists and tidies the rest, so a missing file can be
  // compared too.
  fs::path out = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::path{} : out;
}

// Compares whole components, so /a/bc is not inside /a/b.
bool inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin(), f = folder.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

bool picture_path_allowed(const fs::path& path, const std::vector<fs::path>& folders) {
  fs::path real = resolved(path);
  if (real.empty()) return false;
  // An empty list permits nothing here, whereas find_picture_file() skips the check for one.
  return std::any_of(folders.begin(), folders.end(), [&](const fs::path& folder) {
    fs::path root = resolved(folder);
    return !root.empty() && inside(real, root);
  });
}

fs::path find_picture_file(std::string_view name, const fs::path& document_folder,
                           const PictureLookup& lookup) {
  std::string text(name);
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.empty()) return {};
  fs::path given(text);
  fs::path path = given;
  if (text.find('/') == std::string::npos && !lookup.start_folder.empty())
    path = lookup.start_folder / given;
  std::error_code ec;
  path = fs::absolute(path, ec).lexically_normal();
  if (ec) return {};
  // The document folder is tried unchecked, so the returned path may not exist.
  if (!fs::exists(path, ec) && !document_folder.empty() && given.has_filename())
    path = (fs::absolute(document_folder, ec) / given.filename()).lexically_normal();
  if (!lookup.allowed_folders.empty() && !picture_path_allowed(path, lookup.allowed_folders))
    return {};
  return path;
}

std::vector<fs::path> spool_picture_folders(const fs::path& spool_folder) {
  return {spool_folder, platform::program_folder(), platform::settings_folder()};
}

std::vector<fs::path> spool_document_folders(const fs::path& spool_folder) {
  return {spool_folder, platform::program_folder()};
}

}  // namespace prentis
