#pragma once
// The outside files a document makes the print program read: the document
// itself, a list of documents, and header and footer files.
//
// Any of them may be named by someone other than the user: a spooled
// document comes from whoever may write to the spool folder, and a header
// file name is just text in a document. So each is opened only when it is a
// plain file (never a pipe or a device, which would block or never end),
// read whole up to a size cap, and in spool mode only from the spool folder
// and the program's own folders, checked on the file actually opened.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace prentis {

// Larger documents are refused rather than read in part.
constexpr std::size_t kMaxDocumentBytes = std::size_t{64} << 20;
// A header or footer is a few lines; a list names documents one a line.
constexpr std::size_t kMaxHeaderFileBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxListFileBytes = std::size_t{4} << 20;

// Which file a name reached (device and inode): two names of one file,
// through links or "..", compare equal.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool known() const { return inode != 0; }
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a name reaches now; unknown when there is none.
FileIdentity identity_of(const std::filesystem::path& name);

// A file name from the root folder, without "." and ".." and doubled
// slashes (as written, links not followed); the name itself where the
// current folder cannot be found.
std::string full_name(const std::string& name);

enum class FileRefusal {
  None,
  CannotOpen,  // no such file
  Unreadable,  // not a plain file, not readable by this user, too large, or reading it failed
  NotAllowed,  // outside the allowed folders
};

struct ReadFile {
  FileRefusal refusal = FileRefusal::None;
  std::string bytes;
  FileIdentity identity;
  std::string error;  // names the file and the reason
};

// Reads a plain file whole, at most max_bytes. With allowed folders, the
// file opened must lie inside one of them (links resolved).
ReadFile read_document_file(const std::filesystem::path& name, std::size_t max_bytes,
                            const std::vector<std::filesystem::path>& allowed = {});

}  // namespace prentis
