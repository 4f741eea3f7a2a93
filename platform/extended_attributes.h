#pragma once
// The extended attributes of a file, its access ACL among them
// (system.posix_acl_access), carried to the new file that a save renames
// over it, so that the rename keeps who may read and write it, the user's
// own attributes (user.*) and the security ones (security.*).
#include <filesystem>

namespace platform {

// Makes the attributes of the file open as `to` those of the file `from`
// names: each of from's is set on `to`, and any `to` got by itself and
// from lacks (an ACL inherited from the folder) is removed. False when
// they cannot be made the same (a value this user may not set, attributes
// that cannot be read): the caller must then not put `to` in from's place,
// as it would give or take access that from gave.
bool copy_extended_attributes(const std::filesystem::path& from, int to);

}  // namespace platform
